// The edges drawn over the filled modes (--edges, E in the window), by the
// program without a window: the picture without them but for the edge
// pixels, which are mode 1's lines in the edge colour, whole where their
// faces show and hidden behind what covers them; and the picture as kept
// beside this test. A run with VELMOR_VIEW_WRITE_REFERENCES set to a folder
// writes the pictures there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <Bitmap.h>

#include "ImageLoader.h"
#include "ViewerScene.h"
#include "model_files.h"
#include "viewer_harness.h"

namespace {

constexpr uint32 kEdge = uint32(viewer::kEdgeColour) & 0xFFFFFF;
constexpr uint32 kBackground = 0;

struct EdgeCase {
	const char* name;
	model_files::TestModel model;
	int mode;
	// The share of mode 1's pixels that the edges cover at least, and at
	// most: all of a convex model's front faces show.
	double leastShown;
	double mostShown;
};

void PrintTo(const EdgeCase& c, std::ostream* os)
{
	*os << c.name;
}

// The picture's pixels as 0x00RRGGBB, row after row; empty when it cannot
// be read.
std::vector<uint32> pixelsOf(const std::string& picture)
{
	const std::unique_ptr<BBitmap> bitmap(load_bitmap(picture.c_str()));
	if (bitmap == nullptr)
		return {};
	const auto count = size_t(bitmap->Bounds().Width() + 1) * size_t(bitmap->Bounds().Height() + 1);
	const auto* bits = static_cast<const uint32*>(bitmap->Bits());
	std::vector<uint32> pixels(bits, bits + count);
	for (uint32& pixel : pixels)
		pixel &= 0xFFFFFF;
	return pixels;
}

// The last frame of a run without a window, in the mode, with the options.
std::vector<uint32> drawn(const std::string& model, int mode, const std::vector<std::string>& options,
	const std::string& picture)
{
	std::vector<std::string> arguments = {"--headless", "--size", "96x96", "--mode", std::to_string(mode),
		"--screenshot", picture};
	arguments.insert(arguments.end(), options.begin(), options.end());
	arguments.push_back(model);
	const viewer_test::Run run = viewer_test::run_viewer(arguments, std::filesystem::path(picture).parent_path());
	EXPECT_EQ(run.exitStatus, 0) << (run.errorLines.empty() ? "" : run.errorLines[0]);
	return pixelsOf(picture);
}

const EdgeCase kEdgeCases[] = {
	{"CubeFlat", model_files::cube(), 2, 0.97, 1.0},
	// The ring's far side hides much of its inner wall.
	{"RingPhong", model_files::ring(), 4, 0.7, 0.95},
	{"RingEnvironmentMapped", model_files::ring(), 5, 0.7, 0.95},
	{"SquareTextured", model_files::textured_square(), 7, 0.97, 1.0},
};

class Edges : public testing::TestWithParam<EdgeCase> {};

TEST_P(Edges, AreModeOnesVisibleLinesOverTheFilledPicture)
{
	const std::string folder = viewer_test::fresh_folder(std::string("edges-") + GetParam().name);
	const std::string model = model_files::write_model(GetParam().model, model_files::Format::obj, folder);
	const std::vector<uint32> filled = drawn(model, GetParam().mode, {}, folder + "/filled.png");
	const std::vector<uint32> edged = drawn(model, GetParam().mode, {"--edges"}, folder + "/edged.png");
	const std::vector<uint32> lines = drawn(model, 1, {}, folder + "/lines.png");
	ASSERT_EQ(edged.size(), filled.size());
	ASSERT_EQ(lines.size(), filled.size());
	ASSERT_FALSE(filled.empty());

	size_t linePixels = 0, edgePixels = 0, strays = 0;
	for (size_t p = 0; p < filled.size(); p++) {
		const bool onALine = lines[p] != kBackground;
		linePixels += onALine ? 1 : 0;
		if (edged[p] == filled[p])
			continue;
		edgePixels++;
		if (edged[p] != kEdge || !onALine)
			strays++;
	}
	EXPECT_EQ(strays, 0u) << "pixels changed that are no edge pixels of mode 1: " << folder;
	EXPECT_GE(double(edgePixels), GetParam().leastShown * double(linePixels)) << "edges missing: " << folder;
	EXPECT_LE(double(edgePixels), GetParam().mostShown * double(linePixels)) << "hidden edges shown: " << folder;

	const std::string name = std::string("edges-") + GetParam().name + ".png";
	if (const char* target = std::getenv("VELMOR_VIEW_WRITE_REFERENCES"))
		std::filesystem::copy_file(folder + "/edged.png", std::string(target) + "/" + name,
			std::filesystem::copy_options::overwrite_existing);
	const std::vector<uint32> reference = pixelsOf(std::string(VELMOR_VIEWER_REFERENCE_DIR) + "/" + name);
	ASSERT_FALSE(reference.empty()) << "no reference picture " << name;
	EXPECT_TRUE(edged == reference) << "not the picture kept as " << name << ": " << folder;
}

INSTANTIATE_TEST_SUITE_P(OverFilledModes, Edges, testing::ValuesIn(kEdgeCases),
	[](const testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

// Mode 1 is all edges already; without --edges the filled modes' pictures
// are the ones the reference strips hold.
TEST(Edges, LeaveTheWireframeAsItIs)
{
	const std::string folder = viewer_test::fresh_folder("edges-wireframe");
	const std::string model = model_files::write_model(model_files::ring(), model_files::Format::obj, folder);
	EXPECT_EQ(drawn(model, 1, {"--edges"}, folder + "/edged.png"), drawn(model, 1, {}, folder + "/lines.png"));
}

} // namespace
