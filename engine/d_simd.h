// The span loop eight pixels at a time, with AVX2 where the processor has it.
//
// VELMOR_SIMD is the one switch: 1 on x86, where the vector path is compiled
// and chosen at run time; 0 elsewhere (or when defined so), where only the
// scalar reference loop exists.
//
// Pixel i of a span holds start + i * step for the depth and every
// attribute, in 32-bit wrapping arithmetic: the same bits as adding the step
// i times. Eight consecutive pixels are tested against the depth buffer by
// one mask and shaded by the shader's colourAt8 with table gathers; a pixel
// outside the mask is neither read from a table nor written. A shader whose
// closed form stops holding inside the span (vectorHolds false) hands the
// rest to the scalar loop, which stays the reference.
#pragma once

#ifndef VELMOR_SIMD
#if defined(__x86_64__) || defined(__i386__)
#define VELMOR_SIMD 1
#else
#define VELMOR_SIMD 0
#endif
#endif

#if VELMOR_SIMD

#include <immintrin.h>

#include <atomic>
#include <cstddef>

#include "l_lookup.h"
#include "velmor.h"

#define VELMOR_AVX2 __attribute__((target("avx2"), always_inline)) inline
// The same for a lambda, after its parameters.
#define VELMOR_AVX2_LAMBDA __attribute__((target("avx2"), always_inline))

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

VELMOR_AVX2 Lanes laneIndices()
{
	return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
}

// start + lane * step for the eight lanes, wrapping.
VELMOR_AVX2 Lanes firstValues(int32 start, int32 step)
{
	return _mm256_add_epi32(_mm256_set1_epi32(start), _mm256_mullo_epi32(laneIndices(), _mm256_set1_epi32(step)));
}

// Eight 32-bit loads from table at the lanes' indices, for the lanes of mask.
VELMOR_AVX2 Lanes gather(const int32* table, Lanes indices, Lanes mask)
{
	return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), table, indices, mask, 4);
}

// The low byte of each lane, as lookup::frozenEntry takes it.
VELMOR_AVX2 Lanes lowBytes(Lanes v)
{
	return _mm256_and_si256(v, _mm256_set1_epi32(255));
}

VELMOR_AVX2 Lanes clamp(Lanes v, int32 low, int32 high)
{
	return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_set1_epi32(low)), _mm256_set1_epi32(high));
}

// divide_toward_zero<Shift> of eight values.
template <int32 Shift>
VELMOR_AVX2 Lanes divideTowardZero(Lanes v)
{
	const Lanes bias = _mm256_srli_epi32(_mm256_srai_epi32(v, 31), 32 - Shift);
	return _mm256_srai_epi32(_mm256_add_epi32(v, bias), Shift);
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

// Draws the first pixels of a span, eight at a time, and returns how many
// it drew: all count, or fewer when the shader's closed form stops holding.
// The row holds room >= count pixels from the span's first: eight pixels
// that fit in it are read and written whole, those of the span changed and
// the others written back as they were; the row is the drawing thread's
// alone. Past the row's end, lanes are loaded and stored under a mask.
// z and values hold the first eight pixels' depths and attributes, stepZ8
// and steps8 their change over eight pixels.
//
// Exact: the shader found the span's values exact (exactOver), and they
// start raised by its offsets; the closed form then holds throughout.
// NearTest: some depth of the span may lie nearer than the near limit.
template <Lookups From, bool Exact, bool NearTest, class Shader, size_t N>
VELMOR_AVX2 int32 blockLoop8(int32* colours, int32* depths, int32 count, int32 room, Lanes z, Lanes (&values)[N + 1],
	const Lanes stepZ8, const Lanes (&steps8)[N + 1], const Shader& shader)
{
	for (int32 i = 0; i < count; i += 8) {
		const bool whole = room - i >= 8;
		const Lanes inside = lanesBelow(count - i);
		auto* depthLanes = reinterpret_cast<Lanes*>(depths + i);
		auto* colourLanes = reinterpret_cast<Lanes*>(colours + i);
		const Lanes stored = whole ? _mm256_loadu_si256(depthLanes) : _mm256_maskload_epi32(depths + i, inside);
		const Lanes passes = NearTest ? depthPasses(z, stored) : _mm256_cmpgt_epi32(stored, z);
		const Lanes drawn = _mm256_and_si256(inside, passes);
		if (!_mm256_testz_si256(drawn, drawn)) {
			if (!Exact && !shader.vectorHolds(values, drawn))
				return i;
			const Lanes colour = shader.template colourAt8<From, Exact>(values, drawn);
			if (whole) {
				_mm256_storeu_si256(colourLanes, _mm256_blendv_epi8(_mm256_loadu_si256(colourLanes), colour, drawn));
				_mm256_storeu_si256(depthLanes, _mm256_blendv_epi8(stored, z, drawn));
			} else {
				_mm256_maskstore_epi32(colours + i, drawn, colour);
				_mm256_maskstore_epi32(depths + i, drawn, z);
			}
		}
		z = _mm256_add_epi32(z, stepZ8);
		for (size_t a = 0; a < N; a++)
			values[a] = _mm256_add_epi32(values[a], steps8[a]);
	}
	return count;
}

template <Lookups From, bool Exact, bool NearTest, class Shader>
__attribute__((target("avx2"))) int32 spanLoop8(int32* colours, int32* depths, int32 count, int32 room,
	int32 startZ, const int32* startValues, int32 stepZ, const int32* steps, const Shader shader)
{
	constexpr size_t N = Shader::attributes.size();
	const Lanes z = firstValues(startZ, stepZ);
	const Lanes stepZ8 = _mm256_set1_epi32(int32(uint32(stepZ) * 8u));
	Lanes values[N + 1];
	Lanes steps8[N + 1];
	for (size_t a = 0; a < N; a++) {
		values[a] = firstValues(startValues[a], steps[a]);
		steps8[a] = _mm256_set1_epi32(int32(uint32(steps[a]) * 8u));
	}
	return blockLoop8<From, Exact, NearTest, Shader, N>(colours, depths, count, room, z, values, stepZ8, steps8,
		shader);
}

} // namespace raster::simd

#endif // VELMOR_SIMD
