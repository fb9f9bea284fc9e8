// Work the kits have taken on and not yet finished: posted messages and
// frame-buffer notifications. A test driver waits on it for quiet.
#pragma once

#include <SupportDefs.h>

void activity_add(int64 count = 1);
void activity_done(int64 count = 1);
// True once nothing is pending, false when timeout microseconds pass first.
bool activity_wait_idle(bigtime_t timeout);
