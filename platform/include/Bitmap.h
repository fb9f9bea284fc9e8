// An image in memory: rows of pixels of one colour space.
#pragma once

#include <new>

#include <GraphicsDefs.h>
#include <Rect.h>

class BBitmap {
public:
	// Bitmaps larger than this many pixels (64 MiB at 32 bits) are refused
	// instead of allocated, and so are images claiming more.
	static constexpr int64 kMaxPixels = int64(1) << 24;

	BBitmap(BRect bounds, color_space space) : fBounds(bounds), fSpace(space)
	{
		const int32 depth = bytes_per_pixel(space);
		const bool valid = depth > 0 && bounds.left == 0 && bounds.top == 0
			&& bounds.right >= 0 && bounds.bottom >= 0
			&& bounds.right < kMaxPixels && bounds.bottom < kMaxPixels;
		if (!valid)
			return;
		const int64 width = int64(bounds.right) + 1;
		const int64 height = int64(bounds.bottom) + 1;
		if (width * height > kMaxPixels)
			return;
		// Rows start on 4-byte boundaries.
		const int64 bytesPerRow = (width * depth + 3) & ~int64(3);
		fBits = new (std::nothrow) uint8[size_t(bytesPerRow * height)]();
		if (fBits == nullptr) {
			fStatus = B_NO_MEMORY;
			return;
		}
		fBytesPerRow = int32(bytesPerRow);
		fLength = int32(bytesPerRow * height);
		fStatus = B_OK;
	}

	~BBitmap() { delete[] fBits; }
	BBitmap(const BBitmap&) = delete;
	BBitmap& operator=(const BBitmap&) = delete;

	status_t InitCheck() const { return fStatus; }
	void* Bits() const { return fBits; }
	int32 BitsLength() const { return fLength; }
	int32 BytesPerRow() const { return fBytesPerRow; }
	BRect Bounds() const { return fBounds; }
	color_space ColorSpace() const { return fSpace; }

private:
	BRect fBounds;
	color_space fSpace;
	uint8* fBits = nullptr;
	int32 fBytesPerRow = 0;
	int32 fLength = 0;
	status_t fStatus = B_BAD_VALUE;
};
