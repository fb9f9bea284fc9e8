// Reads each model file named on the command line through the importer as
// built for the browser, and prints one line for each: "FILE: N triangles",
// or "FILE: " and the importer's message for a file it cannot read. Under
// node the program sees the machine's own files.
#include <cstdio>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

namespace {

// The triangles the viewer draws: polygons cut into triangles, points and
// lines dropped.
unsigned long triangle_count(const aiScene& scene)
{
	unsigned long count = 0;
	for (unsigned m = 0; m < scene.mNumMeshes; m++)
		count += scene.mMeshes[m]->mNumFaces;
	return count;
}

}  // namespace

int main(int argc, char** argv)
{
	for (int i = 1; i < argc; i++) {
		Assimp::Importer importer;
		importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
		const aiScene* scene = importer.ReadFile(argv[i], aiProcess_Triangulate | aiProcess_SortByPType);
		if (scene == nullptr)
			std::printf("%s: %s\n", argv[i], importer.GetErrorString());
		else
			std::printf("%s: %lu triangles\n", argv[i], triangle_count(*scene));
	}
	return 0;
}
