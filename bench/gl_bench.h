// What the GL peer's programs share: the check that a frame drew, the
// driver's names in the benchmarks' context, pictures saved as PNG, and
// their own options taken out of the arguments.
#pragma once

#include <string>
#include <vector>

#include "bench_scene.h"

namespace gl_bench {

// Pixels of frame whose colour is not background's (alpha aside).
int64 changed_pixels(const std::vector<int32>& frame, const int32* background);

// GL_RENDERER and GL_VERSION of the current context, and the Mesa settings
// of the environment, on standard error and in the benchmarks' context.
void report_renderer();

// Packed pixels of that size, row 0 first, as a PNG file; says on standard
// output (or standard error, when it fails) which file it wrote.
bool save_png(const std::string& path, const int32* pixels, bench_scene::Size size);

// Takes the option name out of the arguments; whether it was there.
bool take_flag(int& argc, char** argv, const char* name);
// Takes the option name and the value after it out of the arguments; the
// value, or empty when the option is not there.
std::string take_value(int& argc, char** argv, const char* name);

} // namespace gl_bench
