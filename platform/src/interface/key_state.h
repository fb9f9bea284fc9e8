// The modifier bits the screens keep for modifiers().
#pragma once

#include <SupportDefs.h>

void set_modifier(uint32 bit, bool on);
void toggle_modifier(uint32 bit);
