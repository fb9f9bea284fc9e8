// A run of the viewer: the model read into a renderer, then frames drawn in
// memory or in a window.
#pragma once

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Model.h"
#include "ModelInput.h"
#include "RenderLoop.h"
#include "ViewerOptions.h"
#include "ViewerScene.h"
#include "velmor.h"

namespace viewer {

// The renderer with the model, ready to draw; null when the model could not
// be read, after one line on standard error that says why, or when the stop
// came first, silently.
std::unique_ptr<velmor> prepare(const ViewerOptions& options, const std::atomic<bool>* stop = nullptr);

// The renderer with a model already read, ready to draw: the environment
// map, the textures its folder admits, the mode, the up axis and the
// background the options give. The model's arrays are freed as the
// renderer takes them.
std::unique_ptr<velmor> show_model(Model&& model, const ViewerOptions& options);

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

// The window's title while the file is shown, and while it loads.
std::string window_title(const std::string& model);
std::string loading_title(const std::string& model);

// A renderer of the options' size that shows only their background: what a
// window shows while its first file loads.
std::unique_ptr<velmor> background_only(const ViewerOptions& options);

// One of the files given, prepared on a thread of its own. A load that
// takes over a second says how long on standard error when it ends.
class FileLoad {
public:
	// The file is an index of models, or of options.models.
	FileLoad(const ViewerOptions& options, const std::vector<std::string>& models, size_t file);
	FileLoad(const ViewerOptions& options, size_t file) : FileLoad(options, options.models, file) {}
	// Stops the load and waits for it to end.
	~FileLoad() { stopping = true; }

	// Whether the load has ended, after waiting for it up to patience.
	bool ended(std::chrono::milliseconds patience = std::chrono::milliseconds(0)) const;
	// Once ended: the renderer, or null when the file could not be read,
	// which was said. Once only.
	std::unique_ptr<velmor> take() { return result.get(); }
	size_t file() const { return index; }

private:
	size_t index;
	std::atomic<bool> stopping = false;
	std::future<std::unique_ptr<velmor>> result;  // last: its end waits for the stopped load
};

// The model turning, with the mouse's drags and wheel turns and the keys'
// requests, the files given one after the other (the files dropped join
// them at the end, the first of a drop shown next), with or without its
// edges; for --bench the time per frame after the rate line.
//
// The file asked for next loads while the one shown goes on turning, and the
// window's title says so; a step asked for meanwhile waits for the load.
class ModelFrames : public ResizableFrameSource {
public:
	// The renderer of the first file, which stays the caller's.
	ModelFrames(velmor& renderer, const ViewerOptions& options);
	// The same, kept by the source.
	ModelFrames(std::unique_ptr<velmor> renderer, const ViewerOptions& options);
	// The first file still loading: until it is read the background is
	// shown, and when it cannot be, the run fails.
	ModelFrames(std::unique_ptr<FileLoad> first, const ViewerOptions& options);

	velmor& begin() override { return *shown; }
	// The file loaded last, when it could be read; else the one shown.
	velmor& current(velmor& begun) override;
	Progress progress() const override { return progressMade; }
	std::optional<std::string> newTitle() override { return std::exchange(titleWanted, std::nullopt); }
	// The background kept.
	void resize(velmor& renderer, int32 width, int32 height) override;
	void turn(velmor& model) override;
	void draw(velmor& model) override;
	void report(const RunReport& run) const override;

	// Where the window's view notes the mouse and the keys; applied before
	// each turn.
	ModelInput input;

private:
	void startLoad();
	void takeLoad();

	velmor* shown;
	std::unique_ptr<velmor> owned;  // the renderer shown, or null for the caller's
	const ViewerOptions& options;
	std::vector<std::string> models;  // the files given, then the files dropped
	size_t file = 0;                // of models, the one tried last
	size_t shownFile = 0;           // the one shown
	std::unique_ptr<FileLoad> loading;
	Progress progressMade = Progress::ready;
	std::optional<std::string> titleWanted;
	int32 mode;
	bool edges;
	Pose starting;
	// Render thread only.
	Pose pose;
};

} // namespace viewer
