// The translators this system knows: PNG and JPEG readers that decode into
// B_RGB32 bitmaps.
#pragma once

#include <DataIO.h>
#include <TranslationDefs.h>

class BMessage;

class BTranslatorRoster {
public:
	static BTranslatorRoster* Default();

	// Decodes source, from its current position, into destination in the
	// wantOutType format; the format of source is told by its first bytes,
	// so info, hints and ioExtension are not needed. A bitmap is written
	// only once the whole image has been decoded. Errors: B_NO_TRANSLATOR
	// for an unknown format or output type, B_NO_MEMORY for an image above
	// BBitmap::kMaxPixels (refused before anything is allocated), B_ERROR
	// for a truncated or corrupt one, or what reading or writing the
	// streams returned.
	status_t Translate(BPositionIO* source, const translator_info* info, BMessage* ioExtension,
		BPositionIO* destination, uint32 wantOutType, uint32 hintType = 0,
		const char* hintMIME = nullptr);

private:
	BTranslatorRoster() = default;
};
