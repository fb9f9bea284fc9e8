// Writes the seeds of fuzz_model: each test model in each single-file
// format, behind the byte that names the format and the render mode.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "model_files.h"

namespace {

// fuzz_model's list of formats starts with these, in this order; its
// render mode is the byte's tenth, plus 1.
char formatByte(model_files::Format format, int mode)
{
	constexpr int kFormatCount = 10;
	return char(int(format) + kFormatCount * (mode - 1));
}

std::string contents(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 3) {
		std::fprintf(stderr, "Usage: make_model_seeds WORK_FOLDER SEED_FOLDER\n");
		return 2;
	}
	const std::string work = argv[1], seeds = argv[2];
	int mode = 0;
	for (const model_files::TestModel& model : model_files::all_models())
		for (model_files::Format format : model_files::all_formats()) {
			const std::string path = model_files::write_model(model, format, work);
			if (path.empty())
				return 1;
			mode = mode % 8 + 1;
			std::ofstream(seeds + "/" + model.name + "-" + model_files::extension(format), std::ios::binary)
				<< formatByte(format, mode) << contents(path);
		}
	return 0;
}
