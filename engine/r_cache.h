// What the engine keeps between and within frames beyond the fields of
// velmor.h: the colour ramps of the frame being painted and the render bands.
#pragma once

#include <memory>

#include "velmor.h"

namespace raster {

class FrameList;
class RenderBands;

// Each object colour shaded at every intensity 0 ... 255, as getColor gives
// it, so that a pixel of one colour reads one ramp entry instead of three
// ColorMap entries. Built when a frame starts to paint, for the first
// kCount distinct colours of the objects; ColorMap does not change while a
// frame is painted.
class ColourRamps {
public:
	void build(const velmor& engine);
	void clear() { count = 0; }
	// The ramp of colour, or null when it has none.
	const int32* find(int32 colour) const
	{
		for (int32 r = 0; r < count; r++)
			if (colours[r] == colour)
				return ramps[r];
		return nullptr;
	}

private:
	static constexpr int32 kCount = 8;
	int32 colours[kCount] = {};
	int32 count = 0;
	int32 ramps[kCount][256] = {};
};

struct FrameCache {
	ColourRamps ramps;                    // filled while paintObjects runs, else empty
	std::unique_ptr<FrameList> list;      // the triangles of a frame drawn by bands
	std::unique_ptr<RenderBands> bands;   // null when frames are drawn on the calling thread
	// The rows of a band when renderScene draws on the calling thread; 0
	// lets the image's width choose (oneThreadBandRows). For tests.
	int32 oneThreadBandRows = 0;

	FrameCache();
	~FrameCache();

	static FrameCache& of(velmor& engine) { return *engine.cache; }
	static const FrameCache& of(const velmor& engine) { return *engine.cache; }
};

} // namespace raster
