// A stream carrying one bitmap: a 32-byte header, then its pixel rows.
#pragma once

#include <DataIO.h>

class BBitmap;

// The header, all fields big-endian 32-bit: B_TRANSLATOR_BITMAP, the bounds
// left, top, right, bottom as floats, bytes per row, the colour space, and
// the byte count of the rows that follow.
//
// Writing a header makes the stream create a bitmap of that shape, which
// the rows written after it fill; reading gives the same bytes back.
class BBitmapStream : public BPositionIO {
public:
	static constexpr size_t kHeaderSize = 32;

	// The stream takes over bitmap.
	explicit BBitmapStream(BBitmap* bitmap = nullptr);
	~BBitmapStream() override;
	BBitmapStream(const BBitmapStream&) = delete;
	BBitmapStream& operator=(const BBitmapStream&) = delete;

	ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
	off_t Seek(off_t position, uint32 seekMode) override;
	off_t Position() const override { return fPosition; }

	// Hands the bitmap over to the caller, who then owns it; sets *bitmap
	// to NULL and returns B_ERROR when the stream holds none.
	status_t DetachBitmap(BBitmap** bitmap);

private:
	off_t Length() const;
	status_t WriteHeader(size_t position, const uint8* bytes, size_t size);

	BBitmap* fBitmap;
	uint8 fHeader[kHeaderSize] = {};
	size_t fHeaderFill = 0;
	off_t fPosition = 0;
};
