// Type codes and descriptions shared by translators and their users.
#pragma once

#include <SupportDefs.h>

typedef uint32 translator_id;

enum : uint32 {
	// 'bits': a bitmap, as a BBitmapStream carries it.
	B_TRANSLATOR_BITMAP = 0x62697473,
};

// One translator's view of a format it handles.
struct translator_info {
	uint32 type;
	translator_id translator;
	uint32 group;
	float quality;
	float capability;
	char name[251];
	char MIME[251];
};
