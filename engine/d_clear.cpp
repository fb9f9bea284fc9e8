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
// Thirty-two pixels a step, the rest one by one: four registers a buffer
// between two tests of the loop.
__attribute__((target("avx2"))) void clearEightAtATime(int32* colours, int32* depths, const int32* background,
	size_t begin, size_t end)
{
	using raster::simd::Lanes;
	constexpr size_t kStep = 32;
	const Lanes far = _mm256_set1_epi32(velmor::kFarDepth);
	size_t i = begin;
	for (; i + kStep <= end; i += kStep)
		for (size_t lane = 0; lane < kStep; lane += 8) {
			_mm256_storeu_si256(reinterpret_cast<Lanes*>(colours + i + lane),
				_mm256_loadu_si256(reinterpret_cast<const Lanes*>(background + i + lane)));
			_mm256_storeu_si256(reinterpret_cast<Lanes*>(depths + i + lane), far);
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
