#include "ViewerWindow.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <Alert.h>
#include <Application.h>
#include <HeadlessScreen.h>
#include <Message.h>
#include <ScreenSettings.h>
#include <View.h>

#include "ModeKeys.h"
#include "ModelInput.h"
#include "RenderLoop.h"
#include "ViewerRun.h"

namespace viewer {

namespace {

constexpr char kSignature[] = "application/x-pellaq.velmor-view";
// To the application: show the keys.
constexpr uint32 kShowKeys = 0x6B657973;  // 'keys'
constexpr float kWindowLeft = 64;
constexpr float kWindowTop = 64;
// A load that ends within this shows the window only once it is ready.
constexpr auto kQuickLoad = std::chrono::seconds(1);

// Only a window wholly on the screen is drawn.
bool fitsTheInMemoryScreen(const ViewerOptions& options)
{
	return kWindowLeft + float(options.width) <= float(HeadlessScreen::kWidth)
		&& kWindowTop + float(options.height) <= float(HeadlessScreen::kHeight);
}

// Takes the keys, F1 to F8 setting the mode of every object, Page Down and
// Page Up the next and previous file, Space, R and U
// for the turn, the pose and the up axis, E the edges, S writing the frame,
// H showing the keys, Escape and Q
// closing; the mouse's drags and wheel turns; and the files dropped.
class ModelView : public BView {
public:
	ModelView(BRect frame, ModelInput& input) : BView(frame, "model", B_FOLLOW_ALL_SIDES, B_WILL_DRAW), input(input) {}

	void MouseDown(BPoint where) override
	{
		MakeFocus(true);
		input.press(where);
	}

	void MouseMoved(BPoint where, uint32, const BMessage*) override
	{
		// Stays 0 when the message has no buttons field, which move takes as nothing held.
		int32 buttons = 0;
		if (BMessage* message = Window()->CurrentMessage())
			message->FindInt32("buttons", &buttons);
		input.move(where, buttons);
	}

	void MouseUp(BPoint) override { input.release(); }

	void MessageReceived(BMessage* message) override
	{
		float steps = 0;
		if (message->what == B_MOUSE_WHEEL_CHANGED && message->FindFloat("be:wheel_delta_y", &steps) == B_OK)
			input.turnWheel(steps);
		else if (message->what == B_FILES_DROPPED)
			input.dropFiles(droppedPaths(*message));
		else
			BView::MessageReceived(message);
	}

	void KeyDown(const char* bytes, int32) override
	{
		if (const std::optional<int32> mode = mode_of_key(*this, bytes))
			input.chooseMode(*mode);
		else
			pressLetter(bytes[0]);
	}

private:
	static std::vector<std::string> droppedPaths(const BMessage& message)
	{
		std::vector<std::string> paths;
		const char* path = nullptr;
		for (int32 index = 0; message.FindString("path", index, &path) == B_OK; index++)
			paths.emplace_back(path);
		return paths;
	}

	void pressLetter(char key)
	{
		switch (std::tolower(static_cast<unsigned char>(key))) {
			case ' ': input.toggleTurning(); break;
			case 'r': input.resetView(); break;
			case 'u': input.nextUpAxis(); break;
			case 'e': input.toggleEdges(); break;
			case 'h': be_app->PostMessage(kShowKeys); break;
			case 's': input.askForPicture(); break;
			case B_PAGE_DOWN: input.stepThroughFiles(1); break;
			case B_PAGE_UP: input.stepThroughFiles(-1); break;
			case 'q':
			case B_ESCAPE: Window()->PostMessage(B_QUIT_REQUESTED); break;
			default: break;
		}
	}

	ModelInput& input;
};

class ViewerApp : public BApplication {
public:
	ViewerApp(std::unique_ptr<ModelFrames> source, const ViewerOptions& options, std::string title,
		std::atomic<int>& exitStatus)
		: BApplication(kSignature), source(std::move(source)), options(options), exitStatus(exitStatus),
		  title(std::move(title))
	{
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != kShowKeys) {
			BApplication::MessageReceived(message);
			return;
		}
		const std::string keys = key_help();
		(new BAlert("velmor-view: keys", keys.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT))->Go();
	}

	void ReadyToRun() override
	{
		RenderWindowSetUp setUp;
		setUp.title = title.c_str();
		setUp.bounds = BRect(0, 0, float(options.width - 1), float(options.height - 1));
		setUp.place = BPoint(kWindowLeft, kWindowTop);
		setUp.focused = true;
		setUp.rules = run_rules(options);
		setUp.exitStatus = &exitStatus;
		auto* view = new ModelView(setUp.bounds, source->input);
		new RenderWindow(setUp, view, std::move(source));
	}

private:
	std::unique_ptr<ModelFrames> source;  // until the window takes it
	const ViewerOptions& options;
	std::atomic<int>& exitStatus;
	const std::string title;
};

int show(std::unique_ptr<ModelFrames> source, const ViewerOptions& options, const std::string& title)
{
	std::atomic<int> exitStatus = 0;
	auto* app = new ViewerApp(std::move(source), options, title, exitStatus);
	app->Run();
	delete app;
	return exitStatus.load();
}

// On the in-memory screen the window shows the frames asked for, at least
// one, since nobody would close it.
int run_in_memory(const ViewerOptions& options)
{
	std::unique_ptr<velmor> renderer = prepare(options);
	if (renderer == nullptr)
		return 1;
	if (!fitsTheInMemoryScreen(options)) {
		std::fprintf(stderr, "velmor-view: no display, and the in-memory screen is too small: drawing without a window\n");
		return run_headless(*renderer, options);
	}
	ViewerOptions shown = options;
	shown.frames = std::max(shown.frames, 1);
	return show(std::make_unique<ModelFrames>(std::move(renderer), shown), shown, window_title(options.model));
}

} // namespace

int run_window(const ViewerOptions& options)
{
	if (screen_is_headless())
		return run_in_memory(options);
	auto first = std::make_unique<FileLoad>(options, 0);
	if (!first->ended(kQuickLoad))
		return show(std::make_unique<ModelFrames>(std::move(first), options), options, loading_title(options.model));
	std::unique_ptr<velmor> renderer = first->take();
	if (renderer == nullptr)
		return 1;
	return show(std::make_unique<ModelFrames>(std::move(renderer), options), options, window_title(options.model));
}

} // namespace viewer
