// A cap on the process's address space while a model is read: an importer
// that asks for more than the cap gets an allocation failure, which it or we
// catch, instead of the machine running out of memory.
#pragma once

#include <sys/resource.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define VELMOR_VIEW_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMOR_VIEW_ADDRESS_SANITIZED 1
#endif
#endif
#ifndef VELMOR_VIEW_ADDRESS_SANITIZED
#define VELMOR_VIEW_ADDRESS_SANITIZED 0
#endif

namespace viewer {

class MemoryCap {
public:
	// Room for megabytes more than the process takes now; 0: half the
	// memory the machine has free. Under the address sanitizer, whose shadow
	// takes address space of its own, nothing is capped: its allocator's
	// limit applies instead (main.cpp and the fuzz target set it).
	explicit MemoryCap(size_t megabytes);
	// The limit as it was.
	~MemoryCap();
	MemoryCap(const MemoryCap&) = delete;

	// The room such a cap gives, in bytes, as measured now.
	static size_t room(size_t megabytes);

	MemoryCap& operator=(const MemoryCap&) = delete;

private:
	rlimit previous{};
	bool capped = false;
};

} // namespace viewer
