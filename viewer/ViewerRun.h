// A run of the viewer: the model read into a renderer, then frames drawn in
// memory or in a window.
#pragma once

#include <memory>
#include <string>

#include "Model.h"
#include "ModelInput.h"
#include "RenderLoop.h"
#include "ViewerOptions.h"
#include "ViewerScene.h"
#include "velmor.h"

namespace viewer {

// The renderer with the model, ready to draw; null when the model could not
// be read, after one line on standard error that says why.
std::unique_ptr<velmor> prepare(const ViewerOptions& options);

// The renderer with a model already read, ready to draw: the environment
// map, the textures its folder admits, the mode, the up axis and the
// background the options give.
std::unique_ptr<velmor> show_model(const Model& model, const ViewerOptions& options);

// The picture the environment map comes from: env.png beside the program,
// or in the data folder of its installation; empty when there is none.
std::string environment_file();

// Frames drawn in memory, the last one written as the options ask; the exit
// status.
int run_headless(velmor& renderer, const ViewerOptions& options);

// The first frame of a run drawn: the starting pose, up as +Y, one step on.
void draw_frame(velmor& renderer);

// What the options ask of a run, as the window loop takes it.
RunRules run_rules(const ViewerOptions& options);

// The model turning, with the mouse's drags and wheel turns and the keys'
// requests, the files given one after the other; for --bench the time per
// frame after the rate line.
class ModelFrames : public FrameSource {
public:
	// The renderer of the first file, which stays the caller's.
	ModelFrames(velmor& renderer, const ViewerOptions& options);
	// The same, kept by the source.
	ModelFrames(std::unique_ptr<velmor> renderer, const ViewerOptions& options);

	velmor& begin() override { return *shown; }
	// The next file's renderer, when one was asked for and it could be
	// read; else the one shown.
	velmor& current(velmor& begun) override;
	void turn(velmor& model) override;
	void report(const RunReport& run) const override;

	// Where the window's view notes the mouse and the keys; applied before
	// each turn.
	ModelInput input;

private:
	velmor* shown;
	std::unique_ptr<velmor> owned;  // the renderer shown, or null for the caller's
	const ViewerOptions& options;
	size_t file = 0;                // of options.models
	int32 mode;
	Pose starting;
	// Render thread only.
	Pose pose;
};

} // namespace viewer
