// The application object as the screens see it: they post the user's
// requests to it from their own threads.
#pragma once

#include <SupportDefs.h>

class BApplication;

void set_running_app(BApplication* app);
// B_NOT_ALLOWED when there is no application.
status_t post_to_app(uint32 what);
