// The kit's own bitmap format, the form a BBitmapStream carries: what a
// build without the image libraries reads its pictures from.
#include <BitmapStream.h>
#include <TranslationDefs.h>

#include "codecs.h"

namespace {

constexpr size_t kCopyBlock = 64 * 1024;

// Copies the rest of source into stream; the byte count, or -1 on a read or
// write error.
int64 copy_rest(BPositionIO& source, BBitmapStream& stream)
{
	uint8 block[kCopyBlock];
	int64 total = 0;
	for (;;) {
		const ssize_t count = source.Read(block, sizeof block);
		if (count == 0)
			return total;
		if (count < 0 || stream.Write(block, size_t(count)) != count)
			return -1;
		total += count;
	}
}

} // namespace

bool is_bitmap_signature(const uint8* bytes, size_t length)
{
	return length >= 4
		&& (uint32(bytes[0]) << 24 | uint32(bytes[1]) << 16 | uint32(bytes[2]) << 8 | bytes[3]) == B_TRANSLATOR_BITMAP;
}

status_t decode_bitmap(BPositionIO& source, std::unique_ptr<BBitmap>& bitmap)
{
	BBitmapStream stream;
	const int64 length = copy_rest(source, stream);
	BBitmap* detached = nullptr;
	stream.DetachBitmap(&detached);
	std::unique_ptr<BBitmap> decoded(detached);
	// A header alone, or rows cut short, make no picture.
	if (decoded == nullptr || decoded->ColorSpace() != B_RGB32
		|| length != int64(BBitmapStream::kHeaderSize) + int64(decoded->BitsLength()))
		return B_ERROR;
	bitmap = std::move(decoded);
	return B_OK;
}
