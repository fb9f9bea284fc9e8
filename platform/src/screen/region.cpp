/*
 * Works out which pixels of a window stay visible, as rectangles whose right and bottom edges
 * belong to them. visible_parts() cuts the area to its limits, then sends the surviving pieces
 * through subtract() once for each cover. The float conversions clamp their input, which keeps
 * later edge arithmetic within int32.
 */
#include "region.h"

#include <algorithm>
#include <cmath>

bool is_empty(const clipping_rect& rect)
{
	return rect.left > rect.right || rect.top > rect.bottom;
}

clipping_rect intersection(const clipping_rect& a, const clipping_rect& b)
{
	// Rectangles that don't meet give crossed edges, which is_empty() recognises: columns 0..4 and
	// 10..12 yield left 10, right 4.
	return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
		std::min(a.bottom, b.bottom)};
}

bool contains(const clipping_rect& rect, int32 x, int32 y)
{
	return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
}

clipping_rect bounds_of(const std::vector<clipping_rect>& parts)
{
	if (parts.empty())
		return kEmptyRect;
	clipping_rect bounds = parts.front();
	for (const clipping_rect& part : parts) {
		bounds.left = std::min(bounds.left, part.left);
		bounds.top = std::min(bounds.top, part.top);
		bounds.right = std::max(bounds.right, part.right);
		bounds.bottom = std::max(bounds.bottom, part.bottom);
	}
	return bounds;
}

namespace {

void subtract(const clipping_rect& part, const clipping_rect& cover, std::vector<clipping_rect>& out)
{
	const clipping_rect cut = intersection(part, cover);
	if (is_empty(cut)) {
		out.push_back(part);
		return;
	}
	// The pieces don't overlap, so no pixel is listed twice. Part {0,0,9,9} less {3,3,5,5} leaves
	// {0,0,9,2}, {0,3,2,5}, {6,3,9,5} and {0,6,9,9}: 91 of 100 pixels. A cut that touches an edge
	// makes empty pieces, dropped below.
	const clipping_rect pieces[] = {
		{part.left, part.top, part.right, cut.top - 1},
		{part.left, cut.top, cut.left - 1, cut.bottom},
		{cut.right + 1, cut.top, part.right, cut.bottom},
		{part.left, cut.bottom + 1, part.right, part.bottom},
	};
	for (const clipping_rect& piece : pieces) {
		if (!is_empty(piece))
			out.push_back(piece);
	}
}

} // namespace

std::vector<clipping_rect> visible_parts(const clipping_rect& area, const clipping_rect& within,
	const std::vector<clipping_rect>& covers)
{
	std::vector<clipping_rect> parts;
	const clipping_rect onScreen = intersection(area, within);
	if (!is_empty(onScreen))
		parts.push_back(onScreen);
	for (const clipping_rect& cover : covers) {
		std::vector<clipping_rect> left;
		for (const clipping_rect& part : parts)
			subtract(part, cover, left);
		parts = std::move(left);
	}
	return parts;
}

int32 to_coordinate(float value)
{
	if (std::isnan(value))
		return 0;
	// Clamped before rounding, since lround() has no defined result for values beyond long. Halves
	// go away from zero: -2.5 becomes -3.
	const float limited = std::clamp(value, float(-kCoordinateLimit), float(kCoordinateLimit));
	return int32(std::lround(limited));
}

clipping_rect to_clipping_rect(const BRect& rect)
{
	return {to_coordinate(rect.left), to_coordinate(rect.top), to_coordinate(rect.right),
		to_coordinate(rect.bottom)};
}

BRect to_brect(const clipping_rect& rect)
{
	return BRect(float(rect.left), float(rect.top), float(rect.right), float(rect.bottom));
}
