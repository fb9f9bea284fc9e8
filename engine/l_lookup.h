// Table reads shared by the shading lookups and the span loops.
#pragma once

#include "fixed.h"
#include "velmor.h"

// Which tables the per-pixel lookups of a span read: the lights and the
// environment themselves, or the static tables that setStatic froze them
// into (staticMode).
enum class Lookups { live, frozen };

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
	return velmor::crop(divide_toward_zero<9>(component), -127, 129) + 127;
}

// The lookups with the lights and the environment, ignoring staticMode;
// coordinates must be cropped.
int32 liveIntensity(const velmor& engine, int32 x, int32 y);
int32 liveEnvironment(const velmor& engine, int32 x, int32 y);

// An entry of StaticLightMap or StaticEnvMap as an intensity: its low byte.
// setStatic fills them with 0 ... 254, which stay as they are; an entry
// written by hand beyond 0 ... 255 cannot read outside the colour ramps.
// One mask per pixel, where a crop would cost several.
inline int32 frozenEntry(const int32* table, int32 index)
{
	return table[index] & 255;
}

// getColor for an intensity already known to lie in 0 ... 255.
inline int32 shade(const velmor& engine, int32 colour, int32 intensity)
{
	const int32* ramp = engine.ColorMap + intensity * 256;
	return velmor::getIntColor(ramp[(colour >> 16) & 255], ramp[(colour >> 8) & 255], ramp[colour & 255]);
}

} // namespace lookup
