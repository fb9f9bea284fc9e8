/*
 * Builds sequential access on positional access: Read and Write call ReadAt or WriteAt at the
 * current position, then advance it by what was moved. BMallocIO keeps its bytes in fData and its
 * place in fPosition, and seek_target does the arithmetic for its seeks.
 */
#include <DataIO.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>

#include "seek_target.h"

off_t seek_target(off_t current, off_t length, off_t offset, uint32 mode)
{
	off_t base;
	switch (mode) {
		case SEEK_SET: base = 0; break;
		case SEEK_CUR: base = current; break;
		case SEEK_END: base = length; break;
		default: return B_BAD_VALUE;
	}
	off_t target;
	// A target beyond the end is allowed, one before the start is not: with length 10, SEEK_END
	// and -3 give 7, while -11 gives -1 and is refused.
	if (__builtin_add_overflow(base, offset, &target) || target < 0)
		return B_BAD_VALUE;
	return target;
}

ssize_t BPositionIO::Read(void* buffer, size_t size)
{
	const ssize_t moved = ReadAt(Position(), buffer, size);
	// Errors and empty transfers leave the position alone; a short one advances it by the bytes
	// moved, not by size.
	if (moved > 0)
		Seek(moved, SEEK_CUR);
	return moved;
}

ssize_t BPositionIO::Write(const void* buffer, size_t size)
{
	const ssize_t moved = WriteAt(Position(), buffer, size);
	if (moved > 0)
		Seek(moved, SEEK_CUR);
	return moved;
}

ssize_t BMallocIO::ReadAt(off_t position, void* buffer, size_t size)
{
	if (position < 0 || buffer == nullptr)
		return B_BAD_VALUE;
	const off_t length = off_t(fData.size());
	if (position >= length)
		return 0;
	const size_t count = std::min(size, size_t(length - position));
	std::memcpy(buffer, fData.data() + position, count);
	return ssize_t(count);
}

ssize_t BMallocIO::WriteAt(off_t position, const void* buffer, size_t size)
{
	off_t end;
	// Bounding size first keeps both the cast to off_t and the returned count from turning
	// negative.
	if (position < 0 || buffer == nullptr || size > size_t(SSIZE_MAX)
		|| __builtin_add_overflow(position, off_t(size), &end))
		return B_BAD_VALUE;
	if (size == 0)
		return 0;
	try {
		// Writing 4 bytes at position 10 of a 6-byte stream grows it to 14; a write inside the
		// data leaves the length as it is.
		if (size_t(end) > fData.size())
			fData.resize(size_t(end));
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	} catch (const std::length_error&) {
		return B_NO_MEMORY;
	}
	std::memcpy(fData.data() + position, buffer, size);
	return ssize_t(size);
}

off_t BMallocIO::Seek(off_t position, uint32 seekMode)
{
	const off_t target = seek_target(fPosition, off_t(fData.size()), position, seekMode);
	if (target >= 0)
		fPosition = target;
	return target;
}
