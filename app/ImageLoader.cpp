#include "ImageLoader.h"

#include <cstdio>

#include <BitmapStream.h>
#include <File.h>
#include <TranslatorRoster.h>

BBitmap* load_bitmap(const char* path)
{
	BBitmap* bitmap = nullptr;
	BBitmapStream stream;
	BTranslatorRoster* roster = BTranslatorRoster::Default();
	BFile file(path, B_READ_ONLY);
	if (file.InitCheck() != B_OK) {
		printf("Error when opening input\n");
		// Seen at once, also when standard output is a pipe or a file.
		fflush(stdout);
		return nullptr;
	}
	roster->Translate(&file, nullptr, nullptr, &stream, B_TRANSLATOR_BITMAP);
	stream.DetachBitmap(&bitmap);
	return bitmap;
}
