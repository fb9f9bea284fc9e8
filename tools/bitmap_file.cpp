// Decodes a picture with the translation kit and writes it in the kit's own
// bitmap format (BitmapStream.h): how the page's tests read the native
// program's frames.
//
// Usage: velmor-bitmap-file INPUT OUTPUT
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include <Bitmap.h>
#include <BitmapStream.h>

#include "ImageLoader.h"

namespace {

// The stream's bytes: its header, then the pixel rows.
std::vector<char> stream_bytes(BBitmap* bitmap)
{
	BBitmapStream stream(bitmap);
	std::vector<char> bytes(BBitmapStream::kHeaderSize + size_t(bitmap->BitsLength()));
	stream.ReadAt(0, bytes.data(), bytes.size());
	return bytes;
}

bool write_file(const char* path, const std::vector<char>& bytes)
{
	std::ofstream file(path, std::ios::binary);
	file.write(bytes.data(), std::streamsize(bytes.size()));
	return bool(file.flush());
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 3) {
		std::fprintf(stderr, "Usage: velmor-bitmap-file INPUT OUTPUT\n");
		return 2;
	}
	BBitmap* bitmap = load_bitmap(argv[1]);
	if (bitmap == nullptr) {
		std::fprintf(stderr, "velmor-bitmap-file: cannot decode %s\n", argv[1]);
		return 1;
	}
	if (!write_file(argv[2], stream_bytes(bitmap))) {
		std::fprintf(stderr, "velmor-bitmap-file: cannot write %s\n", argv[2]);
		return 1;
	}
	return 0;
}
