// What the mouse and the keys ask of the model between two frames: the
// window's thread notes them, the render thread applies them to the pose
// before a frame.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <Point.h>
#include <SupportDefs.h>

#include "ViewerScene.h"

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
	// Window thread: the turn started or stopped, the starting pose again
	// (the up axis kept), the next up axis.
	void toggleTurning();
	void resetView();
	void nextUpAxis();
	// Window thread: a picture of the frame shown asked for; the render
	// mode of every object; steps through the files (+1 the next).
	void askForPicture();
	void chooseMode(int32 mode);
	void stepThroughFiles(int32 steps);
	// Window thread: the edges drawn over the filled modes, or no longer;
	// files dropped on the window, which join the files given.
	void toggleEdges();
	void dropFiles(std::vector<std::string> paths);
	// Render thread: whether a picture was asked for, the mode chosen (0:
	// none) and the steps through the files, since the last call.
	bool pictureAsked();
	int32 modeChosen();
	int32 fileSteps();
	// Render thread: whether the edges were toggled an odd number of times,
	// and the files dropped, in order, since the last call.
	bool edgesToggled();
	std::vector<std::string> droppedFiles();

	// Render thread: what was asked since the last call, applied; the
	// starting pose is the one a reset goes back to.
	void applyTo(Pose& pose, const Pose& starting);

private:
	// Window thread only.
	BPoint last;
	bool dragging = false;
	// Pixels dragged across and down, wheel steps, and key presses, not yet
	// applied.
	std::atomic<int32> across{0};
	std::atomic<int32> down{0};
	std::atomic<int32> wheelSteps{0};
	std::atomic<int32> turningToggles{0};
	std::atomic<bool> resetAsked{false};
	std::atomic<int32> upAxisSteps{0};
	std::atomic<bool> pictureWanted{false};
	std::atomic<int32> mode{0};
	std::atomic<int32> steps{0};
	std::atomic<int32> edgeToggles{0};
	std::mutex droppedLock;
	std::vector<std::string> dropped;  // under droppedLock
};

} // namespace viewer
