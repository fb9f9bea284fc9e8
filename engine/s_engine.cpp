// The engine object: size set-up, buffers, background, scene building.
#include "velmor.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <vector>

#include "d_rows.h"
#include "r_bands.h"
#include "r_cache.h"
#include "s_arrays.h"
#include "s_bitmap.h"

namespace {

void releaseBuffers(velmor& engine)
{
	for (int32** buffer : {&engine.doubleBuffer, &engine.backgroundBuffer, &engine.zBuffer}) {
		delete[] *buffer;
		*buffer = nullptr;
	}
	for (int32* velmor::*rowArray : raster::kEngineRowArrays) {
		delete[] (engine.*rowArray);
		engine.*rowArray = nullptr;
	}
}

velmor_triangle* madeTriangle(const velmor_object& o, int32 p1, int32 p2, int32 p3)
{
	auto* triangle = new velmor_triangle(p1, p2, p3);
	// Seen from the front the nodes run clockwise on screen (y points down),
	// so the normal takes them in the order p1, p3, p2.
	triangle->n->getNormal(o.nodes[p1]->v, o.nodes[p3]->v, o.nodes[p2]->v);
	return triangle;
}

// A node is four allocations, a triangle two: a big batch is shared out
// among the CPUs allowed, each share made in order on a thread of its own
// (on this one where the system gives no thread).
constexpr int32 kItemsPerShare = 1 << 16;

template <class Item, class Make>
std::vector<Item*> madeInShares(int32 count, const Make& make)
{
	std::vector<Item*> made(size_t(std::max(count, 0)));
	const size_t shares = size_t(std::clamp(count / kItemsPerShare, 1, raster::usableCpus()));
	const auto makeShare = [&](size_t share) {
		for (size_t i = made.size() * share / shares; i < made.size() * (share + 1) / shares; i++)
			made[i] = make(int32(i));
	};
	std::vector<std::future<void>> others;
	for (size_t share = 1; share < shares; share++)
		others.push_back(std::async(std::launch::async | std::launch::deferred, makeShare, share));
	makeShare(0);
	for (std::future<void>& other : others)
		other.get();
	return made;
}

} // namespace

velmor::velmor(int32 width, int32 height)
	: bgColor(0), perspective(4.0f), zoom(0.8f), ambient(0), phong(80), reflectivity(255), staticMode(false),
	  cache(std::make_unique<raster::FrameCache>())
{
	resize(width, height);
}

velmor::~velmor()
{
	releaseElements(objects, objectCount);
	releaseElements(lights, lightCount);
	releaseElements(textures, textureCount);
	releaseBuffers(*this);
}

const char* velmor::getSysInfo()
{
	return "no info\n";
}

void velmor::resize(int32 width, int32 height)
{
	releaseBuffers(*this);
	this->width = width;
	this->height = height;
	centerX = float(width / 2.0);
	centerY = float(height / 2.0);
	info = getSysInfo();

	const size_t pixels = size_t(width) * size_t(height);
	doubleBuffer = new int32[pixels]();
	backgroundBuffer = new int32[pixels]();
	zBuffer = new int32[pixels]();
	for (int32* velmor::*rowArray : raster::kEngineRowArrays)
		this->*rowArray = new int32[size_t(height)]();

	bgColor = getIntColor(0, 0, 0);
	clearBackground();
	init_LightMap();
	init_ColorMap();
	init_TrigTables();
}

void velmor::addObject(int32 mode, int32 color)
{
	appendElement(objects, objectCount, objectCapacity, new velmor_object(mode, color), 10, cache->arrays);
}

void velmor::addLight(velmor_vector* direction, int32 mode, int32 intensity)
{
	if (mode == 1)
		direction->normalize();
	velmor_light* light = new velmor_light(direction, mode, intensity);
	appendElement(lights, lightCount, lightCapacity, light, 10, cache->arrays);
}

void velmor::addNode(int32 object, velmor_node* node)
{
	velmor_object* o = objects[object];
	node->n->normalize();
	appendElement(o->nodes, o->nodeCount, o->nodeCapacity, node, 10, cache->arrays);
}

void velmor::addNodes(int32 object, int32 count, const std::function<velmor_node*(int32 index)>& make)
{
	velmor_object* o = objects[object];
	const auto made = madeInShares<velmor_node>(count, [&](int32 i) {
		velmor_node* node = make(i);
		node->n->normalize();
		return node;
	});
	for (velmor_node* node : made)
		appendElement(o->nodes, o->nodeCount, o->nodeCapacity, node, 10, cache->arrays);
}

void velmor::addNode(int32 object, float x, float y, float z)
{
	addNode(object, new velmor_node(x, y, z));
}

void velmor::addTriangle(int32 object, int32 p1, int32 p2, int32 p3)
{
	velmor_object* o = objects[object];
	appendElement(o->triangles, o->triangleCount, o->triangleCapacity, madeTriangle(*o, p1, p2, p3), 10,
		cache->arrays);
}

void velmor::addTriangles(int32 object, const int32* corners, int32 count)
{
	velmor_object* o = objects[object];
	const auto made = madeInShares<velmor_triangle>(count, [&](int32 t) {
		return madeTriangle(*o, corners[3 * t], corners[3 * t + 1], corners[3 * t + 2]);
	});
	for (velmor_triangle* triangle : made)
		appendElement(o->triangles, o->triangleCount, o->triangleCapacity, triangle, 10, cache->arrays);
}

// A bitmap of the engine's size, rows packed: one block copy. Any other:
// the part of what it holds that overlaps the image, row by row; the rest
// shows the background colour.
void velmor::setBackground(BBitmap* bitmap)
{
	const HeldPixels held = heldPixels(*bitmap);
	if (held.columns == width && held.rows == height && held.rowBytes == size_t(width) * 4) {
		std::memcpy(backgroundBuffer, held.bits, size_t(width) * size_t(height) * 4);
		return;
	}
	clearBackground();
	const int32 columns = std::min(width, held.columns);
	for (int32 r = 0; r < std::min(height, held.rows); r++)
		std::memcpy(backgroundBuffer + size_t(r) * size_t(width), held.row(r), size_t(columns) * 4);
}

void velmor::clearBackground()
{
	std::fill(backgroundBuffer, backgroundBuffer + size_t(width) * size_t(height), bgColor);
}
