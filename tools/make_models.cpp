// Writes the viewer's test models, each in every format, into a folder.
#include <cstdio>

#include "model_files.h"

int main(int argc, char** argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "Usage: velmor-make-models FOLDER\n"
			"Writes a cube, the demo's ring and a textured square into FOLDER as OBJ with MTL,\n"
			"PLY, STL and glTF.\n");
		return 2;
	}
	bool ok = true;
	for (const model_files::TestModel& model : model_files::all_models())
		for (model_files::Format format : model_files::all_formats()) {
			const std::string path = model_files::write_model(model, format, argv[1]);
			std::fprintf(stderr, path.empty() ? "velmor-make-models: could not write %s\n" : "velmor-make-models: wrote %s\n",
				path.empty() ? model.name.c_str() : path.c_str());
			ok = ok && !path.empty();
		}
	return ok ? 0 : 1;
}
