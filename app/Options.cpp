#include "Options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

DemoOptions gOptions;

const char kUsage[] =
	"Usage: velmor-demo [options]\n"
	"\n"
	"Shows two turning objects drawn by the velmor software renderer.\n"
	"Click into the window, then F1 to F8 choose the render mode of the\n"
	"second object: wireframe, flat, Gouraud, Phong, environment-mapped, and\n"
	"the textured forms of the last three. Scroll Lock pauses; Alt+A shows the\n"
	"About box. Closing the window prints the average frame rate.\n"
	"\n"
	"Options:\n"
	"  --headless         draw on an in-memory screen instead of a window\n"
	"                     (chosen by itself when there is no display)\n"
	"  --frames N         close after N drawn frames\n"
	"  --seconds S        close after S seconds (default 3 when headless)\n"
	"  --screenshot FILE  write the last frame to FILE as PNG\n"
	"  --scale N          show the window N times larger (whole numbers)\n"
	"  --bench            no pauses between frames; report the time per frame\n"
	"                     spent rendering and copying (use with --frames)\n"
	"  --mode M           the second object's starting render mode, 1 to 8\n"
	"  --help             show this text\n";

bool parseNumber(const char* text, double low, double high, double& value)
{
	char* end = nullptr;
	value = std::strtod(text, &end);
	return end != text && *end == '\0' && value >= low && value <= high;
}

} // namespace

const DemoOptions& demo_options()
{
	return gOptions;
}

void set_demo_options(const DemoOptions& options)
{
	gOptions = options;
}

bool parse_options(int argc, char** argv, DemoOptions& options, int& exitCode)
{
	exitCode = 0;
	for (int i = 1; i < argc; i++) {
		const char* option = argv[i];
		const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
		double number = 0;
		if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0) {
			std::fputs(kUsage, stdout);
			return false;
		} else if (std::strcmp(option, "--headless") == 0) {
			options.headless = true;
		} else if (std::strcmp(option, "--bench") == 0) {
			options.bench = true;
		} else if (std::strcmp(option, "--frames") == 0 && value && parseNumber(value, 1, 1e9, number)) {
			options.frames = int32(number);
			i++;
		} else if (std::strcmp(option, "--seconds") == 0 && value && parseNumber(value, 0.001, 1e7, number)) {
			options.seconds = number;
			i++;
		} else if (std::strcmp(option, "--scale") == 0 && value && parseNumber(value, 1, 16, number)) {
			options.scale = int32(number);
			i++;
		} else if (std::strcmp(option, "--mode") == 0 && value && parseNumber(value, 1, 8, number)) {
			options.mode = int32(number);
			i++;
		} else if (std::strcmp(option, "--screenshot") == 0 && value) {
			options.screenshot = value;
			i++;
		} else {
			std::fprintf(stderr, "velmor-demo: bad option or value: %s\n\n%s", option, kUsage);
			exitCode = 2;
			return false;
		}
	}
	return true;
}
