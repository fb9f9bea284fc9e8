/*
 * Resolves a path to an absolute one and keeps it with a status. Both constructors go through
 * SetTo, and GetParent and GetPath hand out results derived from the stored path. The directory
 * part must exist, but the leaf need not, so an entry can name a file still to be created.
 */
#include <Entry.h>

#include <filesystem>
#include <system_error>

#include <Path.h>

namespace fs = std::filesystem;

namespace {

// Such a leaf is no name to keep: "/a/b/" ends in an empty one and "/a/.." in "..", so resolve
// follows the whole path instead.
bool names_directory_itself(const fs::path& path)
{
	const fs::path leaf = path.filename();
	return leaf.empty() || leaf == "." || leaf == "..";
}

// The canonical form of an absolute path: the directory part resolved
// through the file system, the leaf kept as named unless traverse asks to
// follow it.
fs::path resolve(const fs::path& absolute, bool traverse, std::error_code& error)
{
	if (names_directory_itself(absolute))
		return fs::canonical(absolute, error);
	// A link whose target is missing does not count as existing, so it is kept by name below.
	if (traverse && fs::exists(absolute, error))
		return fs::canonical(absolute, error);
	return fs::canonical(absolute.parent_path(), error) / absolute.filename();
}

}

BEntry::BEntry(const char* path, bool traverse)
{
	SetTo(path, traverse);
}

BEntry::BEntry(const entry_ref* ref, bool traverse)
{
	if (ref == nullptr)
		fStatus = B_BAD_VALUE;
	else
		SetTo(ref->path.c_str(), traverse);
}

status_t BEntry::SetTo(const char* path, bool traverse)
{
	fPath.clear();
	if (path == nullptr || *path == '\0')
		return fStatus = B_BAD_VALUE;
	std::error_code error;
	const fs::path absolute = fs::absolute(path, error);
	fs::path resolved;
	if (!error)
		resolved = resolve(absolute, traverse, error);
	if (error)
		return fStatus = B_ENTRY_NOT_FOUND;
	fPath = resolved.string();
	return fStatus = B_OK;
}

status_t BEntry::GetParent(BEntry* parent) const
{
	if (parent == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	const fs::path path(fPath);
	// The root is its own parent, so a walk upwards ends here: "/a", then "/", then
	// B_ENTRY_NOT_FOUND.
	if (path == path.root_path())
		return B_ENTRY_NOT_FOUND;
	parent->fPath = path.parent_path().string();
	return parent->fStatus = B_OK;
}

status_t BEntry::GetPath(BPath* path) const
{
	if (path == nullptr)
		return B_BAD_VALUE;
	// The status goes along with the text, so a failed entry yields a BPath whose Path() is null.
	path->fPath = fPath;
	return path->fStatus = fStatus;
}
