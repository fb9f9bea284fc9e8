// What the mouse asks of the model between two frames: the window's thread
// notes drags and wheel turns, the render thread applies them before a frame.
#pragma once

#include <atomic>

#include <Point.h>
#include <SupportDefs.h>

class velmor;

namespace viewer {

class ModelInput {
public:
	// Window thread: a button pressed, the pointer moved with the buttons
	// held (none: nothing turns), a button released, the wheel turned
	// (positive towards the user: farther off).
	void press(BPoint where);
	void move(BPoint where, int32 buttons);
	void release();
	void turnWheel(float steps);

	// Render thread: the drags and turns since the last call, applied.
	void applyTo(velmor* renderer);

private:
	// Window thread only.
	BPoint last;
	bool dragging = false;
	// Pixels dragged across and down, and wheel steps, not yet applied.
	std::atomic<int32> across{0};
	std::atomic<int32> down{0};
	std::atomic<int32> wheelSteps{0};
};

} // namespace viewer
