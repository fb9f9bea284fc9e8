// The demo in a folder without its pictures: this test program is built
// into one, and the demo looks for the pictures beside the program.
#include "demo_harness.h"

namespace demo_test {
namespace {

const std::vector<std::string> kThreeErrors(3, "Error when opening input");

class DemoWithoutPictures : public DemoRun {
public:
	DemoWithoutPictures() : DemoRun(nullptr) {}
};

TEST_F(DemoWithoutPictures, SaysSoThreeTimesBeforeTheFirstFrameAndDrawsOn)
{
	start();
	waitForDrawing();
	EXPECT_EQ(lines_of(output()), kThreeErrors);
	ASSERT_GT(newFrameIn(5).number, 0);
	close();
	ASSERT_TRUE(runEnded());
	std::vector<std::string> lines = lines_of(output());
	ASSERT_EQ(lines.size(), 4u);
	EXPECT_GT(rate_of(lines.back()), 0) << lines.back();
	lines.pop_back();
	EXPECT_EQ(lines, kThreeErrors);
}

} // namespace
} // namespace demo_test
