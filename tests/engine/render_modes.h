// The render modes' numbers, read from the engine's table, so that a test
// over every mode covers a mode added to it.
#pragma once

#include <vector>

#include "d_modes.h"

inline std::vector<int32> allModes()
{
	std::vector<int32> numbers;
	for (const raster::RenderMode& mode : raster::renderModes())
		numbers.push_back(mode.number);
	return numbers;
}

// The modes that fill triangles: those with a scanline routine.
inline std::vector<int32> filledModes()
{
	std::vector<int32> numbers;
	for (const raster::RenderMode& mode : raster::renderModes())
		if (mode.drawRow != nullptr)
			numbers.push_back(mode.number);
	return numbers;
}
