// The demo scene in every mode of object 2, frame after frame, pinned by a
// hash of its images and depth buffers. The hashes were taken from the
// renderer while it reproduced the reference frames to the bit.
#include <gtest/gtest.h>

#include <cstdio>

#include "demo_frames.h"
#include "render_threads.h"

namespace {

struct PinnedRun {
	DemoRun run;
	uint64 expected;
};

constexpr int32 kFrames = 40;

// Static lighting at the demo's size and at a wider one, a texture of odd
// size, and the lights themselves.
const PinnedRun kPinnedRuns[] = {
	{{200, 200, 1, 128, 128, false, kFrames}, 0x6580d032e5be56e1ull},
	{{200, 200, 2, 128, 128, false, kFrames}, 0x2d3cc917f7c6150dull},
	{{200, 200, 3, 128, 128, false, kFrames}, 0xde68d7fc9439da86ull},
	{{200, 200, 4, 128, 128, false, kFrames}, 0x281026e672fbea24ull},
	{{200, 200, 5, 128, 128, false, kFrames}, 0xcf16bc4689068709ull},
	{{200, 200, 6, 128, 128, false, kFrames}, 0xc0af770a92bb6b53ull},
	{{200, 200, 7, 128, 128, false, kFrames}, 0xe47b7c7ea0ab125full},
	{{200, 200, 8, 128, 128, false, kFrames}, 0x5e9aa3cb220d1124ull},
	{{640, 360, 1, 97, 61, false, kFrames}, 0xe3cb7956f52c17baull},
	{{640, 360, 2, 97, 61, false, kFrames}, 0x3ee75db1da006929ull},
	{{640, 360, 3, 97, 61, false, kFrames}, 0x17fbc337a07e9123ull},
	{{640, 360, 4, 97, 61, false, kFrames}, 0x445e2e40dedc7171ull},
	{{640, 360, 5, 97, 61, false, kFrames}, 0x2b8db6b4dc071fc7ull},
	{{640, 360, 6, 97, 61, false, kFrames}, 0xb83007047169f592ull},
	{{640, 360, 7, 97, 61, false, kFrames}, 0xac6032d7aeb8f30dull},
	{{640, 360, 8, 97, 61, false, kFrames}, 0xefd0609528afe9ddull},
	{{200, 200, 3, 128, 128, true, kFrames}, 0x5bd836f8a0366bb6ull},
	{{200, 200, 5, 128, 128, true, kFrames}, 0x90daa2bb0131631dull},
	{{200, 200, 6, 97, 61, true, kFrames}, 0xfae27625b65b8fd5ull},
	{{200, 200, 8, 97, 61, true, kFrames}, 0xb2187572e8c8d8c2ull},
};

class PinnedFrames : public testing::TestWithParam<PinnedRun> {};

TEST_P(PinnedFrames, MatchTheirHash)
{
	const PinnedRun& pinned = GetParam();
	const uint64 hash = hashDemoRun(pinned.run);
	EXPECT_EQ(hash, pinned.expected) << "0x" << std::hex << hash;
}

TEST_P(PinnedFrames, MatchTheirHashInRenderBands)
{
	const PinnedRun& pinned = GetParam();
	const uint64 hash = hashDemoRun(pinned.run, [](velmor& engine) { drawOnThreads(engine, 4); });
	EXPECT_EQ(hash, pinned.expected) << "0x" << std::hex << hash;
}

std::string runName(const testing::TestParamInfo<PinnedRun>& info)
{
	const DemoRun& run = info.param.run;
	char name[64];
	std::snprintf(name, sizeof name, "%dx%d_mode%d_%s", run.width, run.height, run.mode,
		run.liveLighting ? "live" : "static");
	return name;
}

INSTANTIATE_TEST_SUITE_P(DemoScene, PinnedFrames, testing::ValuesIn(kPinnedRuns), runName);

} // namespace
