/*
 * Reads a regular file through a descriptor. SetTo drops the file held before, opens the new one,
 * tests its type and records the outcome in fStatus, which the other calls return as their error
 * until it is B_OK. ReadAt leaves the kernel's file offset alone; that offset is the stream
 * position that Seek and Position work with.
 */
#include <File.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

status_t status_from_errno(int error)
{
	switch (error) {
		case ENOENT:
		case ENOTDIR: return B_ENTRY_NOT_FOUND;
		case EACCES:
		case EPERM: return B_NOT_ALLOWED;
		case EISDIR: return B_IS_A_DIRECTORY;
		case ENOMEM: return B_NO_MEMORY;
		default: return B_IO_ERROR;
	}
}

// Asks about the open descriptor rather than the path, so the answer concerns the very file that
// was opened, even if the path has since been given to another.
status_t regular_file_status(int descriptor)
{
	struct stat info;
	if (fstat(descriptor, &info) != 0)
		return status_from_errno(errno);
	if (S_ISDIR(info.st_mode))
		return B_IS_A_DIRECTORY;
	return S_ISREG(info.st_mode) ? B_OK : B_BAD_TYPE;
}

}

BFile::BFile(const char* path, uint32 openMode)
{
	SetTo(path, openMode);
}

status_t BFile::SetTo(const char* path, uint32 openMode)
{
	Unset();
	if (path == nullptr || openMode != B_READ_ONLY)
		return fStatus = B_BAD_VALUE;
	// Non-blocking, so that opening a FIFO or a device cannot hang; the
	// type test below refuses those anyway.
	fDescriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fDescriptor < 0)
		return fStatus = status_from_errno(errno);
	status_t status = regular_file_status(fDescriptor);
	// Non-blocking mode was wanted for the open alone; setting the flags to 0 clears it and leaves
	// the access mode as it was.
	if (status == B_OK && fcntl(fDescriptor, F_SETFL, 0) != 0)
		status = status_from_errno(errno);
	if (status != B_OK) {
		// Unset closes the descriptor but also resets fStatus to B_NO_INIT, so the real error is
		// stored after it.
		Unset();
		return fStatus = status;
	}
	return fStatus = B_OK;
}

ssize_t BFile::ReadAt(off_t position, void* buffer, size_t size)
{
	if (fStatus != B_OK)
		return fStatus;
	if (position < 0 || buffer == nullptr)
		return B_BAD_VALUE;
	ssize_t count;
	// A signal may interrupt the call before any byte is read, which is no failure, so it is
	// repeated. A short count goes to the caller as it is.
	do
		count = pread(fDescriptor, buffer, std::min(size, size_t(SSIZE_MAX)), position);
	while (count < 0 && errno == EINTR);
	return count < 0 ? status_from_errno(errno) : count;
}

ssize_t BFile::WriteAt(off_t, const void*, size_t)
{
	return fStatus != B_OK ? fStatus : B_NOT_ALLOWED;
}

off_t BFile::Seek(off_t position, uint32 seekMode)
{
	if (fStatus != B_OK)
		return fStatus;
	// Keeps out further modes that lseek may know on some platforms.
	if (seekMode != SEEK_SET && seekMode != SEEK_CUR && seekMode != SEEK_END)
		return B_BAD_VALUE;
	const off_t target = lseek(fDescriptor, position, int(seekMode));
	return target < 0 ? off_t(B_BAD_VALUE) : target;
}

off_t BFile::Position() const
{
	if (fStatus != B_OK)
		return fStatus;
	const off_t position = lseek(fDescriptor, 0, SEEK_CUR);
	return position < 0 ? status_from_errno(errno) : position;
}
