// The one place where a C image library's error handler may land.
#pragma once

#include <csetjmp>

// Runs step, which returns whether it succeeded. A library error handler
// called inside it longjmps to jump, and run_guarded then returns false.
// Only step's own frame and the library's are jumped over: they must hold
// nothing with a destructor, so the caller owns every resource.
template <typename Step>
bool run_guarded(std::jmp_buf& jump, const Step& step)
{
	if (setjmp(jump) != 0)
		return false;
	return step();
}
