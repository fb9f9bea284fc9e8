// One frame: clear, then transform, project, cull and draw every object,
// on this thread or by render bands (r_bands.h).
#include "velmor.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "d_modes.h"
#include "fixed.h"
#include "l_lookup.h"
#include "r_bands.h"
#include "r_cache.h"

using raster::FrameCache;

namespace {

// Twice the signed screen area; positive when p1, p2, p3 run clockwise on
// screen (y points down). Wrapping keeps far-off nodes defined.
int32 backFaceValue(const velmor_node* p, const velmor_node* q, const velmor_node* r)
{
	return wrap_sub(wrap_mul(wrap_sub(q->x, p->x), wrap_sub(r->y, p->y)),
		wrap_mul(wrap_sub(q->y, p->y), wrap_sub(r->x, p->x)));
}

bool fitsInt32(double v)
{
	return v > -2147483649.0 && v < 2147483648.0;
}

// Transforms, projects and culls every object, the last first; calls
// draw(object, triangle, mode) for each front-facing triangle in drawing
// order, with the object's mode read once per triangle.
template <class Draw>
void forEachFrontFace(velmor& engine, Draw draw)
{
	for (int32 i = engine.objectCount; i >= 1; i--) {
		velmor_object* o = engine.objects[i];
		o->matrix2->crossproduct(&engine.worldMatrix, o->matrix);
		for (int32 j = 1; j <= o->nodeCount; j++)
			engine.projectNode(i, o->nodes[j]);
		for (int32 t = o->triangleCount; t >= 1; t--) {
			velmor_triangle* triangle = o->triangles[t];
			const velmor_node* p = o->nodes[triangle->p1];
			const velmor_node* q = o->nodes[triangle->p2];
			const velmor_node* r = o->nodes[triangle->p3];
			if (!(p->projected && q->projected && r->projected) || backFaceValue(p, q, r) <= 0)
				continue;
			draw(i, triangle, o->loadMode());
		}
	}
}

void paintOnThisThread(velmor& engine)
{
	const raster::Band image = raster::wholeImage(engine);
	forEachFrontFace(engine, [&](int32 object, velmor_triangle* triangle, int32 mode) {
		if (const raster::RenderMode* drawn = raster::renderMode(mode))
			drawn->paint(engine, image, object, triangle);
	});
}

// The triangles are listed on this thread; the bands draw the list, each
// clearing its rows first when the frame is a whole one: on the threads of
// the render bands, or one band after the other on this thread.
void paintInBands(velmor& engine, FrameCache& cache, bool clearing, int32 bandRows)
{
	raster::FrameList& list = *cache.list;
	list.start();
	forEachFrontFace(engine, [&](int32 object, velmor_triangle* triangle, int32 mode) {
		list.add(engine, object, triangle, mode);
	});
	if (cache.bands) {
		cache.bands->draw(list, clearing);
		return;
	}
	const raster::Band image = raster::wholeImage(engine);
	for (int32 first = 0; first < engine.height; first += bandRows)
		list.drawBand(engine, {image.rows, {first, std::min(first + bandRows, engine.height)}}, clearing);
}

// Paints on this thread or by bands, with the colour ramps built for the
// frame and dropped after it, and ColorMap checked for the frame. On one thread a frame that is not cleared
// gains nothing from bands, nor does an image that is one band high.
void paint(velmor& engine, bool clearing)
{
	FrameCache& cache = FrameCache::of(engine);
	cache.startFrame(engine);
	const int32 bandRows = raster::oneThreadBandRows(engine, cache.oneThreadBandRows);
	if (cache.bands || (clearing && bandRows < engine.height))
		paintInBands(engine, cache, clearing, bandRows);
	else {
		if (clearing)
			raster::clearRows(engine, {0, engine.height});
		paintOnThisThread(engine);
	}
	cache.endFrame();
}

} // namespace

void velmor::renderScene()
{
	paint(*this, true);
}

void velmor::clearDoubleBuffer()
{
	raster::clearRows(*this, {0, height});
}

void velmor::paintObjects()
{
	paint(*this, false);
}

void raster::ColourRamps::build(const velmor& engine)
{
	count = 0;
	for (int32 i = 1; i <= engine.objectCount && count < kCount; i++) {
		const int32 colour = engine.objects[i]->color;
		if (find(colour) != nullptr)
			continue;
		for (int32 k = 0; k < 256; k++)
			ramps[count][k] = lookup::shade(engine, colour, k);
		colours[count++] = colour;
	}
}

void raster::BuiltColorMap::record(const int32* table, int32 band)
{
	if (copy == nullptr)
		copy = std::make_unique<int32[]>(velmor::kTableSize);
	std::copy(table, table + velmor::kTableSize, copy.get());
	rule = lookup::ColourRule::forBand(band);
}

const lookup::ColourRule* raster::BuiltColorMap::ruleOf(const velmor& engine)
{
	if (state == State::unchecked)
		state = copy != nullptr && std::memcmp(copy.get(), engine.ColorMap, sizeof(engine.ColorMap)) == 0
			? State::holds
			: State::differs;
	return state == State::holds ? &rule : nullptr;
}

void FrameCache::startFrame(const velmor& engine)
{
	ramps.build(engine);
	builtColorMap.startFrame();
}

void FrameCache::endFrame()
{
	ramps.clear();
	builtColorMap.endFrame();
}

FrameCache::FrameCache() : list(std::make_unique<raster::FrameList>()) {}
FrameCache::~FrameCache() = default;

void velmor::setRenderThreads(int32 count)
{
	const int32 threads = count == 0 ? int32(std::max(1u, std::thread::hardware_concurrency())) : std::max(count, 1);
	if (threads == renderThreads())
		return;
	cache->bands.reset(threads == 1 ? nullptr : new raster::RenderBands(*this, threads));
}

int32 velmor::renderThreads() const
{
	return cache->bands ? cache->bands->threads() : 1;
}

void velmor::projectNode(int32 object, velmor_node* node)
{
	velmor_matrix* m = objects[object]->matrix2;
	velmor_vector p;
	p.matrixvectorproduct(m, node->v);
	node->n2->matrixvectorproduct(m, node->n);
	node->n2->normalize();

	const double distance = double(perspective) + double(p.z);
	const float f = float(double(perspective) / distance * double(zoom));
	const double x = double(p.x) * double(f) * double(centerX) + double(centerX);
	const double y = double(p.y) * double(f) * double(centerY) + double(centerY);
	const double z = double(p.z) * FRACUNIT;
	// At or behind the eye the division has no meaning (or mirrors the
	// point); far off-screen positions do not fit the integer screen.
	node->projected = distance > 0 && fitsInt32(x) && fitsInt32(y) && fitsInt32(z);
	node->x = trunc_to_int32(x);
	node->y = trunc_to_int32(y);
	node->z = trunc_to_int32(z);
}
