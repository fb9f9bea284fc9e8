// Entries of the file system.
#pragma once

#include <string>

#include <SupportDefs.h>

class BPath;

// Names one file system entry; here simply its path.
struct entry_ref {
	std::string path;
};

// A location in the file system: an existing directory and a leaf name in
// it. The leaf itself need not exist.
class BEntry {
public:
	BEntry() = default;
	// With traverse set, a symbolic link is followed to what it names.
	explicit BEntry(const char* path, bool traverse = false);
	explicit BEntry(const entry_ref* ref, bool traverse = false);

	status_t SetTo(const char* path, bool traverse = false);
	status_t InitCheck() const { return fStatus; }

	// The directory holding this entry; B_ENTRY_NOT_FOUND for the root.
	status_t GetParent(BEntry* parent) const;
	status_t GetPath(BPath* path) const;

private:
	std::string fPath;
	status_t fStatus = B_NO_INIT;
};
