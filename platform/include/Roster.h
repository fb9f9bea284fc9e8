// What is known of a running application.
#pragma once

#include <string>

#include <Entry.h>
#include <OS.h>

struct app_info {
	thread_id thread = -1;
	entry_ref ref;			// the executable
	std::string signature;
};
