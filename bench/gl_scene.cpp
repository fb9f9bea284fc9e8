#include "gl_scene.h"

#define GL_GLEXT_PROTOTYPES
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

namespace gl_scene {

Context::Context()
{
	const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
	const auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
		eglGetProcAddress("eglGetPlatformDisplayEXT"));
	if (clientExtensions == nullptr || std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless") == nullptr
		|| getPlatformDisplay == nullptr)
		return;
	fDisplay = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
	if (fDisplay == EGL_NO_DISPLAY || !eglInitialize(fDisplay, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_API))
		return;
	fContext = eglCreateContext(fDisplay, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
	if (fContext != EGL_NO_CONTEXT)
		fCurrent = eglMakeCurrent(fDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, fContext);
}

Context::~Context()
{
	if (fContext != EGL_NO_CONTEXT) {
		eglMakeCurrent(fDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
		eglDestroyContext(fDisplay, fContext);
	}
	if (fDisplay != EGL_NO_DISPLAY)
		eglTerminate(fDisplay);
}

namespace {

using bench_scene::Pose;

std::string gl_string(GLenum name)
{
	return reinterpret_cast<const char*>(glGetString(name));
}

// velmor's packed colours (0xAARRGGBB in an int32) in GL's terms, for
// uploads and for the read-back alike.
constexpr GLenum kPixelFormat = GL_BGRA;
constexpr GLenum kPixelType = GL_UNSIGNED_INT_8_8_8_8_REV;

// A colour and a depth renderbuffer of the image size, bound for drawing
// and reading.
class Framebuffer {
public:
	Framebuffer(int32 width, int32 height)
	{
		glGenRenderbuffers(2, fRenderbuffers);
		glBindRenderbuffer(GL_RENDERBUFFER, fRenderbuffers[0]);
		glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
		glBindRenderbuffer(GL_RENDERBUFFER, fRenderbuffers[1]);
		glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
		glGenFramebuffers(1, &fFramebuffer);
		glBindFramebuffer(GL_FRAMEBUFFER, fFramebuffer);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, fRenderbuffers[0]);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, fRenderbuffers[1]);
		glViewport(0, 0, width, height);
	}

	~Framebuffer()
	{
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		glDeleteFramebuffers(1, &fFramebuffer);
		glDeleteRenderbuffers(2, fRenderbuffers);
	}

	Framebuffer(const Framebuffer&) = delete;
	Framebuffer& operator=(const Framebuffer&) = delete;

	GLuint name() const { return fFramebuffer; }

private:
	GLuint fFramebuffer = 0;
	GLuint fRenderbuffers[2] = {};
};

// Packed colours, row 0 first, sampled nearest and wrapped like velmor's
// texels.
class Texture {
public:
	Texture(int32 width, int32 height, const int32* pixels)
	{
		glGenTextures(1, &fName);
		glBindTexture(GL_TEXTURE_2D, fName);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, kPixelFormat, kPixelType, pixels);
	}

	~Texture() { glDeleteTextures(1, &fName); }

	Texture(const Texture&) = delete;
	Texture& operator=(const Texture&) = delete;

	GLuint name() const { return fName; }

private:
	GLuint fName = 0;
};

// The background in a texture of the image's size behind a framebuffer of
// its own, copied into the frame by a blit: no draw, no sampling.
class Background {
public:
	Background(int32 width, int32 height, const int32* pixels)
		: fWidth(width), fHeight(height), fTexture(width, height, pixels)
	{
		glGenFramebuffers(1, &fFramebuffer);
		glBindFramebuffer(GL_READ_FRAMEBUFFER, fFramebuffer);
		glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fTexture.name(), 0);
	}

	~Background() { glDeleteFramebuffers(1, &fFramebuffer); }

	Background(const Background&) = delete;
	Background& operator=(const Background&) = delete;

	bool complete() const
	{
		glBindFramebuffer(GL_READ_FRAMEBUFFER, fFramebuffer);
		return glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
	}

	// Into the framebuffer bound for drawing.
	void blit() const
	{
		glBindFramebuffer(GL_READ_FRAMEBUFFER, fFramebuffer);
		glBlitFramebuffer(0, 0, fWidth, fHeight, 0, 0, fWidth, fHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
	}

private:
	int32 fWidth;
	int32 fHeight;
	Texture fTexture;
	GLuint fFramebuffer = 0;
};

struct Vertex {
	GLfloat position[3];
	GLfloat normal[3];
	GLfloat texcoord[2];
};

// An object's nodes and triangles in buffer objects behind a vertex array
// object, drawn as indexed triangles; velmor's node indices are 1-based,
// GL's 0-based.
class Mesh {
public:
	explicit Mesh(const velmor_object& object)
	{
		std::vector<Vertex> vertices;
		for (int32 j = 1; j <= object.nodeCount; j++) {
			const velmor_node& node = *object.nodes[j];
			vertices.push_back({{node.v->x, node.v->y, node.v->z}, {node.n->x, node.n->y, node.n->z}, {node.tx, node.ty}});
		}
		std::vector<GLuint> indices;
		for (int32 t = 1; t <= object.triangleCount; t++) {
			const velmor_triangle& triangle = *object.triangles[t];
			indices.insert(indices.end(), {GLuint(triangle.p1 - 1), GLuint(triangle.p2 - 1), GLuint(triangle.p3 - 1)});
		}
		fIndexCount = GLsizei(indices.size());
		glGenVertexArrays(1, &fVertexArray);
		glBindVertexArray(fVertexArray);
		glGenBuffers(2, fBuffers);
		glBindBuffer(GL_ARRAY_BUFFER, fBuffers[0]);
		glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fBuffers[1]);
		glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLuint)), indices.data(), GL_STATIC_DRAW);
		glEnableClientState(GL_VERTEX_ARRAY);
		glEnableClientState(GL_NORMAL_ARRAY);
		glEnableClientState(GL_TEXTURE_COORD_ARRAY);
		glVertexPointer(3, GL_FLOAT, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
		glNormalPointer(GL_FLOAT, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
		glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, texcoord)));
		glBindVertexArray(0);
	}

	~Mesh()
	{
		glDeleteVertexArrays(1, &fVertexArray);
		glDeleteBuffers(2, fBuffers);
	}

	Mesh(const Mesh&) = delete;
	Mesh& operator=(const Mesh&) = delete;

	void draw() const
	{
		glBindVertexArray(fVertexArray);
		glDrawElements(GL_TRIANGLES, fIndexCount, GL_UNSIGNED_INT, nullptr);
	}

private:
	GLuint fVertexArray = 0;
	GLuint fBuffers[2] = {};
	GLsizei fIndexCount = 0;
};

// Column-major, as GL loads matrices.
using Matrix = std::array<GLfloat, 16>;

// velmor's camera space (x right, y down, z away from the eye) turned half
// round its x axis is GL's eye space (y up, z toward the eye): lighting,
// normals and culling then work as GL defines them.
constexpr GLfloat kFlip[3] = {1, -1, -1};

Matrix eye_matrix(const velmor_matrix& m)
{
	const GLfloat rows[4][4] = {
		{m.m00, m.m01, m.m02, m.m03}, {m.m10, m.m11, m.m12, m.m13},
		{m.m20, m.m21, m.m22, m.m23}, {m.m30, m.m31, m.m32, m.m33},
	};
	Matrix out{};
	for (int32 r = 0; r < 4; r++)
		for (int32 c = 0; c < 4; c++)
			out[size_t(c * 4 + r)] = (r < 3 ? kFlip[r] : 1) * rows[r][c];
	return out;
}

// velmor's projection, x = p.x * f * centerX + centerX with f = perspective
// / (perspective + p.z) * zoom, in eye space: the clip w is the distance from
// the eye, perspective - z. The image rows come out in velmor's order (row 0
// first in memory) because GL's y is velmor's row. Depth runs from velmor's
// near limit (camera z = -2) to its far limit (camera z = 1000).
Matrix projection_matrix(const velmor& renderer)
{
	const double perspective = renderer.perspective;
	const double scale = renderer.zoom * perspective;
	const double nearest = perspective + double(velmor::kNearDepth) / FRACUNIT;
	const double farthest = perspective + double(velmor::kFarDepth) / FRACUNIT;
	const double a = (farthest + nearest) / (farthest - nearest);
	const double b = -2 * farthest * nearest / (farthest - nearest);
	Matrix out{};
	out[0] = GLfloat(scale);
	out[5] = GLfloat(-scale);
	out[10] = GLfloat(-a);
	out[11] = -1;
	out[14] = GLfloat(a * perspective + b);
	out[15] = GLfloat(perspective);
	return out;
}

// For every pose, every object's worldMatrix x matrix, as a velmor frame forms it.
std::vector<std::vector<Matrix>> model_views(velmor* renderer, const std::vector<Pose>& poses)
{
	std::vector<std::vector<Matrix>> out;
	for (const Pose& pose : poses) {
		bench_scene::apply_pose(renderer, pose);
		std::vector<Matrix> objects;
		for (int32 i = 1; i <= renderer->objectCount; i++) {
			velmor_matrix combined;
			combined.crossproduct(&renderer->worldMatrix, renderer->objects[i]->matrix);
			objects.push_back(eye_matrix(combined));
		}
		out.push_back(objects);
	}
	return out;
}

std::array<GLfloat, 4> rgba(int32 color)
{
	const uint32 c = uint32(color);
	return {GLfloat((c >> 16) & 255) / 255, GLfloat((c >> 8) & 255) / 255, GLfloat(c & 255) / 255, 1};
}

std::array<GLfloat, 4> grey(int32 level)
{
	const GLfloat g = GLfloat(level) / 255;
	return {g, g, g, 1};
}

// The lights every GL implementation has.
constexpr int32 kGlLights = 8;

// velmor lights both sides of a surface alike, GL only the side that faces
// the light: a light goes on the eye's side of the scene (camera z below
// 0), which the surfaces drawn face.
GLfloat eye_side(const velmor_light& light)
{
	return light.z > 0 ? -1 : 1;
}

// velmor's directional lights (times 255) as GL lights, which point toward
// the light, in GL's eye space.
void set_lights(const velmor& renderer)
{
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	glLightModelfv(GL_LIGHT_MODEL_AMBIENT, grey(renderer.ambient).data());
	for (int32 k = 1; k <= std::min(renderer.lightCount, kGlLights); k++) {
		const velmor_light& light = *renderer.lights[k];
		const GLenum name = GLenum(GL_LIGHT0 + k - 1);
		const GLfloat side = eye_side(light);
		const GLfloat toLight[4] = {side * kFlip[0] * GLfloat(light.x), side * kFlip[1] * GLfloat(light.y),
			side * kFlip[2] * GLfloat(light.z), 0};
		glLightfv(name, GL_POSITION, toLight);
		glLightfv(name, GL_DIFFUSE, grey(light.intensity).data());
		glLightfv(name, GL_SPECULAR, grey(light.intensity).data());
		glEnable(name);
	}
}

// The state every frame draws with, set once: depth test, lighting, back
// faces culled, textures modulated by the lighting, and the projection.
void set_drawing_state(const velmor& renderer)
{
	glEnable(GL_DEPTH_TEST);
	glEnable(GL_LIGHTING);
	glEnable(GL_NORMALIZE);
	glEnable(GL_CULL_FACE);
	glShadeModel(GL_SMOOTH);
	glFrontFace(GL_CCW);
	glCullFace(GL_BACK);
	glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
	glPixelStorei(GL_PACK_ALIGNMENT, 4);
	glMatrixMode(GL_PROJECTION);
	glLoadMatrixf(projection_matrix(renderer).data());
	set_lights(renderer);
}

constexpr GLfloat kShininess = 20;

struct Object {
	std::unique_ptr<Mesh> mesh;
	int32 color;
	bool textured;
};

// A textured surface takes its colour from the texture alone, as in
// velmor's textured modes.
void set_material(const Object& object)
{
	if (object.textured)
		glEnable(GL_TEXTURE_2D);
	else
		glDisable(GL_TEXTURE_2D);
	glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, object.textured ? grey(255).data() : rgba(object.color).data());
	glMaterialfv(GL_FRONT, GL_SPECULAR, grey(255).data());
	glMaterialf(GL_FRONT, GL_SHININESS, kShininess);
}

} // namespace

std::string renderer_name()
{
	return gl_string(GL_RENDERER);
}

std::string version_name()
{
	return gl_string(GL_VERSION);
}

struct Scene::State {
	State(velmor* renderer, const std::vector<Pose>& poses, Shading shading, int32 texturedObject)
		: width(renderer->width), height(renderer->height), framebuffer(width, height),
		  background(width, height, renderer->backgroundBuffer),
		  modelViews(model_views(renderer, poses)), frame(size_t(width) * size_t(height))
	{
		if (shading == Shading::textured) {
			const velmor_texture& picture = *renderer->textures[renderer->objects[texturedObject]->texture];
			texture = std::make_unique<Texture>(picture.width, picture.height, picture.pixels);
			glBindTexture(GL_TEXTURE_2D, texture->name());
		}
		if (shading != Shading::none)
			for (int32 i = 1; i <= renderer->objectCount; i++) {
				const velmor_object& object = *renderer->objects[i];
				objects.push_back({std::make_unique<Mesh>(object), object.color,
					shading == Shading::textured && i == texturedObject});
			}
		glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer.name());
		set_drawing_state(*renderer);
	}

	// velmor draws the last object first.
	void draw_objects(const std::vector<Matrix>& poseModelViews) const
	{
		glMatrixMode(GL_MODELVIEW);
		for (size_t i = objects.size(); i-- > 0;) {
			glLoadMatrixf(poseModelViews[i].data());
			set_material(objects[i]);
			objects[i].mesh->draw();
		}
	}

	void render(size_t pose)
	{
		background.blit();
		glClear(GL_DEPTH_BUFFER_BIT);
		draw_objects(modelViews[pose]);
		glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer.name());
		glReadPixels(0, 0, width, height, kPixelFormat, kPixelType, frame.data());
	}

	int32 width;
	int32 height;
	Framebuffer framebuffer;
	Background background;
	std::unique_ptr<Texture> texture;
	std::vector<std::vector<Matrix>> modelViews;
	std::vector<Object> objects;
	std::vector<int32> frame;
};

Scene::Scene(velmor* renderer, const std::vector<Pose>& poses, Shading shading, int32 texturedObject)
	: fState(std::make_unique<State>(renderer, poses, shading, texturedObject))
{
}

Scene::~Scene() = default;

bool Scene::ready() const
{
	const bool complete = fState->background.complete();
	glBindFramebuffer(GL_READ_FRAMEBUFFER, fState->framebuffer.name());
	return complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && glGetError() == GL_NO_ERROR;
}

void Scene::render(size_t pose)
{
	fState->render(pose);
}

size_t Scene::pose_count() const
{
	return fState->modelViews.size();
}

const std::vector<int32>& Scene::frame() const
{
	return fState->frame;
}

std::vector<bool> Scene::covered_pixels() const
{
	std::vector<GLfloat> depth(fState->frame.size());
	glReadPixels(0, 0, fState->width, fState->height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
	std::vector<bool> covered(depth.size());
	std::transform(depth.begin(), depth.end(), covered.begin(), [](GLfloat d) { return d < 1; });
	return covered;
}

int64 Scene::drawn_pixels() const
{
	const std::vector<bool> covered = covered_pixels();
	return std::count(covered.begin(), covered.end(), true);
}

} // namespace gl_scene
