// What the engine keeps between and within frames beyond the fields of
// velmor.h: the room behind the scene's arrays, the colour ramps of the
// frame being painted, ColorMap as built, the frame's triangle list and the
// render bands.
#pragma once

#include <memory>
#include <vector>

#include "l_lookup.h"
#include "s_arrays.h"
#include "velmor.h"

namespace raster {

class FrameList;
class RenderBands;
struct ObjectRun;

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

// ColorMap as init_ColorMap built it last, and whether the table still
// holds it this frame. The textured modes' eight-pixel loop then shades by
// the rule that built it (lookup::ColourRule) instead of reading it; but a
// caller may write ColorMap by hand, and what it writes must show, so the
// whole table is compared with the copy once per frame, when a textured
// mode first asks. Outside a frame, and when the table differs, the rule
// is not given and the table is read.
class BuiltColorMap {
public:
	void record(const int32* table, int32 band);
	void startFrame() { state = State::unchecked; }
	void endFrame() { state = State::outsideFrame; }
	// The rule that gives every entry of engine's ColorMap, or null. Only
	// the thread that paints the frame may ask first; once it has, the
	// threads it then sets to work may ask too.
	const lookup::ColourRule* ruleOf(const velmor& engine);

private:
	enum class State { outsideFrame, unchecked, holds, differs };
	std::unique_ptr<int32[]> copy;
	lookup::ColourRule rule{};
	State state = State::outsideFrame;
};

struct FrameCache {
	ArrayRoom arrays;                     // the room behind the scene's arrays (s_arrays.h)
	ColourRamps ramps;                    // filled while paintObjects runs, else empty
	BuiltColorMap builtColorMap;
	std::unique_ptr<FrameList> list;      // the triangles of a frame drawn by bands
	std::vector<ObjectRun> nodeRuns;      // the nodes of a frame drawn by bands, as its threads share them
	std::vector<ObjectRun> triangleRuns;  // its triangles in drawing order, likewise
	std::unique_ptr<RenderBands> bands;   // null when frames are drawn on the calling thread
	// The stamp of the frame drawn now, which its projection writes into
	// the nodes it lights (velmor_node::litFrame); 0 outside a frame. Each
	// frame takes the next stamp but 0, so a node's stamp could match a
	// later frame's only after 2^32 frames.
	uint32 litFrame = 0;
	uint32 lastLitFrame = 0;

	FrameCache();
	~FrameCache();

	// What a frame knows from its start to its end.
	void startFrame(const velmor& engine);
	void endFrame();
	// A frame starts, with a stamp of its own.
	void stampFrame()
	{
		litFrame = ++lastLitFrame == 0 ? ++lastLitFrame : lastLitFrame;
	}

	static FrameCache& of(velmor& engine) { return *engine.cache; }
	static const FrameCache& of(const velmor& engine) { return *engine.cache; }
};

} // namespace raster
