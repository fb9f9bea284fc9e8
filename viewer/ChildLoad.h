// A model read in a child process of its own, so that whatever the importer
// does with a hostile file stays there: the address space is capped there,
// a read that does not end is given up after a time, and a crash of the
// importer becomes an error line instead of ours.
#pragma once

#include <atomic>
#include <optional>

#include "Model.h"

namespace viewer {

struct ChildLimits {
	size_t megabytes = 0;  // the cap on what the child may take more; 0: half the free memory
	int32 seconds = 60;    // how long the reading may take
	// Once it holds true, the reading is given up at once, as kStopped.
	const std::atomic<bool>* stop = nullptr;
};

// What a reading given up by its stop says.
inline constexpr const char* kStopped = "the reading was stopped";

// As load_model, in a child process within the limits; the most memory the
// child held at once, in kilobytes, where asked. The child never outlives
// the call: a stop ends it, and so does the caller killed by a signal.
std::optional<LoadError> load_model_in_child(const ModelSource& source, Model& model, const ChildLimits& limits,
	long* childPeakKilobytes = nullptr);

} // namespace viewer
