// The viewer page's import, in a worker of its own with a memory of its
// own: a model file the page wrote into this module's file system, with
// its companion files beside it, read as the native viewer reads it. What
// the native viewer says of the file on standard error is said here, and
// the page shows it; the model goes back to the page in its byte form.
#include <cxxabi.h>
#include <emscripten.h>

#include <cstring>
#include <new>
#include <string>
#include <typeinfo>

#include "Model.h"
#include "ModelBytes.h"
#include "ModelFolder.h"
#include "ViewerMessages.h"

namespace {

// The last model read, kept until the next import.
std::string answer;

// What the exception being handled is. This runtime does not match a
// std::bad_alloc that operator new throws to the program's handlers for
// it (the two type records differ), so a memory failure escapes the
// reading and is told apart here by its type's name.
std::string failureOf(const std::type_info* type)
{
	if (type != nullptr && std::strcmp(type->name(), typeid(std::bad_alloc).name()) == 0)
		return "reading it needs more memory than this run may use";
	return std::string("the importer crashed on it (") + (type != nullptr ? type->name() : "an exception") + ")";
}

bool readModel(const char* path)
{
	viewer::ModelSource source;
	source.path = path;
	viewer::Model model;
	const auto wrong = viewer::load_model(source, model);
	for (const std::string& reference : model.unread)
		viewer::tell(path, viewer::outside_message(reference));
	if (wrong) {
		viewer::tell(path, wrong->message);
		return false;
	}
	answer = viewer::model_bytes(model);
	return true;
}

} // namespace

// 1 when the model was read: its byte form is at *bytes, *size bytes long;
// 0 when it was not, after the lines that say why.
extern "C" EMSCRIPTEN_KEEPALIVE int velmor_import(const char* path, const char** bytes, size_t* size)
{
	answer.clear();
	try {
		if (!readModel(path))
			return 0;
	} catch (...) {
		viewer::tell(path, failureOf(abi::__cxa_current_exception_type()));
		return 0;
	}
	*bytes = answer.data();
	*size = answer.size();
	return 1;
}
