// The golden frames of the demo scene: files computed independently of
// this code, which the renderer must reproduce to the bit.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "test_bitmaps.h"

namespace golden {

inline const std::filesystem::path kDir = VELMOR_GOLDEN_DIR;

// True when the files are there; tests skip without them.
inline bool available()
{
	return std::filesystem::exists(kDir / "scene.txt");
}

// A .raw file: width and height as little-endian uint32, then the values.
struct RawImage {
	int32 width = 0;
	int32 height = 0;
	std::vector<int32> values;
};

inline uint32 littleEndian(const std::vector<uint8>& bytes, size_t offset)
{
	return uint32(bytes[offset]) | uint32(bytes[offset + 1]) << 8 | uint32(bytes[offset + 2]) << 16
		| uint32(bytes[offset + 3]) << 24;
}

inline RawImage readRaw(const std::string& name)
{
	std::ifstream file(kDir / name, std::ios::binary);
	const std::vector<uint8> bytes{std::istreambuf_iterator<char>(file), {}};
	RawImage image;
	if (bytes.size() < 8)
		return image;
	image.width = int32(littleEndian(bytes, 0));
	image.height = int32(littleEndian(bytes, 4));
	const size_t count = size_t(image.width) * size_t(image.height);
	if (bytes.size() != 8 + count * 4)
		return {};
	for (size_t i = 0; i < count; i++)
		image.values.push_back(int32(littleEndian(bytes, 8 + i * 4)));
	return image;
}

inline std::unique_ptr<BBitmap> loadBitmap(const std::string& name)
{
	const RawImage image = readRaw(name);
	return make_bitmap32(image.width, image.height,
		[&](int32 x, int32 y) { return image.values[size_t(y) * size_t(image.width) + size_t(x)]; });
}

// Checks one buffer of width x height entries against a .raw file,
// naming the first differing entry.
inline void compare(const std::string& name, const int32* ours, int32 width, int32 height, const char* what)
{
	const RawImage theirs = readRaw(name);
	ASSERT_EQ(theirs.width, width) << name;
	ASSERT_EQ(theirs.height, height) << name;
	int32 differences = 0;
	std::ostringstream first;
	for (int32 y = 0; y < theirs.height; y++)
		for (int32 x = 0; x < theirs.width; x++) {
			const size_t p = size_t(y) * size_t(theirs.width) + size_t(x);
			if (ours[p] == theirs.values[p])
				continue;
			if (differences++ == 0)
				first << "first at (" << x << ", " << y << "): ours 0x" << std::hex << uint32(ours[p])
					  << ", theirs 0x" << uint32(theirs.values[p]);
		}
	EXPECT_EQ(differences, 0) << what << " differs from " << name << " in " << differences << " entries, "
							  << first.str();
}

} // namespace golden
