// The start of a frame: background and far depth, a range of rows at a time.
#include "d_modes.h"
#include "d_simd.h"
#include "velmor.h"

namespace {

// One pass over both buffers; the reference of the vector pass.
void clearOneByOne(int32* colours, int32* depths, const int32* background, size_t begin, size_t end)
{
	for (size_t i = begin; i < end; i++) {
		colours[i] = background[i];
		depths[i] = velmor::kFarDepth;
	}
}

#if VELMOR_SIMD
// Sixteen pixels a step, the rest one by one.
__attribute__((target("avx2"))) void clearEightAtATime(int32* colours, int32* depths, const int32* background,
	size_t begin, size_t end)
{
	using raster::simd::Lanes;
	const Lanes far = _mm256_set1_epi32(velmor::kFarDepth);
	size_t i = begin;
	for (; i + 16 <= end; i += 16) {
		const Lanes first = _mm256_loadu_si256(reinterpret_cast<const Lanes*>(background + i));
		const Lanes second = _mm256_loadu_si256(reinterpret_cast<const Lanes*>(background + i + 8));
		_mm256_storeu_si256(reinterpret_cast<Lanes*>(colours + i), first);
		_mm256_storeu_si256(reinterpret_cast<Lanes*>(colours + i + 8), second);
		_mm256_storeu_si256(reinterpret_cast<Lanes*>(depths + i), far);
		_mm256_storeu_si256(reinterpret_cast<Lanes*>(depths + i + 8), far);
	}
	clearOneByOne(colours, depths, background, i, end);
}
#endif

} // namespace

void raster::clearRows(velmor& engine, RowRange rows)
{
	const size_t begin = size_t(rows.first) * size_t(engine.width);
	const size_t end = size_t(rows.end) * size_t(engine.width);
#if VELMOR_SIMD
	if (simd::enabled()) {
		clearEightAtATime(engine.doubleBuffer, engine.zBuffer, engine.backgroundBuffer, begin, end);
		return;
	}
#endif
	clearOneByOne(engine.doubleBuffer, engine.zBuffer, engine.backgroundBuffer, begin, end);
}
