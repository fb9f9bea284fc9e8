// Mode 1: z-buffered lines along the three edges of each triangle.
#include "d_modes.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "fixed.h"
#include "velmor.h"

namespace {

// a / b rounded toward plus infinity, b > 0.
int64 ceilDivide(int64 a, int64 b)
{
	return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

} // namespace

void raster::drawWireframe(velmor& engine, const Band& band, int32 object, const velmor_triangle* triangle)
{
	const velmor_object* o = engine.objects[object];
	const velmor_node* p = o->nodes[triangle->p1];
	const velmor_node* q = o->nodes[triangle->p2];
	const velmor_node* r = o->nodes[triangle->p3];
	drawLine(engine, p, q, o->color, band.range);
	drawLine(engine, q, r, o->color, band.range);
	drawLine(engine, p, r, o->color, band.range);
}

// The walk steps one pixel along the major axis and carries the minor
// coordinate in 16.16 with a truncated step, never corrected at the far end.
// Step k is computed in closed form, exact in 64 bits, so only the steps
// whose major coordinate lies inside the image are visited, and a line
// from far outside plots the same pixels inside as the full walk.
void raster::drawLine(velmor& engine, const velmor_node* a, const velmor_node* b, int32 color, RowRange rows)
{
	// Every pixel of the line lies on the rows between its end points.
	if (std::max(a->y, b->y) < rows.first || std::min(a->y, b->y) >= rows.end)
		return;
	const int64 dx = std::llabs(int64(a->x) - b->x);
	const int64 dy = std::llabs(int64(a->y) - b->y);
	const bool xMajor = dy < dx;
	if (xMajor ? b->x < a->x : b->y < a->y)
		std::swap(a, b);

	const int64 major0 = xMajor ? a->x : a->y;
	const int64 minor0 = xMajor ? a->y : a->x;
	const int64 steps = xMajor ? dx : dy;
	const int64 minorDelta = (xMajor ? int64(b->y) : int64(b->x)) - minor0;
	const int64 minorStep = steps > 0 ? minorDelta * FRACUNIT / steps : 0;
	const int64 depthStep = steps > 0 ? (int64(b->z) - a->z) / steps : 0;
	const int64 majorFirst = xMajor ? 0 : rows.first;
	const int64 majorEnd = xMajor ? engine.width : rows.end;
	const int64 minorFirst = xMajor ? rows.first : 0;
	const int64 minorEnd = xMajor ? rows.end : engine.width;

	int64 first = std::max<int64>(0, majorFirst - major0);
	int64 last = std::min<int64>(steps, majorEnd - 1 - major0);
	// The minor coordinate moves monotonically with k, between the ends' own:
	// only the steps whose minor coordinate can lie between minorFirst and
	// minorEnd are visited, so that a band of rows walks only its part of a
	// line along them.
	const bool minorInside = std::min(minor0, minor0 + minorDelta) >= minorFirst
		&& std::max(minor0, minor0 + minorDelta) < minorEnd;
	if (!minorInside && minorStep > 0) {
		first = std::max(first, ceilDivide(minorFirst * FRACUNIT - minor0 * FRACUNIT, minorStep));
		last = std::min(last, ceilDivide(minorEnd * FRACUNIT - minor0 * FRACUNIT, minorStep) - 1);
	} else if (!minorInside && minorStep < 0) {
		first = std::max(first, ceilDivide(minor0 * FRACUNIT - (minorEnd * FRACUNIT - 1), -minorStep));
		last = std::min(last, ceilDivide(minor0 * FRACUNIT - (minorFirst * FRACUNIT - 1), -minorStep) - 1);
	}
	for (int64 k = first; k <= last; k++) {
		const int64 minor = (minor0 * FRACUNIT + k * minorStep) >> FRACBITS;
		if (minor < minorFirst || minor >= minorEnd)
			continue;
		const int64 major = major0 + k;
		const int32 column = int32(xMajor ? major : minor);
		const int32 row = int32(xMajor ? minor : major);
		const int32 depth = int32(a->z + k * depthStep);
		const size_t p = size_t(row) * size_t(engine.width) + size_t(column);
		if (depth < engine.zBuffer[p]) {
			engine.doubleBuffer[p] = color;
			engine.zBuffer[p] = depth;
		}
	}
}

void velmor::drawWireframe(int32 object, velmor_triangle* triangle)
{
	raster::drawWireframe(*this, raster::wholeImage(*this), object, triangle);
}

void velmor::drawLine(velmor_node* a, velmor_node* b, int32 color)
{
	raster::drawLine(*this, a, b, color, {0, height});
}
