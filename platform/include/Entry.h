// Entries of the file system.
#pragma once

#include <string>

#include <SupportDefs.h>

// Names one file system entry; here simply its path.
struct entry_ref {
	std::string path;
};
