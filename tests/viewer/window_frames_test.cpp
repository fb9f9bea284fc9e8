// What the viewer's window draws from: a frame at the window's size after a
// resize, and the files loading while the window shows the one before, or
// the background, with the titles that say so.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "ViewerRun.h"
#include "model_files.h"
#include "viewer_harness.h"

namespace {

constexpr int32 kBackground = 0x336699;

viewer::ViewerOptions optionsFor(const std::vector<std::string>& models, int32 width, int32 height)
{
	viewer::ViewerOptions options;
	options.model = models.front();
	options.models = models;
	options.width = width;
	options.height = height;
	options.background = kBackground;
	return options;
}

std::vector<int32> firstFrame(viewer::ModelFrames& source)
{
	velmor& renderer = source.begin();
	source.turn(renderer);
	renderer.renderScene();
	return {renderer.doubleBuffer, renderer.doubleBuffer + size_t(renderer.width) * size_t(renderer.height)};
}

struct ResizeCase {
	const char* name;
	int32 width, height;  // from 160 x 160
};

void PrintTo(const ResizeCase& c, std::ostream* out)
{
	*out << c.name;
}

class Resized : public testing::TestWithParam<ResizeCase> {};

// The frame after a resize is the one a renderer made that size draws, the
// background kept.
TEST_P(Resized, DrawsAsARendererMadeThatSize)
{
	const std::string folder = viewer_test::fresh_folder(std::string("resized-") + GetParam().name);
	const std::vector<std::string> models = {
		model_files::write_model(model_files::figure(), model_files::Format::obj, folder)};
	const viewer::ViewerOptions small = optionsFor(models, 160, 160);
	const viewer::ViewerOptions sized = optionsFor(models, GetParam().width, GetParam().height);
	std::unique_ptr<velmor> resizedRenderer = viewer::prepare(small);
	std::unique_ptr<velmor> madeRenderer = viewer::prepare(sized);
	ASSERT_NE(resizedRenderer, nullptr);
	ASSERT_NE(madeRenderer, nullptr);
	viewer::ModelFrames resizedSource(std::move(resizedRenderer), small);
	viewer::ModelFrames madeSource(std::move(madeRenderer), sized);
	resizedSource.resize(resizedSource.begin(), GetParam().width, GetParam().height);
	const std::vector<int32> frame = firstFrame(resizedSource);
	EXPECT_TRUE(frame == firstFrame(madeSource));
	EXPECT_EQ(uint32(frame.front()) & 0xFFFFFF, uint32(kBackground));
}

INSTANTIATE_TEST_SUITE_P(Table, Resized,
	testing::Values(ResizeCase{"Wider", 280, 140}, ResizeCase{"Taller", 90, 300}, ResizeCase{"Larger", 400, 400},
		ResizeCase{"OnePixel", 1, 1}),
	[](const testing::TestParamInfo<ResizeCase>& info) { return std::string(info.param.name); });

// Asks the source for its renderer until the load ends; the titles it gave
// meanwhile, in order.
std::vector<std::string> titlesUntilLoaded(viewer::ModelFrames& source)
{
	std::vector<std::string> titles;
	velmor& begun = source.begin();
	for (int tries = 0; tries < 3000; tries++) {
		source.current(begun);
		if (const std::optional<std::string> title = source.newTitle())
			titles.push_back(*title);
		const bool shown = !titles.empty() && titles.back().rfind("loading ", 0) != 0;
		if (shown || source.progress() == Progress::failed)
			break;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return titles;
}

struct LoadCase {
	const char* name;
	std::vector<std::string> files;  // written by the test; "empty" an empty file
	int32 steps;                     // Page Down presses after the first file is read; 0: none
	Progress progress;       // at the end
	std::vector<std::string> titles; // given once the first file is read
};

void PrintTo(const LoadCase& c, std::ostream* out)
{
	*out << c.name;
}

class Loads : public testing::TestWithParam<LoadCase> {};

TEST_P(Loads, ShowWhatWasReadAndSaySo)
{
	const std::string folder = viewer_test::fresh_folder(std::string("loads-") + GetParam().name);
	std::vector<std::string> models;
	for (const std::string& name : GetParam().files) {
		if (name == "empty") {
			viewer_test::write_file(folder + "/empty.obj", "");
			models.push_back(folder + "/empty.obj");
		} else {
			models.push_back(model_files::write_model(
				name == "cube" ? model_files::cube() : model_files::figure(), model_files::Format::obj, folder));
		}
	}
	const viewer::ViewerOptions options = optionsFor(models, 64, 48);
	viewer::ModelFrames source(std::make_unique<viewer::FileLoad>(options, 0), options);
	EXPECT_EQ(source.progress(), Progress::loading);
	const std::vector<int32> standIn = firstFrame(source);
	EXPECT_TRUE(std::all_of(standIn.begin(), standIn.end(),
		[](int32 pixel) { return (uint32(pixel) & 0xFFFFFF) == uint32(kBackground); }))
		<< "the stand-in is not the background alone";
	std::vector<std::string> titles = titlesUntilLoaded(source);
	if (GetParam().steps != 0) {
		source.input.stepThroughFiles(GetParam().steps);
		const std::vector<std::string> stepped = titlesUntilLoaded(source);
		titles.insert(titles.end(), stepped.begin(), stepped.end());
	}
	EXPECT_EQ(source.progress(), GetParam().progress);
	EXPECT_EQ(titles, GetParam().titles);
}

INSTANTIATE_TEST_SUITE_P(Table, Loads,
	testing::Values(LoadCase{"TheFirstFile", {"figure"}, 0, Progress::ready, {"figure.obj - velmor-view"}},
		LoadCase{"AFirstFileThatCannotBeRead", {"empty"}, 0, Progress::failed, {}},
		LoadCase{"TheNextFile", {"figure", "cube"}, 1, Progress::ready,
			{"figure.obj - velmor-view", "loading cube.obj - velmor-view", "cube.obj - velmor-view"}},
		// The one shown stays, and its name with it.
		LoadCase{"ANextFileThatCannotBeRead", {"figure", "empty"}, -1, Progress::ready,
			{"figure.obj - velmor-view", "loading empty.obj - velmor-view", "figure.obj - velmor-view"}}),
	[](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

} // namespace
