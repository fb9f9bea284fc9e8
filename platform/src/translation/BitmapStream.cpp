/*
 * Presents a bitmap as a byte stream: a header of eight big-endian 32-bit fields, then the raw
 * rows. Reads draw on fHeader and then on the bitmap's own memory. Writes go the other way: header
 * bytes gather in fHeader until it is complete, the bitmap is made from them, and later bytes land
 * in its rows. The stream owns the bitmap until DetachBitmap hands it over and leaves the stream
 * empty.
 */
#include <BitmapStream.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <new>

#include <Bitmap.h>
#include <TranslationDefs.h>

#include "../storage/seek_target.h"

namespace {

// std::bit_cast, which the browser build's C++ library lacks.
template<class To, class From>
To same_bits(const From& from)
{
#if defined(__cpp_lib_bit_cast)
	return std::bit_cast<To>(from);
#else
	return __builtin_bit_cast(To, from);
#endif
}

// The order is the layout of the header: a field starts at four times its value, so kRowBytes, 5,
// is at byte 20. Reordering changes the format.
enum header_field { kMagic, kLeft, kTop, kRight, kBottom, kRowBytes, kSpace, kDataSize };

uint32 load_field(const uint8* header, header_field field)
{
	// Assembled byte by byte, so neither alignment nor the machine's byte order matters: 00 00 01
	// 40 gives 320.
	const uint8* bytes = header + 4 * field;
	return uint32(bytes[0]) << 24 | uint32(bytes[1]) << 16 | uint32(bytes[2]) << 8 | bytes[3];
}

void store_field(uint8* header, header_field field, uint32 value)
{
	uint8* bytes = header + 4 * field;
	for (int shift = 24, i = 0; i < 4; i++, shift -= 8)
		bytes[i] = uint8(value >> shift);
}

void store_header(uint8* header, const BBitmap& bitmap)
{
	const BRect bounds = bitmap.Bounds();
	store_field(header, kMagic, B_TRANSLATOR_BITMAP);
	// Coordinates travel as the bit pattern of the float, not as a rounded integer: 1.0 is stored
	// as 3F 80 00 00.
	store_field(header, kLeft, same_bits<uint32>(bounds.left));
	store_field(header, kTop, same_bits<uint32>(bounds.top));
	store_field(header, kRight, same_bits<uint32>(bounds.right));
	store_field(header, kBottom, same_bits<uint32>(bounds.bottom));
	store_field(header, kRowBytes, uint32(bitmap.BytesPerRow()));
	store_field(header, kSpace, bitmap.ColorSpace());
	store_field(header, kDataSize, uint32(bitmap.BitsLength()));
}

// Whether the rows announced take the data size announced, so that a
// header cannot make the stream allocate more than it says will follow.
bool rows_fill_data(const BRect& bounds, uint32 rowBytes, uint32 dataSize)
{
	// Phrased as a negated range so that NaN, which fails every comparison, is refused too. The
	// conversion to int64 below needs a value in range.
	if (!(bounds.bottom >= 0 && bounds.bottom < float(BBitmap::kMaxPixels)))
		return false;
	// The bottom edge is inclusive: bottom 9 means 10 rows, so 40 bytes a row must announce 400
	// bytes of data.
	return int64(rowBytes) * (int64(bounds.bottom) + 1) == int64(dataSize);
}

// The bitmap a header describes, made only if the header is consistent.
BBitmap* bitmap_for_header(const uint8* header)
{
	const BRect bounds(same_bits<float>(load_field(header, kLeft)),
		same_bits<float>(load_field(header, kTop)),
		same_bits<float>(load_field(header, kRight)),
		same_bits<float>(load_field(header, kBottom)));
	if (load_field(header, kMagic) != B_TRANSLATOR_BITMAP
		|| !rows_fill_data(bounds, load_field(header, kRowBytes), load_field(header, kDataSize)))
		return nullptr;
	auto* bitmap = new (std::nothrow) BBitmap(bounds, color_space(load_field(header, kSpace)));
	// The bitmap works out its own row length. It must agree with the header, since the rows are
	// later copied in as they come, without any conversion.
	if (bitmap != nullptr
		&& (bitmap->InitCheck() != B_OK || uint32(bitmap->BytesPerRow()) != load_field(header, kRowBytes)
			|| uint32(bitmap->BitsLength()) != load_field(header, kDataSize))) {
		delete bitmap;
		return nullptr;
	}
	return bitmap;
}

}

BBitmapStream::BBitmapStream(BBitmap* bitmap) : fBitmap(bitmap)
{
	if (fBitmap != nullptr) {
		store_header(fHeader, *fBitmap);
		fHeaderFill = kHeaderSize;
	}
}

BBitmapStream::~BBitmapStream()
{
	delete fBitmap;
}

off_t BBitmapStream::Length() const
{
	return off_t(fHeaderFill) + (fBitmap != nullptr ? fBitmap->BitsLength() : 0);
}

ssize_t BBitmapStream::ReadAt(off_t position, void* buffer, size_t size)
{
	if (position < 0 || buffer == nullptr)
		return B_BAD_VALUE;
	if (position >= Length())
		return 0;
	size = std::min(size, size_t(Length() - position));
	auto* out = static_cast<uint8*>(buffer);
	// A read may straddle the boundary: with a 32-byte header, 10 bytes from position 28 are 4 of
	// the header and 6 from the start of the rows.
	const size_t fromHeader = position < off_t(kHeaderSize) ? std::min(size, kHeaderSize - size_t(position)) : 0;
	if (fromHeader > 0)
		std::memcpy(out, fHeader + position, fromHeader);
	// fBitmap cannot be null here: without one, Length() ends within the header, and size was cut
	// to that.
	if (size > fromHeader) {
		const auto* bits = static_cast<const uint8*>(fBitmap->Bits());
		std::memcpy(out + fromHeader, bits + (position + off_t(fromHeader) - off_t(kHeaderSize)),
			size - fromHeader);
	}
	return ssize_t(size);
}

ssize_t BBitmapStream::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (position < 0 || buffer == nullptr || size > size_t(SSIZE_MAX))
		return B_BAD_VALUE;
	const auto* in = static_cast<const uint8*>(buffer);
	size_t done = 0;
	if (position < off_t(kHeaderSize)) {
		done = std::min(size, kHeaderSize - size_t(position));
		// Completing the header creates fBitmap, so a single write may carry the header and rows
		// together. That is why fBitmap is tested only after this.
		const status_t status = WriteHeader(size_t(position), in, done);
		if (status != B_OK)
			return status;
	}
	if (done == size)
		return ssize_t(size);
	if (fBitmap == nullptr)
		return B_NO_INIT;
	const off_t at = position + off_t(done) - off_t(kHeaderSize);
	const off_t length = fBitmap->BitsLength();
	// The header fixed the size of the rows, so surplus bytes are not stored; the caller sees a
	// short count, or 0 if nothing fitted.
	if (at >= length)
		return ssize_t(done);
	const size_t count = std::min(size - done, size_t(length - at));
	std::memcpy(static_cast<uint8*>(fBitmap->Bits()) + at, in + done, count);
	return ssize_t(done + count);
}

// The header goes in without gaps; once complete it makes the bitmap, and
// from then on it can only be written again unchanged.
status_t BBitmapStream::WriteHeader(size_t position, const uint8* bytes, size_t size)
{
	if (fBitmap != nullptr)
		return std::memcmp(fHeader + position, bytes, size) == 0 ? B_OK : B_NOT_ALLOWED;
	// WriteAt has already cut size to the header's end, so only a gap before position is left to
	// refuse.
	if (position > fHeaderFill)
		return B_BAD_VALUE;
	std::memcpy(fHeader + position, bytes, size);
	fHeaderFill = std::max(fHeaderFill, position + size);
	if (fHeaderFill < kHeaderSize)
		return B_OK;
	fBitmap = bitmap_for_header(fHeader);
	if (fBitmap != nullptr)
		return B_OK;
	// A refused header is forgotten whole, so the next attempt has to begin again at byte 0.
	fHeaderFill = 0;
	return B_BAD_VALUE;
}

off_t BBitmapStream::Seek(off_t position, uint32 seekMode)
{
	const off_t target = seek_target(fPosition, Length(), position, seekMode);
	if (target >= 0)
		fPosition = target;
	return target;
}

status_t BBitmapStream::DetachBitmap(BBitmap** bitmap)
{
	if (bitmap == nullptr)
		return B_BAD_VALUE;
	*bitmap = fBitmap;
	// The caller owns the bitmap now; clearing the pointer keeps the destructor from deleting it.
	fBitmap = nullptr;
	fHeaderFill = 0;
	fPosition = 0;
	return *bitmap != nullptr ? B_OK : B_ERROR;
}
