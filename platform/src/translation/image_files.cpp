/*
 * Checks an image's arguments before writing and settles the file afterwards.
 */
#include "codecs.h"

bool is_valid_image(const uint32* pixels, int32 width, int32 height, int32 bytesPerRow)
{
	return pixels != nullptr && width > 0 && height > 0 && int64(bytesPerRow) >= int64(width) * 4;
}

status_t close_written_file(std::FILE* file, const char* path, bool written)
{
	// Closing flushes buffered bytes and so can fail even after every write succeeded.
	const bool closed = std::fclose(file) == 0;
	if (written && closed)
		return B_OK;
	std::remove(path);
	return B_IO_ERROR;
}
