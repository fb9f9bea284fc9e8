/*
 * Keeps the modifier bits in one atomic word, so threads changing different bits at once lose none
 * of the changes.
 */
#include <InterfaceDefs.h>

#include <atomic>

#include "key_state.h"

namespace {

std::atomic<uint32> modifierBits{0};

} // namespace

uint32 modifiers()
{
	return modifierBits.load();
}

void set_modifier(uint32 bit, bool on)
{
	if (on)
		modifierBits.fetch_or(bit);
	else
		modifierBits.fetch_and(~bit);
}

void toggle_modifier(uint32 bit)
{
	modifierBits.fetch_xor(bit);
}
