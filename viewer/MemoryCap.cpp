#include "MemoryCap.h"

#include <unistd.h>

#include <fstream>
#include <string>

namespace viewer {

namespace {

// Half the memory the machine has free now: other programs take their
// share meanwhile, and the kernel's own accounting has some slack.
size_t freeMemory()
{
	std::ifstream meminfo("/proc/meminfo");
	for (std::string key; meminfo >> key;) {
		size_t kilobytes = 0;
		meminfo >> kilobytes;
		if (key == "MemAvailable:")
			return kilobytes * 1024 / 2;
		meminfo.ignore(1 << 10, '\n');
	}
	return size_t(sysconf(_SC_AVPHYS_PAGES)) * size_t(sysconf(_SC_PAGESIZE)) / 2;
}

// The address space the process takes now, from the first field of statm.
size_t addressSpaceInUse()
{
	size_t pages = 0;
	std::ifstream("/proc/self/statm") >> pages;
	return pages * size_t(sysconf(_SC_PAGESIZE));
}

} // namespace

size_t MemoryCap::room(size_t megabytes)
{
	return megabytes > 0 ? megabytes << 20 : freeMemory();
}

MemoryCap::MemoryCap(size_t megabytes)
{
	if (VELMOR_VIEW_ADDRESS_SANITIZED || getrlimit(RLIMIT_AS, &previous) != 0)
		return;
	rlimit capped_limit = previous;
	capped_limit.rlim_cur = rlim_t(addressSpaceInUse() + room(megabytes));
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
