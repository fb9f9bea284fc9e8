// Table reads shared by the shading lookups and the span loops.
#pragma once

#include "velmor.h"

namespace lookup {

// Lookup coordinates whose table coordinate x / 2 + 127 lies in 0 ... 255.
constexpr int32 kLowestCoordinate = -255;
constexpr int32 kHighestCoordinate = 257;

inline int32 cropCoordinate(int32 v)
{
	return velmor::crop(v, kLowestCoordinate, kHighestCoordinate + 1);
}

// Row x / 2 + 127, column y / 2 + 127; coordinates must be cropped.
inline int32 tableIndex(int32 x, int32 y)
{
	return (x / 2 + 127) * 256 + (y / 2 + 127);
}

// The table coordinate x / 2 + 127 of the cropped lookup coordinate
// x = component / 256 of a 16.16 normal component, in one step:
// trunc(trunc(c / 256) / 2) is trunc(c / 512), and cropping x to
// -255 ... 257 before halving is cropping its half to -127 ... 128 after.
inline int32 componentCoordinate(int32 component)
{
	const int32 half = (component + ((component >> 31) & 511)) >> 9;
	return velmor::crop(half, -127, 129) + 127;
}

// The lookups with the lights and the environment, ignoring staticMode;
// coordinates must be cropped.
int32 liveIntensity(const velmor& engine, int32 x, int32 y);
int32 liveEnvironment(const velmor& engine, int32 x, int32 y);

// getColor for an intensity already known to lie in 0 ... 255.
inline int32 shade(const velmor& engine, int32 colour, int32 intensity)
{
	const int32* ramp = engine.ColorMap + intensity * 256;
	return velmor::getIntColor(ramp[(colour >> 16) & 255], ramp[(colour >> 8) & 255], ramp[colour & 255]);
}

} // namespace lookup
