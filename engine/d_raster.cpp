// The switch of the span rules (d_raster.h).
#include "d_raster.h"

std::atomic<bool> raster::spanRulesOn{true};
