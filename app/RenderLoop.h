// The window loop both programs draw with: a direct window whose render
// thread takes the frame-buffer token, turns the program's scene, renders
// it, copies the image into the frame buffer, gives the token back and
// pauses; and the end of a run, the same with a window or without one.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include <DirectWindow.h>
#include <OS.h>

#include "DirectBuffer.h"

class velmor;

// What a run is asked for, set before it starts.
struct RunRules {
	const char* program = "";  // the program's name, which its messages begin with
	bool pauses = true;        // 20 ms after each drawn frame; false: none (--bench)
	int32 frames = 0;          // close after this many drawn frames; 0: never
	double seconds = 0;        // close after this long; 0: never
	std::string screenshot;    // write the last frame here as PNG; empty: don't
};

// What a run drew.
struct RunReport {
	int64 frames = 0;          // drawn and copied; a long run without pauses passes 2^31
	bool pausedByScrollLock = false;  // a turn could have drawn but for Scroll Lock
	bigtime_t elapsed = 0;     // from the first turn to the end, microseconds
	bigtime_t rendering = 0;   // of that, in drawing the frames (FrameSource::draw)
	bigtime_t copying = 0;     // and copying the image into the frame buffer
	bool failed = false;       // the source had nothing to show, and said why
};

// How far a source is with what its run is to show.
enum class Progress {
	ready,    // its renderer shows it
	loading,  // its renderer is a stand-in until it is ready: drawn, but
	          // counted towards no limit of the run and never its last frame
	failed,   // nothing can be shown, and the source said why: the window
	          // closes, and the run ends with status 1, no rate line, no picture
};

// The program's side of the loop: its scene on a renderer.
class FrameSource {
public:
	virtual ~FrameSource() = default;
	// On the render thread, once, before the first turn: the renderer with
	// the scene built. It stays the source's.
	virtual velmor& begin() = 0;
	// Before each turn: the renderer to turn and draw from now on, which may
	// be another than begin() gave; it stays the source's, and one given
	// before stays alive until this returns. By default the one begin() gave.
	virtual velmor& current(velmor& begun) { return begun; }
	// After current(): how far the source is. By default ready.
	virtual Progress progress() const { return Progress::ready; }
	// After current(): the window's new title, when it is to change.
	virtual std::optional<std::string> newTitle() { return std::nullopt; }
	// Before each frame: the scene turns.
	virtual void turn(velmor& renderer) = 0;
	// After the turn: the frame drawn into the renderer's image. By default
	// the scene rendered.
	virtual void draw(velmor& renderer);
	// After the rate line: what else the program says of the run.
	virtual void report(const RunReport& run) const = 0;
};

// A source whose frames follow the window's size: its window is resizable.
class ResizableFrameSource : public FrameSource {
public:
	// Before a turn whose renderer is not the size of the window's content:
	// the renderer made that size, its scene kept.
	virtual void resize(velmor& renderer, int32 width, int32 height) = 0;
};

// How the window is made and what its run is asked for.
struct RenderWindowSetUp {
	const char* title = "";
	BRect bounds;              // the content, (0, 0) to the image's last pixel
	BPoint place;              // where the content's top-left corner stands on the screen
	bool focused = false;      // the view has the keyboard's focus from the start; else from a click into it
	RunRules rules;
	std::atomic<int>* exitStatus = nullptr;  // receives finish_run's status once the window is gone
};

// A window of setUp.bounds showing view, into which a render thread of its
// own draws the source's frames, from the moment the constructor returns
// until the window closes. The window owns the view and the source.
// Closing it (its close button, B_QUIT_REQUESTED) quits the application.
//
// The window of a ResizableFrameSource may be resized by the user, and its
// view follows its sides. The render thread learns the content's new size
// only between frames, from the frame buffer's notification, and draws the
// next frame at that size. No frame is copied beyond the content.
class RenderWindow final : public BDirectWindow {
public:
	RenderWindow(const RenderWindowSetUp& setUp, BView* view, std::unique_ptr<FrameSource> source);
	~RenderWindow() override;
	bool QuitRequested() override;
	void DirectConnected(direct_buffer_info* info) override;

private:
	enum class Turn { drawn, standIn, paused, undrawable };

	static int32 renderThread(void* data);
	int32 render();
	Turn turnOnce(velmor& begun, const WindowBuffer& buffer, RunReport& run);
	void closeWhenDone(const RunReport& run, bigtime_t start);

	const RunRules rules;
	std::atomic<int>* const exitStatus;
	const std::unique_ptr<FrameSource> source;
	ResizableFrameSource* const resizing;  // the source, when the window is resizable; else null
	DirectBuffer buffer;
	thread_id thread;
	// Render thread only.
	bool closeRequested = false;
	velmor* drawnLast = nullptr;  // the renderer of the last frame drawn
};

// The end of a run: the average rate on standard output, the source's
// report, then the last frame written as the rules ask. A run that Scroll
// Lock kept from drawing any frame says so. 0, or 1 when the picture asked
// for could not be given or the run failed.
int finish_run(const RunRules& rules, const velmor& renderer, const RunReport& run, const FrameSource& source);
