// An absolute path name, made canonical like a BEntry's.
#pragma once

#include <string>

#include <SupportDefs.h>

class BEntry;

class BPath {
public:
	BPath() = default;
	explicit BPath(const char* path);

	status_t SetTo(const char* path);
	status_t InitCheck() const { return fStatus; }
	// NULL while InitCheck() fails.
	const char* Path() const;

private:
	friend class BEntry;

	std::string fPath;
	status_t fStatus = B_NO_INIT;
};
