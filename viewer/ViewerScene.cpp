#include "ViewerScene.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "DemoScene.h"

namespace viewer {

namespace {

constexpr int32 kTurnPerFrame = 2;        // degrees about the model's up axis
constexpr int32 kSteepestTilt = 90;
constexpr float kZoomPerStep = 1.1f;
constexpr float kZoomLow = 0.1f;
constexpr float kZoomHigh = 20;
constexpr float kStepsAcrossTheRange = 60;  // 1.1^60 > 20 / 0.1

// A key light from the upper left in front, a weaker fill from the right,
// and an ambient term: a surface facing the key light squarely reaches
// the highlight band (the top phong levels of the colour table, which blend
// towards white), a small spot; everywhere else a material keeps its colour
// and its shape shows.
constexpr int32 kAmbient = 44;
constexpr int32 kKeyLight = 210;
constexpr int32 kFillLight = 60;
constexpr int32 kHighlightLevels = 40;
constexpr int32 kReflectivity = 240;
// The brightest channel a material keeps below the highlight: full white
// at 255 would be white wherever it is lit at all.
constexpr int32 kBrightestChannel = 220;

void addLights(velmor* renderer)
{
	velmor_vector key(-1, -1, -3);
	renderer->addLight(&key, 1, kKeyLight);
	velmor_vector fill(3, 1, -1);
	renderer->addLight(&fill, 1, kFillLight);
	renderer->ambient = kAmbient;
	renderer->setPhong(kHighlightLevels);
	renderer->reflectivity = kReflectivity;
	renderer->setStatic();
}

int32 dimmed(int32 colour, int32 shift)
{
	return ((colour >> shift) & 0xFF) * kBrightestChannel / 255;
}

int32 materialColour(int32 colour)
{
	return velmor::getIntColor(dimmed(colour, 16), dimmed(colour, 8), dimmed(colour, 0));
}

struct UpTurn {
	UpAxis axis;
	const char* name;
	// Degrees about x and then z that bring the axis, in the renderer's
	// frame (the file's y and z negated), to the screen's up, -y.
	float aboutX, aboutZ;
};

constexpr UpTurn kUpTurns[] = {
	{UpAxis::plusY, "+Y", 0, 0},
	{UpAxis::plusZ, "+Z", 90, 0},
	{UpAxis::plusX, "+X", 0, 90},
	{UpAxis::minusY, "-Y", 180, 0},
	{UpAxis::minusZ, "-Z", -90, 0},
	{UpAxis::minusX, "-X", 0, -90},
};

const UpTurn& upTurn(UpAxis axis)
{
	for (const UpTurn& turn : kUpTurns)
		if (turn.axis == axis)
			return turn;
	return kUpTurns[0];
}

// The image's shorter half: the scale of both axes.
void correctAspect(velmor* renderer)
{
	const float shorter = std::min(renderer->centerX, renderer->centerY);
	if (renderer->centerX != renderer->centerY)
		renderer->scaleWorld(shorter / renderer->centerX, shorter / renderer->centerY, 1);
}

// The object's arrays made once at their full size, as the renderer makes
// them (new[], capacity + 1 slots, slot 0 unused): the renderer grows them
// by ten entries at a time, which for a large mesh copies them over and over.
void reserveArrays(velmor_object* object, const Mesh& mesh)
{
	const auto nodes = int32(mesh.positions.size());
	const auto triangles = int32(mesh.triangleCount());
	object->nodes = new velmor_node*[size_t(nodes) + 2]();
	object->nodeCapacity = nodes + 1;
	object->triangles = new velmor_triangle*[size_t(triangles) + 2]();
	object->triangleCapacity = triangles + 1;
}

velmor_node* nodeOf(const Mesh& mesh, size_t i)
{
	const Point3& p = mesh.positions[i];
	const Point3& n = mesh.normals[i];
	auto* node = new velmor_node(p.x, p.y, p.z);
	node->n->setValues(n.x, n.y, n.z);
	if (!mesh.textureCoordinates.empty()) {
		node->tx = mesh.textureCoordinates[i].u;
		node->ty = mesh.textureCoordinates[i].v;
	}
	return node;
}

void addNodes(velmor* renderer, int32 object, const Mesh& mesh)
{
	renderer->addNodes(object, int32(mesh.positions.size()), [&](int32 i) { return nodeOf(mesh, size_t(i)); });
}

// The renderer counts nodes from 1: a mesh only read has its indices copied
// to count so, one given up counts its own so and gives them up.
std::vector<uint32> countedFromOne(std::vector<uint32>& indices)
{
	for (uint32& index : indices)
		index++;
	return std::move(indices);
}

std::vector<uint32> countedFromOne(const std::vector<uint32>& indices)
{
	std::vector<uint32> counted(indices);
	return countedFromOne(counted);
}

// Every index is below the mesh's node count, an int32: the same value read
// as int32 (the signed kind of the same type may read it).
void addTriangles(velmor* renderer, int32 object, const std::vector<uint32>& corners)
{
	renderer->addTriangles(object, reinterpret_cast<const int32*>(corners.data()), int32(corners.size() / 3));
}

// Textures by file, each added once; the index of the mesh's own, or 0 for
// none, which the textured modes draw in the object's colour.
class Textures {
public:
	Textures(velmor* renderer, const SceneParts& parts) : renderer(renderer), parts(parts) {}

	int32 indexFor(const Mesh& mesh)
	{
		return mesh.texturePath.empty() ? 0 : fromFile(mesh.texturePath, mesh.textureBytes);
	}

private:
	// The picture is the file at path, or the bytes when there are any.
	int32 fromFile(const std::string& path, const std::string& bytes)
	{
		const auto known = byPath.find(path);
		if (known != byPath.end())
			return known->second;
		BBitmap* picture = bytes.empty() ? parts.loadTexture(path.c_str()) : parts.decodeTexture(bytes);
		const bool usable = picture != nullptr && picture->InitCheck() == B_OK;
		if (!usable) {
			delete picture;
			parts.complain(path);
		}
		return byPath[path] = usable ? add(picture) : 0;
	}

	int32 add(BBitmap* picture)
	{
		demo_scene::use_texture(renderer, picture);
		return renderer->textureCount;
	}

	velmor* renderer;
	const SceneParts& parts;
	std::map<std::string, int32> byPath;
};

// An array given up, its memory with it; one only read stays.
template <class Array>
void release(Array& items)
{
	Array().swap(items);
}

template <class Array>
void release(const Array&)
{
}

// A Mesh& gives its arrays up as they are built, a const Mesh& keeps them.
template <class SomeMesh>
void addMesh(velmor* renderer, SomeMesh& mesh, int32 mode, Textures& textures)
{
	renderer->addObject(mode, materialColour(mesh.colour));
	const int32 object = renderer->objectCount;
	reserveArrays(renderer->objects[object], mesh);
	addNodes(renderer, object, mesh);
	release(mesh.positions);
	release(mesh.normals);
	release(mesh.textureCoordinates);
	addTriangles(renderer, object, countedFromOne(mesh.indices));
	release(mesh.indices);
	renderer->objects[object]->texture = textures.indexFor(mesh);
	release(mesh.textureBytes);
}

// How far the filled surfaces are moved back before the edges are drawn
// over them, in pixels across at the model's centre: a line along a face's
// edge and the face's own pixels there differ in depth by up to about a
// pixel's worth along the face, more where it is seen edge-on.
constexpr float kEdgeMarginPixels = 4;

// Moves every filled pixel's depth back by the margin, so that a line along
// a face's edge passes the depth test over the face and its neighbours.
void liftSurfaces(velmor& renderer)
{
	const float pixelsPerUnit = std::min(renderer.centerX, renderer.centerY) * renderer.zoom;
	const auto margin = int32(kEdgeMarginPixels / pixelsPerUnit * float(FRACUNIT));
	const size_t pixels = size_t(renderer.width) * size_t(renderer.height);
	for (size_t p = 0; p < pixels; p++) {
		const int32 depth = renderer.zBuffer[p];
		renderer.zBuffer[p] = depth > std::numeric_limits<int32>::max() - margin ? std::numeric_limits<int32>::max()
																				   : depth + margin;
	}
}

// Every object in one mode and colour for as long as it lives, then in its
// own again.
class AllInMode {
public:
	AllInMode(velmor& renderer, int32 mode, int32 colour) : renderer(renderer)
	{
		for (int32 i = 1; i <= renderer.objectCount; i++) {
			velmor_object* object = renderer.objects[i];
			own.push_back({object->loadMode(), object->color});
			object->storeMode(mode);
			object->color = colour;
		}
	}

	~AllInMode()
	{
		for (int32 i = 1; i <= renderer.objectCount; i++) {
			const auto [mode, colour] = own[size_t(i - 1)];
			renderer.objects[i]->storeMode(mode);
			renderer.objects[i]->color = colour;
		}
	}

	AllInMode(const AllInMode&) = delete;
	AllInMode& operator=(const AllInMode&) = delete;

private:
	velmor& renderer;
	std::vector<std::pair<int32, int32>> own;  // each object's mode and colour
};

template <class SomeModel>
void buildScene(velmor* renderer, SomeModel& model, const SceneParts& parts, int32 mode, UpAxis up)
{
	demo_scene::show_environment(renderer, parts.environment);
	Textures textures(renderer, parts);
	for (auto& mesh : model.meshes)
		addMesh(renderer, mesh, mode, textures);
	addLights(renderer);
	Pose pose;
	pose.up = up;
	place(renderer, pose);
}

} // namespace

void build_scene(velmor* renderer, const Model& model, const SceneParts& parts, int32 mode, UpAxis up)
{
	buildScene(renderer, model, parts, mode, up);
}

void build_scene(velmor* renderer, Model&& model, const SceneParts& parts, int32 mode, UpAxis up)
{
	buildScene(renderer, model, parts, mode, up);
}

SceneParts untextured()
{
	return {nullptr, [](const char*) -> BBitmap* { return nullptr; },
		[](const std::string&) -> BBitmap* { return nullptr; }, [](const std::string&) {}};
}

std::optional<UpAxis> up_axis_named(const std::string& name)
{
	std::string withSign = name.size() == 1 ? "+" + name : name;
	for (char& c : withSign)
		c = char(std::toupper(static_cast<unsigned char>(c)));
	for (const UpTurn& turn : kUpTurns)
		if (withSign == turn.name)
			return turn.axis;
	return std::nullopt;
}

const char* up_axis_name(UpAxis axis)
{
	return upTurn(axis).name;
}

UpAxis next_up_axis(UpAxis axis)
{
	constexpr size_t count = std::size(kUpTurns);
	for (size_t i = 0; i < count; i++)
		if (kUpTurns[i].axis == axis)
			return kUpTurns[(i + 1) % count].axis;
	return UpAxis::plusY;
}

void place(velmor* renderer, const Pose& pose)
{
	const UpTurn& up = upTurn(pose.up);
	renderer->worldMatrix = velmor_matrix();
	renderer->rotateWorld(up.aboutX, 0, up.aboutZ);
	renderer->rotateWorld(0, float(pose.turn), 0);
	renderer->rotateWorld(float(pose.tilt), 0, 0);
	correctAspect(renderer);
	renderer->zoom = pose.zoom;
}

void set_mode(velmor* renderer, int32 mode)
{
	for (int32 i = 1; i <= renderer->objectCount; i++)
		renderer->objects[i]->storeMode(mode);
}

void draw_edges(velmor* renderer)
{
	liftSurfaces(*renderer);
	const AllInMode wireframe(*renderer, 1, kEdgeColour);
	renderer->paintObjects();
}

void advance(Pose& pose)
{
	if (pose.turning)
		pose.turn = (pose.turn + kTurnPerFrame) % 360;
}

void drag(Pose& pose, int32 dx, int32 dy)
{
	// A degree a pixel; the turn kept within 0 ... 359 for the renderer's
	// tables, and no sum overflows however far the drag.
	pose.turn = ((pose.turn - dx % 360) % 360 + 360) % 360;
	pose.tilt = std::clamp(pose.tilt - std::clamp(dy, -2 * kSteepestTilt, 2 * kSteepestTilt), -kSteepestTilt,
		kSteepestTilt);
}

void zoom(Pose& pose, float steps)
{
	const float factor = steps > 0 ? kZoomPerStep : 1 / kZoomPerStep;
	// More steps than take the zoom across its whole range change nothing.
	for (float left = std::min(std::fabs(steps), kStepsAcrossTheRange); left > 0; left -= 1)
		pose.zoom = std::clamp(pose.zoom * factor, kZoomLow, kZoomHigh);
}

} // namespace viewer
