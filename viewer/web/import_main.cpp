// The viewer page's import, in a worker of its own with a memory of its
// own: a model file the page wrote into this module's file system, with
// its companion files beside it, read as the native viewer reads it, and
// handed back in the model's byte form, which the page's program tells
// about as the native viewer does.
#include <emscripten.h>

#include <string>

#include "Model.h"
#include "ModelBytes.h"

namespace {

// The last answer, kept until the next import.
std::string answer;

} // namespace

// The model's byte form, or an error's; its size in *size.
extern "C" EMSCRIPTEN_KEEPALIVE const char* velmor_import(const char* path, size_t* size)
{
	viewer::ModelSource source;
	source.path = path;
	viewer::Model model;
	const auto wrong = viewer::load_model(source, model);
	answer = viewer::model_bytes(model, wrong);
	*size = answer.size();
	return answer.data();
}
