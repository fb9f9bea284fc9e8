// Keys and clicks, as the user gives them to the demo's window. The demo runs
// in this process; what a key did shows in the frames drawn after it.
#include <InterfaceDefs.h>

#include "demo_harness.h"

namespace demo_test {
namespace {

void pressFunctionKey(int32 key)
{
	ASSERT_EQ(HeadlessScreen::PressFunctionKey(key), B_OK);
	ASSERT_EQ(HeadlessScreen::WaitUntilIdle(kPatience), B_OK);
}

TEST_F(DemoRun, FunctionKeysChooseObjectTwosModeFromTheFirstClickOn)
{
	start();
	ASSERT_GT(newFrameIn(5).number, 0);
	for (int32 key = B_F1_KEY; key <= B_F8_KEY; key++)
		pressFunctionKey(key);
	ASSERT_GT(newFrameIn(5).number, 0) << "the keys came before any click";
	clickIntoWindow();
	for (int32 key = B_F1_KEY; key <= B_F8_KEY; key++) {
		SCOPED_TRACE(testing::Message() << "F" << key - B_F1_KEY + 1);
		pressFunctionKey(key);
		ASSERT_GT(newFrameIn(key - 1).number, 0);
	}
	pressFunctionKey(B_F5_KEY);
	EXPECT_GT(newFrameIn(5).number, 0);
}

struct Key {
	int32 code;
	const char* bytes;
};

const Key kIgnoredKeys[] = {
	{B_F9_KEY, "\x10"},
	{B_F12_KEY, "\x10"},
	{0x01, "\x1b"},     // Escape
	{0x3c, "a"},
	{0x12, "1"},
	{B_F2_KEY, "x"},    // a character, whatever its key's code
};

TEST_F(DemoRun, OtherKeysLeaveTheModeAsItIs)
{
	start();
	ASSERT_GT(newFrameIn(5).number, 0);
	clickIntoWindow();
	pressFunctionKey(B_F1_KEY);
	ASSERT_GT(newFrameIn(1).number, 0);
	for (const Key& key : kIgnoredKeys)
		ASSERT_EQ(HeadlessScreen::PressKey(key.code, key.bytes), B_OK);
	ASSERT_EQ(HeadlessScreen::WaitUntilIdle(kPatience), B_OK);
	EXPECT_GT(newFrameIn(1).number, 0);
}

} // namespace
} // namespace demo_test
