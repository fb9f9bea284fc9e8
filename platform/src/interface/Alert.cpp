/*
 * Collects an alert's texts and shows it through the screen, blocking the caller until a button is
 * chosen.
 */
#include <Alert.h>

#include <algorithm>

#include "screen/screen.h"

BAlert::BAlert(const char* title, const char* text, const char* button1, const char* button2,
	const char* button3, button_width, alert_type type)
	: fTitle(title != nullptr ? title : ""), fText(text != nullptr ? text : ""), fType(type)
{
	for (const char* label : {button1, button2, button3}) {
		if (label != nullptr)
			fButtons.emplace_back(label);
	}
}

int32 BAlert::Go()
{
	const int32 pressed = the_screen().ShowAlert({fTitle, fText, fButtons, fType});
	// The alert must come from new, and callers must not touch it after Go().
	delete this;
	return pressed;
}
