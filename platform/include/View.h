// A rectangle of a window that takes the user's keys and clicks.
#pragma once

#include <atomic>

#include <GraphicsDefs.h>
#include <Handler.h>
#include <Point.h>
#include <Rect.h>

class BMessage;
class BWindow;

enum {
	B_PRIMARY_MOUSE_BUTTON = 0x01,
	B_SECONDARY_MOUSE_BUTTON = 0x02,
	B_TERTIARY_MOUSE_BUTTON = 0x04,
};

enum {
	B_INSIDE_VIEW = 1,
};

// How a view follows its window's resizes.
enum {
	B_FOLLOW_NONE = 0,       // keeps its place and size
	B_FOLLOW_ALL_SIDES = 1,  // its right and bottom edges keep their distance from the window's
};

enum {
	B_WILL_DRAW = 0x20000000,
};

class BView : public BHandler {
public:
	// frame is in the window's coordinates. The resizing mode says how the
	// view follows the window's resizes (its frame changes on the window's
	// thread); views draw nothing, whatever the flags.
	BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	~BView() override;

	// A key pressed while this is the window's focus view; bytes ends in a
	// null byte that numBytes does not count.
	virtual void KeyDown(const char* bytes, int32 numBytes);
	// A press of a mouse button over the view, in the view's coordinates.
	virtual void MouseDown(BPoint where);
	// The pointer moved over the view, with the buttons held ("buttons" of
	// the window's current message, B_PRIMARY_MOUSE_BUTTON and the rest).
	// transit and dragMessage are always B_INSIDE_VIEW and null here.
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	// A release of a mouse button over the view.
	virtual void MouseUp(BPoint where);

	// The focus view gets the window's keys. A view outside a window cannot
	// take the focus.
	void MakeFocus(bool focus = true);
	bool IsFocus() const;
	BWindow* Window() const { return fWindow.load(); }

	// The colour the screen would fill the view with; the screens never paint
	// views, so what is written to a window's frame buffer stays.
	void SetViewColor(rgb_color color) { fViewColor = color; }
	rgb_color ViewColor() const { return fViewColor; }
	BRect Frame() const { return fFrame; }

private:
	friend class BWindow;

	BRect fFrame;
	const uint32 fResizingMode;
	rgb_color fViewColor = {255, 255, 255, 255};
	std::atomic<BWindow*> fWindow{nullptr};
};
