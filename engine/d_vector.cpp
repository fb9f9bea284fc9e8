/*
 * Combines an AVX2 test made once at static initialisation with a switch that threads may flip.
 */
#include "d_vector.h"

#include <atomic>

namespace {

bool detectAvx2()
{
	__builtin_cpu_init();
	return __builtin_cpu_supports("avx2");
}

const bool processorHasAvx2 = detectAvx2();
std::atomic<bool> vectorSpansOn{true};

} // namespace

bool raster::vector::enabled()
{
	// Relaxed order suffices because the flag publishes no other data.
	return processorHasAvx2 && vectorSpansOn.load(std::memory_order_relaxed);
}

void raster::vector::useVectorSpans(bool on)
{
	vectorSpansOn.store(on, std::memory_order_relaxed);
}
