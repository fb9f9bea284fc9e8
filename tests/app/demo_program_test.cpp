// The program as a user starts it. Only its standard output and its exit
// status count here, so it runs as a child process, all on its own.
#include <sys/wait.h>

#include "demo_harness.h"

namespace demo_test {
namespace {

TEST(DemoProgram, PrintsTheFrameRateAndNothingElse)
{
	const std::string command = std::string("'") + VELMOR_DEMO_PROGRAM + "' --headless --frames 3";
	FILE* pipe = popen(command.c_str(), "r");
	ASSERT_NE(pipe, nullptr);
	std::string output;
	char buffer[256];
	for (size_t got; (got = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
		output.append(buffer, got);
	const int status = pclose(pipe);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
	const std::vector<std::string> lines = lines_of(output);
	ASSERT_EQ(lines.size(), 1u) << output;
	EXPECT_EQ(output, lines[0] + "\n");
	EXPECT_GT(rate_of(lines[0]), 0) << lines[0];
}

} // namespace
} // namespace demo_test
