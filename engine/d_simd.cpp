/*
 * Tests for AVX2 once, during static initialisation; the vector span switch starts on.
 */
#include "d_simd.h"

#if VELMOR_SIMD

namespace {

bool detectAvx2()
{
	__builtin_cpu_init();
	return __builtin_cpu_supports("avx2");
}

} // namespace

const bool raster::simd::processorHasAvx2 = detectAvx2();
std::atomic<bool> raster::simd::vectorSpansOn{true};

#endif
