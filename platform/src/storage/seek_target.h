// Seeking within a stream whose length is known.
#pragma once

#include <sys/types.h>

#include <SupportDefs.h>

// Where a seek of offset from mode (SEEK_SET, SEEK_CUR, SEEK_END) lands in a
// stream at current of the given length; B_BAD_VALUE for an unknown mode, a
// negative result or an overflow.
off_t seek_target(off_t current, off_t length, off_t offset, uint32 mode);
