/*
 * Checks BFile, BEntry and BPath against real files, links and directories in a scratch directory,
 * and BMallocIO against its own memory buffer. Each StorageTest gets a fresh ScratchDir, whose
 * path is already canonical, so paths the kit resolves can be compared with it as plain strings.
 * Failures are checked through the status an object keeps after construction as well as through
 * what later calls on it return.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include <DataIO.h>
#include <Entry.h>
#include <File.h>
#include <Path.h>

#include "test_files.h"

namespace fs = std::filesystem;

namespace {

std::string path_of(const BEntry& entry)
{
	BPath path;
	EXPECT_EQ(entry.GetPath(&path), B_OK);
	// A path that was never set is null, from which no std::string may be built; the empty string
	// makes the caller's comparison fail instead.
	return path.Path() != nullptr ? path.Path() : "";
}

class StorageTest : public testing::Test {
protected:
	ScratchDir scratch;
};

TEST_F(StorageTest, FileOfRegularFileReadsItsBytes)
{
	const std::string path = scratch.Write("data", Bytes{'a', 'b', 'c', 'd', 'e'});
	BFile file(path.c_str(), B_READ_ONLY);
	ASSERT_EQ(file.InitCheck(), B_OK);

	char buffer[8] = {};
	EXPECT_EQ(file.Read(buffer, 2), 2);
	EXPECT_EQ(file.Position(), 2);
	// Three of the five bytes are left. They overwrite "ab" at the start of the zeroed buffer,
	// whose fourth byte is still 0 and ends the string.
	EXPECT_EQ(file.Read(buffer, sizeof buffer), 3);
	EXPECT_STREQ(buffer, "cde");
	EXPECT_EQ(file.Read(buffer, sizeof buffer), 0);
	EXPECT_EQ(file.ReadAt(1, buffer, 2), 2);
	EXPECT_EQ(std::memcmp(buffer, "bc", 2), 0);
	EXPECT_EQ(file.Seek(-1, SEEK_END), 4);
	EXPECT_EQ(file.Write("x", 1), B_NOT_ALLOWED);
}

TEST_F(StorageTest, FileFailsForWhatIsNotAReadableRegularFile)
{
	const std::string fifo = scratch.File("fifo");
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	const std::string plain = scratch.Write("plain", Bytes{1});
	const struct {
		std::string path;
		uint32 mode;
		status_t expected;
	} cases[] = {
		{scratch.File("missing"), B_READ_ONLY, B_ENTRY_NOT_FOUND},
		{scratch.File("missing/inside"), B_READ_ONLY, B_ENTRY_NOT_FOUND},
		{plain + "/inside", B_READ_ONLY, B_ENTRY_NOT_FOUND},
		{scratch.Path().string(), B_READ_ONLY, B_IS_A_DIRECTORY},
		// Opening must not wait for a writer.
		{fifo, B_READ_ONLY, B_BAD_TYPE},
		{plain, 1, B_BAD_VALUE},
	};
	for (const auto& c : cases) {
		BFile file(c.path.c_str(), c.mode);
		EXPECT_EQ(file.InitCheck(), c.expected) << c.path;
		char byte;
		// A file that failed to open gives its opening error again on reading, so a caller that
		// skips InitCheck still learns the cause.
		EXPECT_EQ(file.Read(&byte, 1), c.expected) << c.path;
	}
	EXPECT_EQ(BFile(nullptr, B_READ_ONLY).InitCheck(), B_BAD_VALUE);
}

TEST_F(StorageTest, FileCanBeReopenedAndClosed)
{
	const std::string path = scratch.Write("data", Bytes{7});
	BFile file(scratch.File("missing").c_str(), B_READ_ONLY);
	// Opening again replaces the earlier failure, and Unset then returns the object to its
	// uninitialised state.
	EXPECT_EQ(file.SetTo(path.c_str(), B_READ_ONLY), B_OK);
	file.Unset();
	EXPECT_EQ(file.InitCheck(), B_NO_INIT);
}

TEST_F(StorageTest, EntryGivesCanonicalPathAndParent)
{
	const std::string file = scratch.Write("image.png", Bytes{});
	fs::create_directory(scratch.Path() / "sub");
	// Leads through "sub", which therefore has to exist, and back out again.
	const std::string roundabout = (scratch.Path() / "sub" / ".." / "." / "image.png").string();

	const BEntry entry(roundabout.c_str());
	ASSERT_EQ(entry.InitCheck(), B_OK);
	EXPECT_EQ(path_of(entry), file);
	BEntry parent;
	ASSERT_EQ(entry.GetParent(&parent), B_OK);
	EXPECT_EQ(path_of(parent), scratch.Path().string());

	const entry_ref ref{file};
	EXPECT_EQ(path_of(BEntry(&ref, false)), file);
}

TEST_F(StorageTest, EntryNamesADirectoryByItsOwnPath)
{
	fs::create_directory(scratch.Path() / "sub");
	// A trailing slash, "." or ".." must not be taken for the name of the entry.
	for (const char* name : {"sub", "sub/", "sub/.", "sub/x/.."}) {
		fs::create_directories(scratch.Path() / "sub" / "x");
		EXPECT_EQ(path_of(BEntry((scratch.Path() / name).c_str())), (scratch.Path() / "sub").string())
			<< name;
	}
}

TEST_F(StorageTest, EntryOfRelativePathStartsAtTheCurrentDirectory)
{
	const fs::path previous = fs::current_path();
	// The current directory belongs to the whole process, so it is put back before the check,
	// whatever the outcome.
	fs::current_path(scratch.Path());
	const std::string resolved = path_of(BEntry("later.jpg"));
	fs::current_path(previous);
	EXPECT_EQ(resolved, scratch.File("later.jpg"));
}

TEST_F(StorageTest, EntryFollowsALinkOnlyWhenAskedTo)
{
	const std::string target = scratch.Write("target", Bytes{});
	const std::string link = scratch.File("link");
	fs::create_symlink(target, link);
	EXPECT_EQ(path_of(BEntry(link.c_str(), false)), link);
	EXPECT_EQ(path_of(BEntry(link.c_str(), true)), target);
}

TEST_F(StorageTest, EntryNeedsAnExistingDirectory)
{
	// Only the last part of a path may be missing; its directory must exist.
	EXPECT_EQ(BEntry(scratch.File("missing").c_str()).InitCheck(), B_OK);
	EXPECT_EQ(BEntry(scratch.File("missing/leaf").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(BEntry("").InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(BEntry(static_cast<const entry_ref*>(nullptr)).InitCheck(), B_BAD_VALUE);

	BPath path;
	EXPECT_EQ(BEntry(scratch.File("missing/leaf").c_str()).GetPath(&path), B_ENTRY_NOT_FOUND);
	// The failed GetPath leaves the path unset rather than holding part of a name.
	EXPECT_EQ(path.Path(), nullptr);
}

TEST_F(StorageTest, RootHasNoParent)
{
	const BEntry root("/");
	EXPECT_EQ(path_of(root), "/");
	BEntry parent;
	EXPECT_EQ(root.GetParent(&parent), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(parent.InitCheck(), B_NO_INIT);

	BEntry top;
	ASSERT_EQ(BEntry("/tmp").GetParent(&top), B_OK);
	EXPECT_EQ(path_of(top), "/");
}

TEST_F(StorageTest, PathIsMadeCanonical)
{
	fs::create_directory(scratch.Path() / "sub");
	const BPath path((scratch.Path() / "sub" / ".." / "leaf").c_str());
	ASSERT_EQ(path.InitCheck(), B_OK);
	EXPECT_STREQ(path.Path(), scratch.File("leaf").c_str());
	EXPECT_EQ(BPath().Path(), nullptr);
	EXPECT_EQ(BPath(scratch.File("none/leaf").c_str()).Path(), nullptr);
}

TEST(MallocIOTest, GrowsOnWriteAndReadsBack)
{
	BMallocIO io;
	EXPECT_EQ(io.Write("abc", 3), 3);
	// Writing at 5 when only 3 bytes exist fills bytes 3 and 4 with zeros and makes the length 6.
	EXPECT_EQ(io.WriteAt(5, "z", 1), 1);
	ASSERT_EQ(io.BufferLength(), 6u);
	EXPECT_EQ(std::memcmp(io.Buffer(), "abc\0\0z", 6), 0);

	char buffer[8];
	EXPECT_EQ(io.Seek(1, SEEK_SET), 1);
	// From position 1 of 6 there are 5 bytes left, fewer than were asked for.
	EXPECT_EQ(io.Read(buffer, sizeof buffer), 5);
	EXPECT_EQ(io.Position(), 6);
	EXPECT_EQ(io.Read(buffer, sizeof buffer), 0);
	EXPECT_EQ(io.ReadAt(100, buffer, 1), 0);
}

TEST(MallocIOTest, RefusesBadPositions)
{
	BMallocIO io;
	io.Write("abc", 3);
	char byte;
	EXPECT_EQ(io.Seek(-4, SEEK_END), B_BAD_VALUE);
	EXPECT_EQ(io.Seek(1, 7), B_BAD_VALUE);
	// The refused seeks have not moved the position from where the write left it.
	EXPECT_EQ(io.Position(), 3);
	EXPECT_EQ(io.ReadAt(-1, &byte, 1), B_BAD_VALUE);
	EXPECT_EQ(io.WriteAt(-1, &byte, 1), B_BAD_VALUE);
	// The end of this write, INT64_MAX + 2, does not fit in an off_t; nor does 3 + INT64_MAX in
	// the seek below.
	EXPECT_EQ(io.WriteAt(INT64_MAX, &byte, 2), B_BAD_VALUE);
	EXPECT_EQ(io.Seek(INT64_MAX, SEEK_END), B_BAD_VALUE);
}

}
