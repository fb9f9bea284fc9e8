// The engine object: size set-up, buffers, background, scene building.
#include "velmor.h"

#include <algorithm>
#include <cstring>

#include "d_rows.h"
#include "r_cache.h"
#include "s_arrays.h"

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

} // namespace

velmor::velmor(int32 width, int32 height) : cache(std::make_unique<raster::FrameCache>())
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
	appendElement(objects, objectCount, objectCapacity, new velmor_object(mode, color), 10);
}

void velmor::addLight(velmor_vector* direction, int32 mode, int32 intensity)
{
	if (mode == 1)
		direction->normalize();
	appendElement(lights, lightCount, lightCapacity, new velmor_light(direction, mode, intensity), 10);
}

void velmor::addNode(int32 object, velmor_node* node)
{
	velmor_object* o = objects[object];
	node->n->normalize();
	appendElement(o->nodes, o->nodeCount, o->nodeCapacity, node, 10);
}

void velmor::addNode(int32 object, float x, float y, float z)
{
	addNode(object, new velmor_node(x, y, z));
}

void velmor::addTriangle(int32 object, int32 p1, int32 p2, int32 p3)
{
	velmor_object* o = objects[object];
	velmor_triangle* triangle = new velmor_triangle(p1, p2, p3);
	appendElement(o->triangles, o->triangleCount, o->triangleCapacity, triangle, 10);
	// Seen from the front the nodes run clockwise on screen (y points down),
	// so the normal takes them in the order p1, p3, p2.
	triangle->n->getNormal(o->nodes[p1]->v, o->nodes[p3]->v, o->nodes[p2]->v);
}

void velmor::setBackground(BBitmap* bitmap)
{
	const BRect bounds = bitmap->Bounds();
	const bool exactFit = bitmap->ColorSpace() == B_RGB32 && bounds.right + 1 == width
		&& bounds.bottom + 1 == height && bitmap->BytesPerRow() == width * 4
		&& bitmap->BitsLength() >= int64(width) * height * 4;
	if (exactFit) {
		std::memcpy(backgroundBuffer, bitmap->Bits(), size_t(width) * size_t(height) * 4);
		return;
	}
	// Another size or format: copy the overlapping part of a 32-bit bitmap,
	// row by row within its own rows; the rest shows the background colour.
	clearBackground();
	const int32 rowBytes = bitmap->BytesPerRow();
	if (bytes_per_pixel(bitmap->ColorSpace()) != 4 || bitmap->Bits() == nullptr || rowBytes <= 0)
		return;
	const int32 rows = std::min(height, bitmap->BitsLength() / rowBytes);
	const int32 columns = std::min(width, rowBytes / 4);
	const auto* bits = static_cast<const uint8*>(bitmap->Bits());
	for (int32 r = 0; r < rows; r++)
		std::memcpy(backgroundBuffer + size_t(r) * width, bits + size_t(r) * rowBytes,
			size_t(columns) * 4);
}

void velmor::clearBackground()
{
	std::fill(backgroundBuffer, backgroundBuffer + size_t(width) * size_t(height), bgColor);
}
