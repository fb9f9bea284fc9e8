// The render modes as a render band draws them.
#pragma once

#include "d_raster.h"
#include "velmor.h"

namespace raster {

// Rows drawn by one thread, with row arrays of its own.
struct Band {
	RowArrays rows;
	RowRange range;
};

// Draws the part of one triangle in render mode mode that lies on the band's
// rows, exactly as the mode's set-up routine draws those rows.
void drawInBand(velmor& engine, const Band& band, int32 mode, int32 object, velmor_triangle* triangle);

} // namespace raster
