// The start of a frame: background and far depth, a range of rows at a time.
#include "d_modes.h"
#include "velmor.h"

// One pass over both buffers.
void raster::clearRows(velmor& engine, RowRange rows)
{
	const size_t begin = size_t(rows.first) * size_t(engine.width);
	const size_t end = size_t(rows.end) * size_t(engine.width);
	for (size_t i = begin; i < end; i++) {
		engine.doubleBuffer[i] = engine.backgroundBuffer[i];
		engine.zBuffer[i] = velmor::kFarDepth;
	}
}
