// A run of the viewer: the model read into a renderer, then frames drawn in
// memory or in a window.
#pragma once

#include <memory>
#include <string>

#include "ViewerOptions.h"
#include "velmor.h"

namespace viewer {

// The renderer with the model, ready to draw; null when the model could not
// be read, after one line on standard error that says why.
std::unique_ptr<velmor> prepare(const ViewerOptions& options);

// The picture the environment map comes from: env.png beside the program,
// or in the data folder of its installation; empty when there is none.
std::string environment_file();

// Frames drawn in memory, the last one written as the options ask; the exit
// status.
int run_headless(velmor& renderer, const ViewerOptions& options);

// One frame turned and drawn.
void draw_frame(velmor& renderer);

// The end of a run of frames: the average rate, as the demo prints it when
// its window closes; for --bench the time per frame; the last frame written
// as PNG when the options ask, with one line on standard error either way.
// False when the picture could not be written.
bool finish_run(const velmor& renderer, const ViewerOptions& options, int32 frames, double seconds);

} // namespace viewer
