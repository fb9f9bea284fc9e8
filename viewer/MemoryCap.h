// A cap on the process's address space while a model is read: an importer
// that asks for more than the cap gets an allocation failure, which it or we
// catch, instead of the machine running out of memory.
#pragma once

#include <sys/resource.h>

#include <cstddef>

namespace viewer {

class MemoryCap {
public:
	// Room for megabytes more than the process takes now; 0: half the
	// memory the machine has free. Under the address sanitizer, whose shadow takes address space
	// of its own, nothing is capped (its allocator's own limit applies).
	explicit MemoryCap(size_t megabytes);
	// The limit as it was.
	~MemoryCap();
	MemoryCap(const MemoryCap&) = delete;
	MemoryCap& operator=(const MemoryCap&) = delete;

private:
	rlimit previous{};
	bool capped = false;
};

} // namespace viewer
