#include "MemoryCap.h"

#include <unistd.h>

#include <fstream>

namespace viewer {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

size_t machineMemory()
{
	return size_t(sysconf(_SC_PHYS_PAGES)) * size_t(sysconf(_SC_PAGESIZE));
}

// The address space the process takes now, from the first field of statm.
size_t addressSpaceInUse()
{
	size_t pages = 0;
	std::ifstream("/proc/self/statm") >> pages;
	return pages * size_t(sysconf(_SC_PAGESIZE));
}

} // namespace

MemoryCap::MemoryCap(size_t megabytes)
{
	if (kSanitized || getrlimit(RLIMIT_AS, &previous) != 0)
		return;
	const size_t room = megabytes > 0 ? megabytes << 20 : machineMemory();
	rlimit capped_limit = previous;
	capped_limit.rlim_cur = rlim_t(addressSpaceInUse() + room);
	if (previous.rlim_cur != RLIM_INFINITY && previous.rlim_cur < capped_limit.rlim_cur)
		return;
	capped = setrlimit(RLIMIT_AS, &capped_limit) == 0;
}

MemoryCap::~MemoryCap()
{
	if (capped)
		setrlimit(RLIMIT_AS, &previous);
}

} // namespace viewer
