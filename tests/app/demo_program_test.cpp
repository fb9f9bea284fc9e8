// The program as a user starts it. Only its standard output, its exit status
// and the files it writes count here, so it runs as a child process, all on
// its own.
#include <sys/wait.h>

#include <filesystem>

#include "d_modes.h"
#include "demo_harness.h"

namespace raster {

void PrintTo(const RenderMode& mode, std::ostream* out)
{
	*out << "mode " << mode.number << " (" << mode.name << ")";
}

} // namespace raster

namespace demo_test {
namespace {

struct ProgramRun {
	int status;
	std::string output;
};

// The demo with these arguments; its standard error goes where ours goes.
ProgramRun run_program(const std::string& arguments)
{
	const std::string command = std::string("'") + VELMOR_DEMO_PROGRAM + "' " + arguments;
	FILE* pipe = popen(command.c_str(), "r");
	if (pipe == nullptr)
		return {-1, ""};
	std::string output;
	char buffer[256];
	for (size_t got; (got = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
		output.append(buffer, got);
	return {pclose(pipe), output};
}

bool exited_with(int status, int code)
{
	return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

TEST(DemoProgram, PrintsTheFrameRateAndNothingElse)
{
	const ProgramRun run = run_program("--headless --frames 3");
	EXPECT_TRUE(exited_with(run.status, 0)) << "status " << run.status;
	const std::vector<std::string> lines = lines_of(run.output);
	ASSERT_EQ(lines.size(), 1u) << run.output;
	EXPECT_EQ(run.output, lines[0] + "\n");
	EXPECT_GT(rate_of(lines[0]), 0) << lines[0];
}

class DemoStartingMode : public testing::TestWithParam<raster::RenderMode> {};

// The first frame with --mode M is the scene's first frame in mode M, the
// reference picture that velmor-snapshot writes.
TEST_P(DemoStartingMode, FirstFrameIsTheReferencePicture)
{
	const raster::RenderMode& mode = GetParam();
	const std::filesystem::path shot = std::filesystem::temp_directory_path()
		/ ("velmor-mode-" + std::to_string(getpid()) + ".png");
	const ProgramRun run = run_program("--headless --frames 1 --mode " + std::to_string(mode.number)
		+ " --screenshot '" + shot.string() + "' 2>/dev/null");
	ASSERT_TRUE(exited_with(run.status, 0)) << "status " << run.status;
	const std::unique_ptr<BBitmap> ours(load_bitmap(shot.c_str()));
	std::filesystem::remove(shot);
	const std::string reference = std::string(VELMOR_REFERENCE_DIR) + "/mode" + std::to_string(mode.number) + "-"
		+ mode.name + ".png";
	const std::unique_ptr<BBitmap> expected(load_bitmap(reference.c_str()));
	ASSERT_NE(ours, nullptr);
	ASSERT_NE(expected, nullptr);
	ASSERT_EQ(ours->BitsLength(), expected->BitsLength());
	EXPECT_EQ(std::memcmp(ours->Bits(), expected->Bits(), size_t(ours->BitsLength())), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryMode, DemoStartingMode,
	testing::ValuesIn(raster::renderModes().begin(), raster::renderModes().end()),
	[](const testing::TestParamInfo<raster::RenderMode>& info) { return "Mode" + std::to_string(info.param.number); });

TEST(DemoProgram, RefusesAModeOutsideOneToEight)
{
	for (const char* mode : {"0", "9", "x"})
		EXPECT_TRUE(exited_with(run_program(std::string("--headless --frames 1 --mode ") + mode + " 2>/dev/null").status, 2))
			<< "--mode " << mode;
}

} // namespace
} // namespace demo_test
