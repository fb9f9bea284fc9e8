// The two forms a pixel rule (d_shaders.h) is written over, and the lanes
// of the eight-pixel one.
//
// A rule reads the running values of a pixel's attributes and gives its
// colour or intensity through the words of a form `pixels`, plus the
// operators and the free functions below, which take either form's values:
// OnePixel works on int32, EightPixels on eight consecutive pixels of a
// span in the lanes of one AVX2 register (Eight). So the one rule gives
// both loops, and the one-pixel loop stays the reference of the other.
//
// VELMOR_SIMD is the one switch: 1 on x86, where the eight-pixel form is
// compiled and chosen at run time; 0 elsewhere (or when defined so), where
// only the one-pixel form exists.
//
// Pixel i of a span holds start + i * step for the depth and every
// attribute, in 32-bit wrapping arithmetic: the same bits as adding the step
// i times. Eight consecutive pixels are tested against the depth buffer by
// one mask (drawn); a pixel outside it is neither read from a table nor
// written. A shader whose closed form stops holding inside the span
// (vectorHolds false) hands the rest to the one-pixel loop.
#pragma once

#ifndef VELMOR_SIMD
#if defined(__x86_64__) || defined(__i386__)
#define VELMOR_SIMD 1
#else
#define VELMOR_SIMD 0
#endif
#endif

#include <cstddef>

#include "fixed.h"
#include "l_lookup.h"
#include "velmor.h"

namespace raster {

// v, cropped to low ... high, both included.
inline int32 clamp(int32 v, int32 low, int32 high)
{
	return v < low ? low : (v > high ? high : v);
}

// The bits of v moved down by bits, zeros coming in from the top.
inline int32 shiftRightUnsigned(int32 v, int32 bits)
{
	return int32(uint32(v) >> bits);
}

inline bool isPowerOfTwo(uint32 v)
{
	return (v & (v - 1)) == 0;
}

// c rem divisor for c >= 0; a power of two needs no division. inverse is
// the eight-pixel form's.
inline int32 wrap(int32 c, uint32 divisor, float)
{
	return int32(isPowerOfTwo(divisor) ? uint32(c) & (divisor - 1) : uint32(c) % divisor);
}

// The words of a rule on one pixel: its values are int32, and the running
// values it rewrites stay rewritten for the rest of the span.
struct OnePixel {
	static int32 all(int32 v) { return v; }
	// The entry at index of a table.
	static int32 read(const int32* table, int32 index) { return table[index]; }
	// The texel at column and row, both inside the texture.
	static int32 texel(const int32* texels, int32 column, int32 row, uint32 width)
	{
		return texels[size_t(uint32(column)) + size_t(uint32(row)) * width];
	}
	// getColor for an intensity in 0 ... 255; the colour rule is the
	// eight-pixel form's, one pixel reads ColorMap as cheaply.
	static int32 shade(const velmor& engine, const lookup::ColourRule*, int32 colour, int32 intensity)
	{
		return lookup::shade(engine, colour, intensity);
	}
	// |value|, which replaces the running value; as an unsigned magnitude
	// even the most negative value has one.
	static int32 magnitude(int32& value)
	{
		value = int32(::magnitude(value));
		return value;
	}
};

} // namespace raster

#if VELMOR_SIMD

#include <immintrin.h>

#include <array>
#include <atomic>

#define VELMOR_AVX2 __attribute__((target("avx2"), always_inline)) inline
// The same for a lambda, after its parameters.
#define VELMOR_AVX2_LAMBDA __attribute__((target("avx2"), always_inline))
// The words of the eight-pixel form: called from the rules, which are
// written once for both forms and so carry no target, they cannot be
// always_inline; the vector loops, flattened, take them in.
#define VELMOR_LANES __attribute__((target("avx2"))) inline

namespace raster::simd {

extern const bool processorHasAvx2;
extern std::atomic<bool> vectorSpansOn;

// True when the processor has AVX2 and vector spans are not switched off.
inline bool enabled()
{
	return processorHasAvx2 && vectorSpansOn.load(std::memory_order_relaxed);
}

// Switches the vector spans off (false) or back on; for comparing them
// with the scalar loop. Safe to call while other threads draw.
inline void useVectorSpans(bool on)
{
	vectorSpansOn.store(on, std::memory_order_relaxed);
}

using Lanes = __m256i;

// Shorter spans are drawn as fast one pixel at a time.
constexpr int32 kShortestSpan = 8;

// Each lane of numerators divided by its lane of divisors (none 0),
// truncating toward zero: wrap_div's quotient for every pair of int32,
// through double. A whole quotient is exact in double. Any other lies
// between two whole numbers, at least 1 / |d| from each, and its double
// differs from it by at most |n / d| * 2^-53 <= 2^-22 / |d|, so it stays
// between them and truncates to the same integer. The one quotient beyond
// int32, INT32_MIN / -1 = 2^31, converts to INT32_MIN, which is wrap_div's.
VELMOR_AVX2 __m128i divideTowardZero(__m128i numerators, __m256d divisors)
{
	return _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(numerators), divisors));
}

VELMOR_AVX2 Lanes laneIndices()
{
	return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
}

// start + lane * step for the eight lanes, wrapping.
VELMOR_AVX2 Lanes firstValues(int32 start, int32 step)
{
	return _mm256_add_epi32(_mm256_set1_epi32(start), _mm256_mullo_epi32(laneIndices(), _mm256_set1_epi32(step)));
}

// Spans of up to this many columns find their steps by a multiply.
constexpr int32 kReciprocalColumns = 4096;

// 1 / c for c = 1 ... kReciprocalColumns (entry 0 unused), raised by about
// four units in its last place: above 1 / c, by less than 2^-49 of it. A
// step d * (1 / c) of an int32 d through double, rounded to nearest, so
// lies at or beyond d / c (a whole quotient is a double), and by less than
// 2^31 * 2^-49 beyond; a quotient that is not whole lies at least 1 / c >=
// 2^-12 from the next whole number, so that both truncate alike.
inline constexpr auto kColumnReciprocals = [] {
	std::array<double, kReciprocalColumns + 1> reciprocals{};
	for (int32 c = 1; c <= kReciprocalColumns; c++) {
		const double nearest = 1.0 / double(c);
		reciprocals[size_t(c)] = nearest + nearest * 0x1p-50;
	}
	return reciprocals;
}();

// Eight 32-bit loads from table at the lanes' indices, for the lanes of mask.
VELMOR_AVX2 Lanes gather(const int32* table, Lanes indices, Lanes mask)
{
	return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), table, indices, mask, 4);
}

template <int Shift>
VELMOR_AVX2 Lanes channel(Lanes colours)
{
	return _mm256_and_si256(_mm256_srli_epi32(colours, Shift), _mm256_set1_epi32(255));
}

// c rem divisor for lanes c in 0 ... 32767, inverse being 1 / divisor in
// float, without an integer division: the float quotient is off by less
// than 1 / divisor, so truncated it is the quotient or one below.
VELMOR_AVX2 Lanes remainder(Lanes c, int32 divisor, float inverse)
{
	const Lanes quotient = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(c), _mm256_set1_ps(inverse)));
	const Lanes d = _mm256_set1_epi32(divisor);
	const Lanes r = _mm256_sub_epi32(c, _mm256_mullo_epi32(quotient, d));
	return _mm256_sub_epi32(r, _mm256_andnot_si256(_mm256_cmpgt_epi32(d, r), d));
}

// getColor of eight colours at eight intensities in 0 ... 255.
VELMOR_AVX2 Lanes shade8(const velmor& engine, Lanes colours, Lanes intensities, Lanes mask)
{
	const Lanes ramps = _mm256_slli_epi32(intensities, 8);
	const Lanes red = gather(engine.ColorMap, _mm256_add_epi32(ramps, channel<16>(colours)), mask);
	const Lanes green = gather(engine.ColorMap, _mm256_add_epi32(ramps, channel<8>(colours)), mask);
	const Lanes blue = gather(engine.ColorMap, _mm256_add_epi32(ramps, channel<0>(colours)), mask);
	const Lanes packed = _mm256_or_si256(_mm256_slli_epi32(red, 16), _mm256_or_si256(_mm256_slli_epi32(green, 8), blue));
	return _mm256_or_si256(packed, _mm256_set1_epi32(int32(0xFF000000u)));
}

// One channel of lookup::ColourRule::multiplied for eight pixels, given
// what their intensities choose: the offset subtracted from the channel
// (count from count on, else 0), the factor and the intensity added
// (k from count on, else 0).
VELMOR_AVX2 Lanes ruleChannel(Lanes c, Lanes offsetSubtracted, Lanes factor, Lanes added)
{
	const Lanes offset = _mm256_sub_epi32(c, offsetSubtracted);
	const Lanes sign = _mm256_srai_epi32(offset, 31);
	const Lanes quotient = _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_abs_epi32(offset), factor),
		lookup::ColourRule::kShift);
	return _mm256_add_epi32(_mm256_sub_epi32(_mm256_xor_si256(quotient, sign), sign), added);
}

// getColor of eight colours at eight intensities in 0 ... 255, by the rule
// that built ColorMap instead of reading it: shade8 without a gather.
VELMOR_AVX2 Lanes shadeByRule8(const lookup::ColourRule& rule, Lanes colours, Lanes intensities)
{
	const Lanes count = _mm256_set1_epi32(rule.count);
	const Lanes below = _mm256_cmpgt_epi32(count, intensities);
	const Lanes belowFactor = _mm256_mullo_epi32(intensities, _mm256_set1_epi32(int32(rule.belowFactor)));
	const Lanes bandFactor = _mm256_mullo_epi32(_mm256_sub_epi32(_mm256_set1_epi32(255), intensities),
		_mm256_set1_epi32(int32(rule.bandFactor)));
	const Lanes factor = _mm256_blendv_epi8(bandFactor, belowFactor, below);
	const Lanes offset = _mm256_andnot_si256(below, count);
	const Lanes added = _mm256_andnot_si256(below, intensities);
	const Lanes red = ruleChannel(channel<16>(colours), offset, factor, added);
	const Lanes green = ruleChannel(channel<8>(colours), offset, factor, added);
	const Lanes blue = ruleChannel(channel<0>(colours), offset, factor, added);
	const Lanes packed = _mm256_or_si256(_mm256_slli_epi32(red, 16), _mm256_or_si256(_mm256_slli_epi32(green, 8), blue));
	return _mm256_or_si256(packed, _mm256_set1_epi32(int32(0xFF000000u)));
}

// The lanes below count.
VELMOR_AVX2 Lanes lanesBelow(int32 count)
{
	return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), laneIndices());
}

// The pixels that pass the depth test: kNearDepth <= z < stored.
VELMOR_AVX2 Lanes depthPasses(Lanes z, Lanes stored)
{
	const Lanes nearEnough = _mm256_cmpgt_epi32(_mm256_set1_epi32(velmor::kNearDepth), z);
	return _mm256_andnot_si256(nearEnough, _mm256_cmpgt_epi32(stored, z));
}

// Eight values of a rule, one a lane: Lanes wrapped, so that the rules,
// which carry no target, can hold them without changing how they are passed.
struct Eight {
	Lanes lanes;
};

VELMOR_LANES Eight operator+(Eight a, Eight b)
{
	return {_mm256_add_epi32(a.lanes, b.lanes)};
}
VELMOR_LANES Eight operator+(Eight a, int32 b)
{
	return {_mm256_add_epi32(a.lanes, _mm256_set1_epi32(b))};
}
VELMOR_LANES Eight operator&(Eight a, int32 b)
{
	return {_mm256_and_si256(a.lanes, _mm256_set1_epi32(b))};
}
VELMOR_LANES Eight operator|(Eight a, Eight b)
{
	return {_mm256_or_si256(a.lanes, b.lanes)};
}
VELMOR_LANES Eight operator<<(Eight a, int32 bits)
{
	return {_mm256_slli_epi32(a.lanes, bits)};
}
// Arithmetic, as >> on int32.
VELMOR_LANES Eight operator>>(Eight a, int32 bits)
{
	return {_mm256_srai_epi32(a.lanes, bits)};
}
VELMOR_LANES Eight shiftRightUnsigned(Eight a, int32 bits)
{
	return {_mm256_srli_epi32(a.lanes, bits)};
}
VELMOR_LANES Eight clamp(Eight v, int32 low, int32 high)
{
	return {_mm256_min_epi32(_mm256_max_epi32(v.lanes, _mm256_set1_epi32(low)), _mm256_set1_epi32(high))};
}
template <int32 Shift>
VELMOR_LANES Eight divide_toward_zero(Eight v)
{
	const Lanes bias = _mm256_srli_epi32(_mm256_srai_epi32(v.lanes, 31), 32 - Shift);
	return {_mm256_srai_epi32(_mm256_add_epi32(v.lanes, bias), Shift)};
}
// c rem divisor for lanes c in 0 ... 32767.
VELMOR_LANES Eight wrap(Eight c, uint32 divisor, float inverse)
{
	if (isPowerOfTwo(divisor))
		return {_mm256_and_si256(c.lanes, _mm256_set1_epi32(int32(divisor - 1)))};
	return {remainder(c.lanes, int32(divisor), inverse)};
}

// The words of a rule on eight pixels, OnePixel's in lanes: a table is read
// only at the lanes drawn, and the running values are start + i * step,
// which a rule cannot rewrite.
struct EightPixels {
	Lanes drawn;

	VELMOR_LANES Eight all(int32 v) const { return {_mm256_set1_epi32(v)}; }
	VELMOR_LANES Eight read(const int32* table, Eight index) const { return {gather(table, index.lanes, drawn)}; }
	VELMOR_LANES Eight texel(const int32* texels, Eight column, Eight row, uint32 width) const
	{
		const Lanes index = _mm256_add_epi32(column.lanes, _mm256_mullo_epi32(row.lanes, _mm256_set1_epi32(int32(width))));
		return {gather(texels, index, drawn)};
	}
	// Through the rule that built ColorMap where there is one, which
	// spares the three gathers.
	VELMOR_LANES Eight shade(const velmor& engine, const lookup::ColourRule* rule, Eight colours, Eight intensities) const
	{
		if (rule != nullptr)
			return {shadeByRule8(*rule, colours.lanes, intensities.lanes)};
		return {shade8(engine, colours.lanes, intensities.lanes, drawn)};
	}
	// The value itself: the loop draws eight pixels only where the shader's
	// vectorHolds found the drawn lanes not negative.
	static const Eight& magnitude(const Eight& value) { return value; }
};
} // namespace raster::simd

#endif // VELMOR_SIMD
