// Key and mouse messages into the demo's input view (input_program.h tells
// how the bytes become messages). The view sits in a window on the headless
// screen and takes the messages on the window's thread, as in the demo;
// after each one, object 2 of the demo scene must be in the mode that the
// function keys received so far chose, and object 1 untouched.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <AppDefs.h>
#include <HeadlessScreen.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <ScreenSettings.h>
#include <Window.h>

#include "DemoScene.h"
#include "SpecialView.h"
#include "byte_reader.h"
#include "input_program.h"

namespace {

using namespace fuzz;

constexpr int32 kSide = 200;
constexpr int32 kFirstMode = 4;
constexpr int32 kSecondMode = 5;
constexpr bigtime_t kHandlingTimeout = 10000000;
// The kits' own '_QIT', which ends a looper's loop without asking.
constexpr uint32 kEndLoop = 0x5F514954;

[[noreturn]] void fail(const char* what)
{
	std::fprintf(stderr, "fuzz_input_view: %s\n", what);
	std::abort();
}

// One window per view state, made once: a view cannot be given back its
// first state, and a window cannot drop its view.
struct Stage {
	velmor* renderer;
	BWindow* windows[kViewStates];
	BSpecialView* views[kViewStates];
};

velmor* make_scene()
{
	velmor* renderer = new velmor(64, 48);
	demo_scene::build(renderer, {});
	return renderer;
}

Stage make_stage()
{
	set_screen_choice(screen_choice::headless);
	Stage stage{make_scene(), {}, {}};
	for (int32 state = 0; state < kViewStates; state++) {
		const std::string title = "input view " + std::to_string(state);
		BWindow* window = new BWindow(BRect(0, 0, kSide - 1, kSide - 1), title.c_str(), B_TITLED_WINDOW,
			B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
		auto* view = new BSpecialView(window->Bounds(), "back", B_FOLLOW_NONE, B_WILL_DRAW);
		window->AddChild(view);
		if (state != kNoRenderer)
			view->setVelmor(stage.renderer);
		if (state == kSceneReady)
			view->setSceneReady();
		window->Show();
		stage.windows[state] = window;
		stage.views[state] = view;
	}
	return stage;
}

// What the view is expected to have done so far.
struct Expectation {
	bool focused = false;
	int32 mode = kSecondMode;
};

class MessageProgram {
public:
	MessageProgram(ByteReader& input, ViewState state) : input(input), state(state) {}

	// The next message, and what it should change.
	BMessage next(Expectation& expected);

private:
	BMessage keyDown(Expectation& expected);
	BMessage mouseDown(Expectation& expected);
	BMessage other();

	ByteReader& input;
	ViewState state;
};

BMessage MessageProgram::next(Expectation& expected)
{
	switch (input.byte() % kMessageKinds) {
		case kKeyDown: return keyDown(expected);
		case kMouseDown: return mouseDown(expected);
		default: return other();
	}
}

BMessage MessageProgram::keyDown(Expectation& expected)
{
	BMessage message(B_KEY_DOWN);
	const uint8 fields = input.byte();
	if (fields & kKeyBytes) {
		char bytes[kMaxKeyBytes + 1] = {};
		const int32 length = input.byte() % (kMaxKeyBytes + 1);
		for (int32 i = 0; i < length; i++)
			bytes[i] = char(input.byte());
		message.AddString("bytes", bytes);
	}
	if (fields & kKeyCode)
		message.AddInt32("key", input.smallOrAny(kKeyCodes));
	if (fields & kKeyCodeAsString)
		message.AddString("key", std::to_string(input.smallOrAny(kKeyCodes)).c_str());
	if (fields & kSecondKeyCode)
		message.AddInt32("key", input.i32());

	// Keys reach the focus view only; F1 to F8 then choose modes 1 to 8.
	const char* bytes = nullptr;
	int32 key = 0;
	const bool functionKey = message.FindString("bytes", &bytes) == B_OK && bytes[0] == B_FUNCTION_KEY;
	if (expected.focused && functionKey && message.FindInt32("key", &key) == B_OK && state == kSceneReady
		&& key >= B_F1_KEY && key <= B_F8_KEY)
		expected.mode = key - 1;
	return message;
}

BMessage MessageProgram::mouseDown(Expectation& expected)
{
	BMessage message(B_MOUSE_DOWN);
	const uint8 fields = input.byte();
	const float x = input.number();
	const float y = input.number();
	if (fields & kWherePoint)
		message.AddPoint("where", BPoint(x, y));
	if (fields & kWhereAsInt32)
		message.AddInt32("where", int32(fields));

	// A press inside the view focuses it.
	BPoint where;
	if (message.FindPoint("where", &where) == B_OK && where.x >= 0 && where.x <= kSide - 1 && where.y >= 0
		&& where.y <= kSide - 1)
		expected.focused = true;
	return message;
}

BMessage MessageProgram::other()
{
	const uint32 what = input.u32();
	return BMessage(what == B_QUIT_REQUESTED || what == kEndLoop ? 0 : what);
}

void check(const velmor& renderer, const Expectation& expected)
{
	if (renderer.objects[1]->loadMode() != kFirstMode)
		fail("object 1 changed its mode");
	if (renderer.objects[2]->loadMode() != expected.mode) {
		std::fprintf(stderr, "object 2 is in mode %d, expected %d\n", renderer.objects[2]->loadMode(),
			expected.mode);
		fail("object 2 is in the wrong mode");
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8* data, size_t size)
{
	static const Stage stage = make_stage();
	ByteReader input(data, size);
	const auto state = ViewState(input.byte() % kViewStates);
	BWindow* window = stage.windows[state];
	stage.views[state]->MakeFocus(false);
	demo_scene::set_object2_mode(stage.renderer, kSecondMode);

	MessageProgram program(input, state);
	Expectation expected;
	for (int32 count = 0; count < kMaxMessages && !input.empty(); count++) {
		BMessage message = program.next(expected);
		if (window->PostMessage(&message) != B_OK)
			fail("the window refused a message");
		if (HeadlessScreen::WaitUntilIdle(kHandlingTimeout) != B_OK)
			fail("the window did not handle a message in time");
		check(*stage.renderer, expected);
	}
	stage.renderer->renderScene();
	return 0;
}
