/*
 * Translates an image stream into the kit's bitmap format. Translate picks a decoder by the first
 * bytes, decodes the whole image into memory, then writes header and pixels to the destination, so
 * a picture that fails to decode leaves the destination untouched. Any other wanted output type is
 * refused before the source is read.
 */
#include <TranslatorRoster.h>

#include <new>

#include <BitmapStream.h>

#include "codecs.h"

namespace {

typedef status_t (*decoder)(BPositionIO& source, std::unique_ptr<BBitmap>& bitmap);

// The decoder for source's format, told by its first bytes, which are read
// without moving the position.
status_t find_decoder(BPositionIO& source, decoder* found)
{
	const off_t start = source.Position();
	if (start < 0)
		return status_t(start);
	uint8 signature[kSignatureSize];
	// A source shorter than a signature gives a smaller length, which the tests receive so that
	// they can ignore the unfilled rest of the array.
	const ssize_t length = source.ReadAt(start, signature, sizeof signature);
	if (length < 0)
		return status_t(length);
	if (is_png_signature(signature, size_t(length)))
		*found = decode_png;
	else if (is_jpeg_signature(signature, size_t(length)))
		*found = decode_jpeg;
	else if (is_bitmap_signature(signature, size_t(length)))
		*found = decode_bitmap;
	else
		return B_NO_TRANSLATOR;
	return B_OK;
}

status_t write_fully(BPositionIO& destination, const void* data, size_t size)
{
	const auto* bytes = static_cast<const uint8*>(data);
	while (size > 0) {
		const ssize_t count = destination.Write(bytes, size);
		// A write that takes nothing counts as an error; retrying it could loop forever.
		if (count <= 0)
			return count < 0 ? status_t(count) : B_IO_ERROR;
		bytes += count;
		size -= size_t(count);
	}
	return B_OK;
}

// The bitmap in the form a BBitmapStream carries.
status_t write_bitmap(std::unique_ptr<BBitmap> bitmap, BPositionIO& destination)
{
	// Fetched before release() empties the pointer. The carrier then owns the bitmap, and bits
	// stays valid until it goes out of scope, after the last write.
	const void* bits = bitmap->Bits();
	const size_t length = size_t(bitmap->BitsLength());
	BBitmapStream carrier(bitmap.release());
	uint8 header[BBitmapStream::kHeaderSize];
	// Only the header passes through the carrier; the pixels go straight from the bitmap's memory,
	// without a second copy.
	carrier.ReadAt(0, header, sizeof header);
	const status_t status = write_fully(destination, header, sizeof header);
	return status != B_OK ? status : write_fully(destination, bits, length);
}

}

std::unique_ptr<BBitmap> make_rgb32_bitmap(uint32 width, uint32 height)
{
	// Zero is refused because width - 1 would wrap around. The product is taken in 64 bits: 65536
	// x 65536 would come out as 0 in 32.
	if (width == 0 || height == 0 || int64(width) * int64(height) > BBitmap::kMaxPixels)
		return nullptr;
	// Bounds are inclusive, so a width of 640 makes the right edge 639.
	std::unique_ptr<BBitmap> bitmap(
		new (std::nothrow) BBitmap(BRect(0, 0, float(width - 1), float(height - 1)), B_RGB32));
	if (bitmap == nullptr || bitmap->InitCheck() != B_OK)
		return nullptr;
	return bitmap;
}

BTranslatorRoster* BTranslatorRoster::Default()
{
	// Made on the first call and shared by all callers, who must not delete it.
	static BTranslatorRoster roster;
	return &roster;
}

status_t BTranslatorRoster::Translate(BPositionIO* source, const translator_info*, BMessage*,
	BPositionIO* destination, uint32 wantOutType, uint32, const char*)
{
	if (source == nullptr || destination == nullptr)
		return B_BAD_VALUE;
	if (wantOutType != B_TRANSLATOR_BITMAP)
		return B_NO_TRANSLATOR;
	decoder decode = nullptr;
	status_t status = find_decoder(*source, &decode);
	if (status != B_OK)
		return status;
	std::unique_ptr<BBitmap> bitmap;
	status = decode(*source, bitmap);
	return status != B_OK ? status : write_bitmap(std::move(bitmap), *destination);
}
