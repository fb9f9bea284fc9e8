// What the viewer's command line asks of a run.
#pragma once

#include <string>
#include <vector>

#include <SupportDefs.h>

#include "ViewerScene.h"

namespace viewer {

struct ViewerOptions {
	std::string model;         // the model file shown first
	std::vector<std::string> models;  // every model file given, model first
	int32 width = 512;
	int32 height = 512;
	bool headless = false;     // no window: draw the frames in memory
	int32 frames = 0;          // close after this many frames; 0: never (headless: 1)
	std::string screenshot;    // write the last frame here as PNG, or with --headless every frame to the
	                           // files a frame-number pattern names; empty: don't
	int32 mode = 4;            // the render mode of every object, 1 ... 8
	bool bench = false;        // no pauses; report the load time and the time per frame
	int32 threads = 0;         // render bands; 0: one per CPU the process may run on
	int32 memoryMegabytes = 0; // the most an import may take; 0: half the free memory
	int32 importSeconds = 60;  // how long an import may take
	bool allowOutsideFiles = false; // read what the model names outside its folder
	UpAxis up = UpAxis::plusY;      // the file's axis that points up
	int32 background = 0;           // 0xRRGGBB behind the model
	bool edges = false;             // the edges drawn over the filled modes from the start
};

// The keys of the window and what they do, a line each.
std::string key_help();

// Parses the command line. Returns false and prints why (or the help) when
// the program should exit at once; exitCode says with what status.
bool parse_options(int argc, char** argv, ViewerOptions& options, int& exitCode);

} // namespace viewer
