// The demo on the headless screen for a long run of frames, drawn without
// pauses, while a driver does what users and other programs do. In rounds:
// clicks, keys and function keys while the demo draws; then those mixed
// with Scroll Lock, moving, covering, minimising and restoring the window,
// switching the screen between 16 and 32 bits and taking direct access
// away; then it restores a state in which the demo must draw and checks
// that frames still arrive. At the end it closes the window while the demo
// draws, while its direct access is stopped, or as a storm left it.
//
// The demo runs in a child process whose standard output is checked: only
// "Error when opening input" lines, then the one frame-rate line, which
// must come within a second of the close; the child must exit cleanly,
// which under the sanitizers also means without a report.
//
//   soak_test [--seconds S] [--seed N]
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <AppDefs.h>
#include <Application.h>
#include <HeadlessScreen.h>
#include <InterfaceDefs.h>
#include <ScreenSettings.h>

#include "Demo.h"
#include "Options.h"

namespace {

constexpr char kTitle[] = "Velmor-port";
constexpr bigtime_t kSecond = 1000000;
// Each round: input alone while the demo draws, then input and changes of
// the screen as well, then a check that frames still come.
constexpr bigtime_t kCalmPhase = kSecond * 6 / 10;
constexpr bigtime_t kStormPhase = kSecond * 6 / 10;
// Generous, for the slowest sanitizer: a demo that draws at all draws far
// sooner.
constexpr bigtime_t kFrameWait = 10 * kSecond;
constexpr bigtime_t kCloseLimit = kSecond;
// How long the child may take beyond the soak itself before it counts as hung.
constexpr auto kHangAfter = std::chrono::seconds(60);

struct Settings {
	double seconds = 15;
	uint32 seed = std::random_device()();
};

bool parse(int argc, char** argv, Settings& settings)
{
	for (int i = 1; i + 1 < argc; i += 2) {
		char* end = nullptr;
		if (std::strcmp(argv[i], "--seconds") == 0)
			settings.seconds = std::strtod(argv[i + 1], &end);
		else if (std::strcmp(argv[i], "--seed") == 0)
			settings.seed = uint32(std::strtoul(argv[i + 1], &end, 10));
		if (end == nullptr || *end != '\0' || settings.seconds <= 0)
			return false;
	}
	return argc % 2 == 1;
}

// ---- The child: the demo and its driver

class Driver {
public:
	Driver(uint32 seed, bigtime_t duration) : random(seed), duration(duration) {}

	// Before the demo starts: one run in four without direct access for
	// windows, so that the demo's window goes full screen.
	void prepareScreen();
	// Drives the demo, then closes its window, first telling closeSignal.
	// False when a check failed.
	bool run(int closeSignal);

private:
	void actFor(bigtime_t phase, bool storm);
	bool leaveForClosing();
	void act(bool storm);
	void click(bool intoWindow);
	void pressKey();
	void moveWindow();
	void toggleCover();
	bool restoreAndSeeFrames();
	int32 uniform(int32 low, int32 high) { return std::uniform_int_distribution<int32>(low, high)(random); }

	std::mt19937 random;
	bigtime_t duration;
	std::vector<int32> covers;
	bool minimized = false;
	bool sixteenBits = false;
	bool windowMode = true;
};

void Driver::prepareScreen()
{
	if (uniform(0, 3) == 0) {
		std::fprintf(stderr, "soak: the window goes full screen\n");
		HeadlessScreen::SetWindowModeSupported(false);
	}
}

bool Driver::run(int closeSignal)
{
	if (HeadlessScreen::WaitForWindow(kTitle, kFrameWait) != B_OK) {
		std::fprintf(stderr, "soak: the demo's window did not appear\n");
		return false;
	}
	bool passed = true;
	const bigtime_t start = system_time();
	while (passed && system_time() - start < duration) {
		actFor(kCalmPhase, false);
		actFor(kStormPhase, true);
		passed = restoreAndSeeFrames();
	}
	passed = leaveForClosing() && passed;
	HeadlessScreen::TakeAlerts();
	if (write(closeSignal, "c", 1) != 1 || HeadlessScreen::RequestClose(kTitle) != B_OK) {
		std::fprintf(stderr, "soak: could not close the window\n");
		be_app->PostMessage(B_QUIT_REQUESTED);
		return false;
	}
	return passed;
}

void Driver::actFor(bigtime_t phase, bool storm)
{
	const bigtime_t start = system_time();
	while (system_time() - start < phase)
		act(storm);
}

// Drawing, stopped (minimised: the stop holds the frame buffer's token), or
// as a storm leaves it.
bool Driver::leaveForClosing()
{
	const int32 choice = uniform(0, 2);
	if (choice == 0)
		return restoreAndSeeFrames();
	actFor(kStormPhase, true);
	if (choice == 1)
		HeadlessScreen::SetMinimized(true, kTitle);
	return true;
}

void Driver::act(bool storm)
{
	// The input actions come first: a calm phase picks only from them.
	enum { kClickIn, kFunctionKey, kKey, kPause, kClickAnywhere, kScrollLock, kMove, kMinimize, kCover,
		kColours, kWindowMode, kAbout, kActions };
	constexpr int kInputActions = kPause + 1;
	static constexpr double kWeights[kActions] = {4, 10, 6, 8, 2, 2, 4, 2, 4, 1, 1, 0.01};
	std::discrete_distribution<int> pick(std::begin(kWeights), storm ? std::end(kWeights) : kWeights + kInputActions);
	switch (pick(random)) {
		case kClickIn: click(true); break;
		case kClickAnywhere: click(false); break;
		case kFunctionKey: HeadlessScreen::PressFunctionKey(uniform(B_F1_KEY, B_F12_KEY)); break;
		case kKey: pressKey(); break;
		case kScrollLock: HeadlessScreen::ToggleScrollLock(); break;
		case kMove: moveWindow(); break;
		case kMinimize:
			minimized = !minimized;
			HeadlessScreen::SetMinimized(minimized, kTitle);
			break;
		case kCover: toggleCover(); break;
		case kColours:
			sixteenBits = !sixteenBits;
			HeadlessScreen::SetColorSpace(sixteenBits ? B_RGB16 : B_RGB32);
			break;
		case kWindowMode:
			windowMode = !windowMode;
			HeadlessScreen::SetWindowModeSupported(windowMode);
			break;
		case kAbout: HeadlessScreen::RequestAbout(); break;
		default: snooze(uniform(0, 5000)); break;
	}
}

void Driver::click(bool intoWindow)
{
	BRect frame(0, 0, HeadlessScreen::kWidth - 1, HeadlessScreen::kHeight - 1);
	if (intoWindow)
		HeadlessScreen::GetWindowFrame(&frame, kTitle);
	HeadlessScreen::Click(BPoint(float(uniform(int32(frame.left), int32(frame.right))),
		float(uniform(int32(frame.top), int32(frame.bottom)))));
}

// Any key code, with the function-key byte, a letter, a digit or a control
// character.
void Driver::pressKey()
{
	const char kinds[] = {char(B_FUNCTION_KEY), char('a' + uniform(0, 25)), char('0' + uniform(0, 9)),
		char(uniform(1, 31)), char(B_DELETE)};
	const char bytes[] = {kinds[uniform(0, 4)], '\0'};
	HeadlessScreen::PressKey(uniform(-2, 130), bytes);
}

// Anywhere from wholly on the screen to partly or wholly off it.
void Driver::moveWindow()
{
	const int32 margin = 300;
	HeadlessScreen::MoveWindow(BPoint(float(uniform(-margin, HeadlessScreen::kWidth + margin)),
		float(uniform(-margin, HeadlessScreen::kHeight + margin))), kTitle);
}

void Driver::toggleCover()
{
	if (!covers.empty() && uniform(0, 1) == 0) {
		HeadlessScreen::Uncover(covers.back());
		covers.pop_back();
		return;
	}
	const int32 left = uniform(-50, HeadlessScreen::kWidth);
	const int32 top = uniform(-50, HeadlessScreen::kHeight);
	const int32 cover = HeadlessScreen::Cover(
		BRect(float(left), float(top), float(left + uniform(0, 300)), float(top + uniform(0, 300))));
	if (cover >= 0)
		covers.push_back(cover);
}

// Puts the window back in full view of a 32-bit screen with Scroll Lock off,
// where the demo must draw, and waits until its picture changes.
bool Driver::restoreAndSeeFrames()
{
	HeadlessScreen::Reset();
	covers.clear();
	sixteenBits = false;
	windowMode = true;
	minimized = false;
	HeadlessScreen::SetMinimized(false, kTitle);
	HeadlessScreen::MoveWindow(BPoint(128, 64), kTitle);
	std::vector<uint32> first, now;
	HeadlessScreen::ReadWindow(&first, kTitle);
	const bigtime_t start = system_time();
	do {
		snooze(20000);
		HeadlessScreen::ReadWindow(&now, kTitle);
		if (now != first)
			return true;
	} while (system_time() - start < kFrameWait);
	std::fprintf(stderr, "soak: the demo drew no frame in full view of a 32-bit screen\n");
	return false;
}

int run_demo(const Settings& settings, int closeSignal)
{
	set_screen_choice(screen_choice::headless);
	DemoOptions options;
	options.headless = true;
	options.bench = true;
	set_demo_options(options);

	Driver driver(settings.seed, bigtime_t(settings.seconds * double(kSecond)));
	driver.prepareScreen();
	Demo* app = new Demo();
	std::atomic<bool> passed{false};
	std::thread driving([&] { passed = driver.run(closeSignal); });
	app->Run();
	driving.join();
	delete app;
	return passed ? 0 : 1;
}

// ---- The parent: the child's output and timing

using Clock = std::chrono::steady_clock;

struct ChildOutput {
	std::vector<std::string> lines;
	Clock::time_point closed{};
	Clock::time_point rateLine{};
	bool sawClose = false;
	bool sawRate = false;
};

// printf's "%f frames/sec" of a rate: digits, a point, six digits.
bool is_rate_line(const std::string& line)
{
	const size_t point = line.find('.');
	const auto digits = [&](size_t from, size_t to) {
		return from < to && to <= line.size() && std::all_of(line.begin() + ptrdiff_t(from), line.begin() + ptrdiff_t(to), ::isdigit);
	};
	return point != std::string::npos && digits(0, point) && digits(point + 1, point + 7)
		&& line.substr(point + 7) == " frames/sec";
}

void take_lines(std::string& pending, ChildOutput& output)
{
	for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
		output.lines.push_back(pending.substr(0, end));
		std::printf("demo: %s\n", output.lines.back().c_str());
		if (!output.sawRate && is_rate_line(output.lines.back())) {
			output.sawRate = true;
			output.rateLine = Clock::now();
		}
	}
}

// Reads the child's standard output and close signal until both end, or
// until the deadline passes: false then.
bool collect(int stdoutFd, int closeFd, Clock::time_point deadline, ChildOutput& output)
{
	std::string pending;
	// The close signal first: it is older than any line that comes with it.
	pollfd fds[2] = {{closeFd, POLLIN, 0}, {stdoutFd, POLLIN, 0}};
	int open = 2;
	while (open > 0) {
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
		if (left.count() <= 0 || poll(fds, 2, int(left.count())) == 0)
			return false;
		for (pollfd& fd : fds) {
			if (fd.fd < 0 || fd.revents == 0)
				continue;
			char buffer[4096];
			const ssize_t count = read(fd.fd, buffer, sizeof buffer);
			if (count <= 0) {
				fd.fd = -1;
				open--;
			} else if (fd.fd == closeFd && !output.sawClose) {
				output.sawClose = true;
				output.closed = Clock::now();
			} else if (fd.fd == stdoutFd) {
				pending.append(buffer, size_t(count));
				take_lines(pending, output);
			}
		}
	}
	return true;
}

bool check_output(const ChildOutput& output)
{
	if (!output.sawClose) {
		std::fprintf(stderr, "soak: the driver never closed the window\n");
		return false;
	}
	bool passed = true;
	for (size_t i = 0; i < output.lines.size(); i++) {
		const bool last = i + 1 == output.lines.size();
		if (last ? !is_rate_line(output.lines[i]) : output.lines[i] != "Error when opening input") {
			std::fprintf(stderr, "soak: unexpected line on standard output: \"%s\"\n", output.lines[i].c_str());
			passed = false;
		}
	}
	if (!output.sawRate) {
		std::fprintf(stderr, "soak: no frame-rate line\n");
		return false;
	}
	const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(output.rateLine - output.closed);
	std::printf("soak: frame-rate line %.3f s after the close\n", double(delay.count()) / double(kSecond));
	if (delay.count() > kCloseLimit) {
		std::fprintf(stderr, "soak: the frame-rate line came later than a second after the close\n");
		passed = false;
	}
	if (std::strtod(output.lines.back().c_str(), nullptr) <= 0) {
		std::fprintf(stderr, "soak: no frame was counted\n");
		passed = false;
	}
	return passed;
}

bool exited_cleanly(pid_t child)
{
	int status = 0;
	if (waitpid(child, &status, 0) != child)
		return false;
	if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
		return true;
	if (WIFSIGNALED(status))
		std::fprintf(stderr, "soak: the demo died of signal %d\n", WTERMSIG(status));
	else
		std::fprintf(stderr, "soak: the demo exited with status %d\n", WEXITSTATUS(status));
	return false;
}

} // namespace

int main(int argc, char** argv)
{
	Settings settings;
	if (!parse(argc, argv, settings)) {
		std::fprintf(stderr, "usage: %s [--seconds S] [--seed N]\n", argv[0]);
		return 2;
	}
	std::printf("soak: %g s, seed %u\n", settings.seconds, settings.seed);
	std::fflush(stdout);

	int out[2], closing[2];
	if (pipe(out) != 0 || pipe(closing) != 0) {
		std::perror("soak: pipe");
		return 1;
	}
	const pid_t child = fork();
	if (child < 0) {
		std::perror("soak: fork");
		return 1;
	}
	if (child == 0) {
		dup2(out[1], STDOUT_FILENO);
		for (int fd : {out[0], out[1], closing[0]})
			close(fd);
		std::exit(run_demo(settings, closing[1]));
	}
	for (int fd : {out[1], closing[1]})
		close(fd);
	ChildOutput output;
	const auto deadline = Clock::now()
		+ std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(settings.seconds)) + kHangAfter;
	if (!collect(out[0], closing[0], deadline, output)) {
		std::fprintf(stderr, "soak: the demo hung; killing it\n");
		kill(child, SIGKILL);
	}
	const bool clean = exited_cleanly(child);
	const bool outputPassed = check_output(output);
	return clean && outputPassed ? 0 : 1;
}
