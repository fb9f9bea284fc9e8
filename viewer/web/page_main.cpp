// The viewer's page: main() runs on a worker with the page's query as the
// viewer's command line, and draws each model the page's import worker read,
// turning as in the viewer's window, until the page hands over the next.
// The page shows the frames and hands its input on through the functions
// below.
#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "ModelBytes.h"
#include "PageLink.h"
#include "ViewerMessages.h"
#include "ViewerOptions.h"
#include "ViewerRun.h"

// The page's side, Module.velmorViewer, on the page's main thread.
EM_JS(void, viewer_page_show, (const uint8* rgba, int32 width, int32 height, double number, int last), {
	Module.velmorViewer.show(HEAPU8.slice(rgba, rgba + width * height * 4), width, height, number, last !== 0);
});

namespace {

viewer::web::PageLink page;

// The model's frames, as many as the options ask (0: until the next
// model), each handed to the page.
void drawFrames(velmor& renderer, const viewer::ViewerOptions& options)
{
	viewer::ModelFrames frames(renderer, options);
	page.attach(&frames.input);
	for (int64 number = 1; !page.modelWaiting(); number++) {
		frames.turn(renderer);
		renderer.renderScene();
		const bool last = number == options.frames;
		page.frameDrawn(renderer, number, last);
		if (last)
			break;
	}
	page.attach(nullptr);
}

void show(const viewer::web::HandedModel& handed, viewer::ViewerOptions options)
{
	options.model = handed.file;
	options.mode = page.chosenMode() != 0 ? page.chosenMode() : options.mode;
	viewer::Model model;
	// The import worker told what the file's reading brought; bytes that
	// are not a model would be its fault.
	if (const auto wrong = viewer::model_from_bytes(handed.bytes.get(), handed.size, model)) {
		viewer::tell(handed.file, wrong->message);
		return;
	}
	const std::unique_ptr<velmor> renderer = viewer::show_model(std::move(model), options);
	drawFrames(*renderer, options);
}

} // namespace

int main(int argc, char** argv)
{
	viewer::ViewerOptions options;
	int exitCode = 0;
	if (!viewer::parse_options(argc, argv, options, exitCode))
		return exitCode;
	for (;;)
		show(page.nextModel(), options);
}

// On the page's main thread: 1 when the canvas got a new frame.
extern "C" EMSCRIPTEN_KEEPALIVE int velmor_view_present()
{
	return page.present([](const viewer::web::PageFrame& frame) {
		viewer_page_show(frame.rgba.data(), frame.width, frame.height, double(frame.number), frame.last ? 1 : 0);
	}) ? 1 : 0;
}

// On the page's main thread: the model the import worker read, in size
// bytes the page allocated with malloc, which the viewer frees.
extern "C" EMSCRIPTEN_KEEPALIVE void velmor_view_model(const char* file, char* bytes, size_t size)
{
	page.handModel({file, viewer::web::PageBytes(bytes), size});
}

extern "C" EMSCRIPTEN_KEEPALIVE void velmor_view_input(int kind, int value, int x, int y)
{
	page.input(kind, value, x, y);
}
