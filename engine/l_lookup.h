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

// A lookup coordinate is a normal component scaled by 256 (-1.0 is -256):
// a 16.16 component divided by 2^kLookupShift. Its table coordinate, half
// of it plus 127, divides by one power of two more.
constexpr int32 kLookupShift = FRACBITS - 8;
constexpr int32 kTableShift = kLookupShift + 1;

// The lookups with the lights and the environment, ignoring staticMode;
// coordinates must be cropped.
int32 liveIntensity(const velmor& engine, int32 x, int32 y);
int32 liveEnvironment(const velmor& engine, int32 x, int32 y);

// getIntensity at lookup coordinates; inline, for the lighting of every
// node of a frame's triangles. Coordinates outside -255 ... 257 (a
// component of -1.0 scaled by 256 is -256) are cropped into it, so that the
// index stays inside the tables.
inline int32 intensity(const velmor& engine, int32 x, int32 y)
{
	x = cropCoordinate(x);
	y = cropCoordinate(y);
	return engine.staticMode ? engine.StaticLightMap[tableIndex(x, y)] : liveIntensity(engine, x, y);
}

// getIntensity at a normal: its x and y scaled by 255.
inline int32 intensity(const velmor& engine, const velmor_vector& normal)
{
	return intensity(engine, trunc_to_int32(double(normal.x) * 255), trunc_to_int32(double(normal.y) * 255));
}

// The rule init_ColorMap fills ColorMap by, for a highlight band of band
// levels (1 ... 255): with count = 255 - band, the entry of intensity k and
// channel c is (c * k) / count below count and k + ((255 - k) * (c - count))
// / band from count on, in 32-bit arithmetic, dividing toward zero.
//
// multiplied() gives the same entries with no division: each quotient is
// one multiply by a reciprocal scaled by 2^24 and rounded up, and a shift.
// The rounding up adds less than k (or 255 - k) times 2^-24 to the exact
// quotient, which stays below the next whole number because a quotient by
// count (or band) lies at least 1 / count (1 / band) below it: 255 * k < 2^24
// / count and 255 * (255 - k) < 2^24 / band. Every product stays below 2^32.
// A test compares both with the table over every entry and every band.
struct ColourRule {
	int32 band;          // the highlight band, 1 ... 255
	int32 count;         // 255 - band: the intensity at which a channel is itself
	uint32 belowFactor;  // ceil(2^24 / count); 0 when count is 0
	uint32 bandFactor;   // ceil(2^24 / band)

	static constexpr int32 kShift = 24;

	static constexpr ColourRule forBand(int32 band)
	{
		const int32 count = 255 - band;
		const auto ceilRatio = [](int32 d) { return uint32(((uint64(1) << kShift) + uint64(d) - 1) / uint64(d)); };
		return {band, count, count > 0 ? ceilRatio(count) : 0u, ceilRatio(band)};
	}

	// The entry as init_ColorMap computes it.
	constexpr int32 divided(int32 k, int32 c) const
	{
		return k < count ? (c * k) / count : k + ((255 - k) * (c - count)) / band;
	}

	// The same entry by multiplying, in the steps the eight-lane form takes:
	// below count the quotient of c, from count on that of |c - count|,
	// whose sign it then takes.
	constexpr int32 multiplied(int32 k, int32 c) const
	{
		const bool below = k < count;
		const uint32 factor = below ? uint32(k) * belowFactor : uint32(255 - k) * bandFactor;
		const int32 offset = below ? c : c - count;
		const int32 quotient = int32((magnitude(offset) * factor) >> kShift);
		return (below ? 0 : k) + (offset < 0 ? -quotient : quotient);
	}
};

// getColor for an intensity already known to lie in 0 ... 255.
inline int32 shade(const velmor& engine, int32 colour, int32 intensity)
{
	const int32* ramp = engine.ColorMap + intensity * 256;
	return velmor::getIntColor(ramp[(colour >> 16) & 255], ramp[(colour >> 8) & 255], ramp[colour & 255]);
}

} // namespace lookup
