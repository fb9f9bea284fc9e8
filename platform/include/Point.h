// A point in a coordinate system with y growing downwards.
#pragma once

#include <SupportDefs.h>

class BPoint {
public:
	float x = 0;
	float y = 0;

	constexpr BPoint() = default;
	constexpr BPoint(float px, float py) : x(px), y(py) {}

	constexpr bool operator==(const BPoint&) const = default;
};
