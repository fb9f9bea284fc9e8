/*
 * Resolves paths through a temporary BEntry; Path() gives null unless that succeeded.
 */
#include <Path.h>

#include <Entry.h>

BPath::BPath(const char* path)
{
	SetTo(path);
}

status_t BPath::SetTo(const char* path)
{
	const BEntry entry(path);
	return entry.GetPath(this);
}

const char* BPath::Path() const
{
	return fStatus == B_OK ? fPath.c_str() : nullptr;
}
