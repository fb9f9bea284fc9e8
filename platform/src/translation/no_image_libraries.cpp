// A build without libpng and libjpeg, as in the browser: no picture of those
// formats is recognised, decoded or written.
#include <ImageWriter.h>

#include "codecs.h"

bool is_png_signature(const uint8*, size_t)
{
	return false;
}

bool is_jpeg_signature(const uint8*, size_t)
{
	return false;
}

status_t decode_png(BPositionIO&, std::unique_ptr<BBitmap>&)
{
	return B_NO_TRANSLATOR;
}

status_t decode_jpeg(BPositionIO&, std::unique_ptr<BBitmap>&)
{
	return B_NO_TRANSLATOR;
}

status_t write_png(const char*, const uint32*, int32, int32, int32)
{
	return B_ERROR;
}

status_t write_jpeg(const char*, const uint32*, int32, int32, int32, int)
{
	return B_ERROR;
}
