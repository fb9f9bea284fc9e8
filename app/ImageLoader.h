// Decodes an image file of any format the translation kit knows into a
// newly made 32-bit bitmap that the caller owns.
#pragma once

#include <cstddef>

class BBitmap;

// Null when the file cannot be opened ("Error when opening input" is then
// printed) or cannot be decoded (silently).
BBitmap* load_bitmap(const char* path);

// The same for an image file's bytes in memory; null when they cannot be
// decoded.
BBitmap* decode_bitmap(const void* bytes, size_t size);
