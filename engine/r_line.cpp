// Mode 1: z-buffered lines along the three edges of each triangle.
#include "velmor.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

void velmor::drawWireframe(int32 object, velmor_triangle* triangle)
{
	drawWireframe(object, triangle, 0, height);
}

void velmor::drawWireframe(int32 object, velmor_triangle* triangle, int32 firstRow, int32 endRow)
{
	velmor_object* o = objects[object];
	velmor_node* p = o->nodes[triangle->p1];
	velmor_node* q = o->nodes[triangle->p2];
	velmor_node* r = o->nodes[triangle->p3];
	drawLine(p, q, o->color, firstRow, endRow);
	drawLine(q, r, o->color, firstRow, endRow);
	drawLine(p, r, o->color, firstRow, endRow);
}

// The walk steps one pixel along the major axis and carries the minor
// coordinate in 16.16 with a truncated step, never corrected at the far end.
// Step k is computed in closed form, exact in 64 bits, so only the steps
// whose major coordinate lies inside the image are visited, and a line
// from far outside plots the same pixels inside as the full walk.
void velmor::drawLine(velmor_node* a, velmor_node* b, int32 color)
{
	drawLine(a, b, color, 0, height);
}

void velmor::drawLine(velmor_node* a, velmor_node* b, int32 color, int32 firstRow, int32 endRow)
{
	// Every pixel of the line lies on the rows between its end points.
	if (std::max(a->y, b->y) < firstRow || std::min(a->y, b->y) >= endRow)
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
	const int64 minorStep = steps > 0 ? minorDelta * 65536 / steps : 0;
	const int64 depthStep = steps > 0 ? (int64(b->z) - a->z) / steps : 0;
	const int64 majorFirst = xMajor ? 0 : firstRow;
	const int64 majorEnd = xMajor ? width : endRow;
	const int64 minorFirst = xMajor ? firstRow : 0;
	const int64 minorEnd = xMajor ? endRow : width;

	const int64 first = std::max<int64>(0, majorFirst - major0);
	const int64 last = std::min<int64>(steps, majorEnd - 1 - major0);
	for (int64 k = first; k <= last; k++) {
		const int64 minor = (minor0 * 65536 + k * minorStep) >> 16;
		if (minor < minorFirst || minor >= minorEnd)
			continue;
		const int64 major = major0 + k;
		const int32 column = int32(xMajor ? major : minor);
		const int32 row = int32(xMajor ? minor : major);
		const int32 depth = int32(a->z + k * depthStep);
		const size_t p = size_t(row) * width + column;
		if (depth < zBuffer[p]) {
			doubleBuffer[p] = color;
			zBuffer[p] = depth;
		}
	}
}
