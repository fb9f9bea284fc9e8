// Rectangles of whole pixels: the visible parts of a window.
#pragma once

#include <vector>

#include <DirectWindow.h>
#include <Point.h>
#include <Rect.h>

inline constexpr clipping_rect kEmptyRect = {0, 0, -1, -1};

bool is_empty(const clipping_rect& rect);
clipping_rect intersection(const clipping_rect& a, const clipping_rect& b);
bool contains(const clipping_rect& rect, int32 x, int32 y);
// The smallest rectangle holding all parts; kEmptyRect for none.
clipping_rect bounds_of(const std::vector<clipping_rect>& parts);

// What is left of area, cut to within, once every cover is taken away: a
// band above each cover, the parts left and right of it, and a band below.
std::vector<clipping_rect> visible_parts(const clipping_rect& area, const clipping_rect& within,
	const std::vector<clipping_rect>& covers);

// value / divisor rounded toward minus infinity, divisor > 0.
inline int64 floor_div(int64 value, int64 divisor)
{
	return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

// Coordinates from floats: rounded, NaN as 0, kept within kCoordinateLimit
// so that sums of two never overflow.
inline constexpr int32 kCoordinateLimit = 1 << 24;
int32 to_coordinate(float value);
clipping_rect to_clipping_rect(const BRect& rect);
BRect to_brect(const clipping_rect& rect);
