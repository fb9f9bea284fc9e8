// The demo's scene drawn by Mesa's software OpenGL, as a user would draw it
// instead of with velmor: the geometry, poses, lights, colours, background
// and texture of a velmor scene, lit per vertex by fixed-function GL, into an
// off-screen framebuffer with a depth buffer, each frame read back into
// memory. Which Mesa driver draws is chosen by the environment at start-up
// (GALLIUM_DRIVER, LP_NUM_THREADS).
#define GL_GLEXT_PROTOTYPES
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_scene.h"
#include "frame_bench.h"

namespace {

using bench_scene::Pose;

// A desktop GL context on EGL's surfaceless platform: no window, no display
// server; frames go to a framebuffer object.
class GlContext {
public:
	GlContext()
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

	~GlContext()
	{
		if (fContext != EGL_NO_CONTEXT) {
			eglMakeCurrent(fDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
			eglDestroyContext(fDisplay, fContext);
		}
		if (fDisplay != EGL_NO_DISPLAY)
			eglTerminate(fDisplay);
	}

	GlContext(const GlContext&) = delete;
	GlContext& operator=(const GlContext&) = delete;

	bool current() const { return fCurrent; }

private:
	EGLDisplay fDisplay = EGL_NO_DISPLAY;
	EGLContext fContext = EGL_NO_CONTEXT;
	bool fCurrent = false;
};

std::string gl_string(GLenum name)
{
	return reinterpret_cast<const char*>(glGetString(name));
}

// A colour and a depth renderbuffer of the image size, bound for drawing.
class GlFramebuffer {
public:
	GlFramebuffer(int32 width, int32 height)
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

	~GlFramebuffer()
	{
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		glDeleteFramebuffers(1, &fFramebuffer);
		glDeleteRenderbuffers(2, fRenderbuffers);
	}

	GlFramebuffer(const GlFramebuffer&) = delete;
	GlFramebuffer& operator=(const GlFramebuffer&) = delete;

	bool complete() const { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }

private:
	GLuint fFramebuffer = 0;
	GLuint fRenderbuffers[2] = {};
};

// Packed colours as velmor holds them (blue in the low byte), row 0 first,
// sampled nearest and wrapped like velmor's texels.
class GlTexture {
public:
	GlTexture(int32 width, int32 height, const int32* pixels)
	{
		glGenTextures(1, &fName);
		glBindTexture(GL_TEXTURE_2D, fName);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
	}

	~GlTexture() { glDeleteTextures(1, &fName); }

	GlTexture(const GlTexture&) = delete;
	GlTexture& operator=(const GlTexture&) = delete;

	void bind() const { glBindTexture(GL_TEXTURE_2D, fName); }

private:
	GLuint fName = 0;
};

struct GlVertex {
	GLfloat position[3];
	GLfloat normal[3];
	GLfloat texcoord[2];
};

// An object's nodes and triangles in buffer objects, drawn as indexed
// triangles; velmor's node indices are 1-based, GL's 0-based.
class GlMesh {
public:
	explicit GlMesh(const velmor_object& object)
	{
		std::vector<GlVertex> vertices;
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
		glGenBuffers(2, fBuffers);
		glBindBuffer(GL_ARRAY_BUFFER, fBuffers[0]);
		glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(GlVertex)), vertices.data(), GL_STATIC_DRAW);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fBuffers[1]);
		glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLuint)), indices.data(), GL_STATIC_DRAW);
	}

	~GlMesh() { glDeleteBuffers(2, fBuffers); }

	GlMesh(const GlMesh&) = delete;
	GlMesh& operator=(const GlMesh&) = delete;

	void draw() const
	{
		glBindBuffer(GL_ARRAY_BUFFER, fBuffers[0]);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fBuffers[1]);
		glVertexPointer(3, GL_FLOAT, sizeof(GlVertex), reinterpret_cast<void*>(offsetof(GlVertex, position)));
		glNormalPointer(GL_FLOAT, sizeof(GlVertex), reinterpret_cast<void*>(offsetof(GlVertex, normal)));
		glTexCoordPointer(2, GL_FLOAT, sizeof(GlVertex), reinterpret_cast<void*>(offsetof(GlVertex, texcoord)));
		glDrawElements(GL_TRIANGLES, fIndexCount, GL_UNSIGNED_INT, nullptr);
	}

private:
	GLuint fBuffers[2] = {};
	GLsizei fIndexCount = 0;
};

// Column-major, as GL loads matrices.
using GlMatrix = std::array<GLfloat, 16>;

// velmor's camera space (x right, y down, z away from the eye) turned half
// round its x axis is GL's eye space (y up, z toward the eye): lighting,
// normals and culling then work as GL defines them.
constexpr GLfloat kFlip[3] = {1, -1, -1};

GlMatrix eye_matrix(const velmor_matrix& m)
{
	const GLfloat rows[4][4] = {
		{m.m00, m.m01, m.m02, m.m03}, {m.m10, m.m11, m.m12, m.m13},
		{m.m20, m.m21, m.m22, m.m23}, {m.m30, m.m31, m.m32, m.m33},
	};
	GlMatrix out{};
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
GlMatrix projection_matrix(const velmor& renderer)
{
	const double perspective = renderer.perspective;
	const double scale = renderer.zoom * perspective;
	const double nearest = perspective + double(velmor::kNearDepth) / 65536;
	const double farthest = perspective + double(velmor::kFarDepth) / 65536;
	const double a = (farthest + nearest) / (farthest - nearest);
	const double b = -2 * farthest * nearest / (farthest - nearest);
	GlMatrix out{};
	out[0] = GLfloat(scale);
	out[5] = GLfloat(-scale);
	out[10] = GLfloat(-a);
	out[11] = -1;
	out[14] = GLfloat(a * perspective + b);
	out[15] = GLfloat(perspective);
	return out;
}

// For every pose, every object's worldMatrix x matrix, as paintObjects forms it.
std::vector<std::vector<GlMatrix>> model_views(velmor* renderer, const std::vector<Pose>& poses)
{
	std::vector<std::vector<GlMatrix>> out;
	for (const Pose& pose : poses) {
		bench_scene::apply_pose(renderer, pose);
		std::vector<GlMatrix> objects;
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

// velmor's directional lights (their direction of travel, times 255) as GL
// lights, which point toward the light, in GL's eye space.
void set_lights(const velmor& renderer)
{
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	glLightModelfv(GL_LIGHT_MODEL_AMBIENT, grey(renderer.ambient).data());
	for (int32 k = 1; k <= std::min(renderer.lightCount, kGlLights); k++) {
		const velmor_light& light = *renderer.lights[k];
		const GLenum name = GLenum(GL_LIGHT0 + k - 1);
		const GLfloat toLight[4] = {-kFlip[0] * GLfloat(light.x), -kFlip[1] * GLfloat(light.y), -kFlip[2] * GLfloat(light.z), 0};
		glLightfv(name, GL_POSITION, toLight);
		glLightfv(name, GL_DIFFUSE, grey(light.intensity).data());
		glLightfv(name, GL_SPECULAR, grey(light.intensity).data());
		glEnable(name);
	}
}

constexpr GLfloat kShininess = 20;

struct GlObject {
	std::unique_ptr<GlMesh> mesh;
	int32 color;
	bool textured;
};

class GlScene {
public:
	// Object 2 textured (texture modulated by the lighting) or in its colour.
	GlScene(velmor* renderer, const std::vector<Pose>& poses, bool textured)
		: fWidth(renderer->width), fHeight(renderer->height), fFramebuffer(fWidth, fHeight),
		  fBackground(fWidth, fHeight, renderer->backgroundBuffer), fProjection(projection_matrix(*renderer)),
		  fModelViews(model_views(renderer, poses)), fFrame(size_t(fWidth) * size_t(fHeight))
	{
		const velmor_texture& texture = *renderer->textures[1];
		fTexture = std::make_unique<GlTexture>(texture.width, texture.height, texture.pixels);
		for (int32 i = 1; i <= renderer->objectCount; i++) {
			const velmor_object& object = *renderer->objects[i];
			fObjects.push_back({std::make_unique<GlMesh>(object), object.color, textured && i == 2});
		}
		glEnableClientState(GL_VERTEX_ARRAY);
		glEnableClientState(GL_NORMAL_ARRAY);
		glEnableClientState(GL_TEXTURE_COORD_ARRAY);
		glEnable(GL_NORMALIZE);
		glShadeModel(GL_SMOOTH);
		glFrontFace(GL_CCW);
		glCullFace(GL_BACK);
		glPixelStorei(GL_PACK_ALIGNMENT, 4);
		set_lights(*renderer);
	}

	GlScene(const GlScene&) = delete;
	GlScene& operator=(const GlScene&) = delete;

	bool ready() const { return fFramebuffer.complete() && glGetError() == GL_NO_ERROR; }

	void render(size_t pose)
	{
		draw_background();
		glClear(GL_DEPTH_BUFFER_BIT);
		draw_objects(fModelViews[pose]);
		glReadPixels(0, 0, fWidth, fHeight, GL_BGRA, GL_UNSIGNED_BYTE, fFrame.data());
	}

	size_t pose_count() const { return fModelViews.size(); }

	// Pixels of the last frame that some triangle covers.
	int64 drawn_pixels() const
	{
		std::vector<GLfloat> depth(fFrame.size());
		glReadPixels(0, 0, fWidth, fHeight, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
		return std::count_if(depth.begin(), depth.end(), [](GLfloat d) { return d < 1; });
	}

	// Pixels of the last frame that differ from the background.
	int64 changed_pixels(const int32* background) const
	{
		int64 count = 0;
		for (size_t i = 0; i < fFrame.size(); i++)
			count += ((fFrame[i] ^ background[i]) & 0xFFFFFF) != 0;
		return count;
	}

private:
	// The whole image from the background texture, one texel per pixel.
	void draw_background() const
	{
		glDisable(GL_DEPTH_TEST);
		glDisable(GL_LIGHTING);
		glDisable(GL_CULL_FACE);
		glEnable(GL_TEXTURE_2D);
		glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
		fBackground.bind();
		glMatrixMode(GL_PROJECTION);
		glLoadIdentity();
		glMatrixMode(GL_MODELVIEW);
		glLoadIdentity();
		glBegin(GL_QUADS);
		glTexCoord2f(0, 0);
		glVertex2f(-1, -1);
		glTexCoord2f(1, 0);
		glVertex2f(1, -1);
		glTexCoord2f(1, 1);
		glVertex2f(1, 1);
		glTexCoord2f(0, 1);
		glVertex2f(-1, 1);
		glEnd();
	}

	void draw_objects(const std::vector<GlMatrix>& modelViews) const
	{
		glEnable(GL_DEPTH_TEST);
		glEnable(GL_LIGHTING);
		glEnable(GL_CULL_FACE);
		glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
		fTexture->bind();
		glMatrixMode(GL_PROJECTION);
		glLoadMatrixf(fProjection.data());
		glMatrixMode(GL_MODELVIEW);
		for (size_t i = fObjects.size(); i-- > 0;) {
			glLoadMatrixf(modelViews[i].data());
			set_material(fObjects[i]);
			fObjects[i].mesh->draw();
		}
	}

	// A textured surface takes its colour from the texture alone, as in
	// velmor's textured modes.
	static void set_material(const GlObject& object)
	{
		if (object.textured)
			glEnable(GL_TEXTURE_2D);
		else
			glDisable(GL_TEXTURE_2D);
		glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, object.textured ? grey(255).data() : rgba(object.color).data());
		glMaterialfv(GL_FRONT, GL_SPECULAR, grey(255).data());
		glMaterialf(GL_FRONT, GL_SHININESS, kShininess);
	}

	int32 fWidth;
	int32 fHeight;
	GlFramebuffer fFramebuffer;
	GlTexture fBackground;
	std::unique_ptr<GlTexture> fTexture;
	GlMatrix fProjection;
	std::vector<std::vector<GlMatrix>> fModelViews;
	std::vector<GlObject> fObjects;
	std::vector<int32> fFrame;
};

enum class Shading { lit, textured };

// One iteration is the whole cycle of poses, as in velmor's renderScene benchmark.
void gl_scene(benchmark::State& state, Shading shading)
{
	const auto renderer = bench_scene::make_scene(int32(state.range(0)), int32(state.range(1)), 1);
	const std::vector<Pose> poses = bench_scene::turning_poses(renderer.get());
	GlScene scene(renderer.get(), poses, shading == Shading::textured);
	if (!scene.ready()) {
		state.SkipWithError("the GL scene could not be set up");
		return;
	}
	int64 pixels = 0;
	int64 changed = 0;
	for (size_t pose = 0; pose < scene.pose_count(); pose++) {
		scene.render(pose);
		pixels += scene.drawn_pixels();
		changed += scene.changed_pixels(renderer->backgroundBuffer);
	}
	if (pixels == 0 || changed == 0) {
		state.SkipWithError("GL drew nothing over the background");
		return;
	}
	for (auto _ : state)
		for (size_t pose = 0; pose < scene.pose_count(); pose++)
			scene.render(pose);
	report_frames(state, double(scene.pose_count()), double(pixels));
}

std::string environment(const char* name)
{
	const char* value = std::getenv(name);
	return value == nullptr ? "(unset)" : value;
}

} // namespace

BENCHMARK_CAPTURE(gl_scene, lit, Shading::lit)->Name("glScene/lit")->Apply(size_args)
	->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(gl_scene, textured, Shading::textured)->Name("glScene/textured")->Apply(size_args)
	->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	const GlContext context;
	if (!context.current()) {
		std::fprintf(stderr, "velmor_gl_peer: no desktop OpenGL context on EGL's surfaceless platform\n");
		return 1;
	}
	const std::string renderer = gl_string(GL_RENDERER);
	std::fprintf(stderr, "GL_RENDERER: %s\nGL_VERSION: %s\n", renderer.c_str(), gl_string(GL_VERSION).c_str());
	benchmark::AddCustomContext("gl_renderer", renderer);
	benchmark::AddCustomContext("gl_version", gl_string(GL_VERSION));
	for (const char* name : {"GALLIUM_DRIVER", "LP_NUM_THREADS"})
		benchmark::AddCustomContext(name, environment(name));
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
