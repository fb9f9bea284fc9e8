#include "mesh_scene.h"

#include <filesystem>
#include <map>

#include "DemoScene.h"
#include "ViewerRun.h"
#include "ViewerScene.h"
#include "model_files.h"

namespace mesh_scene {

namespace {

constexpr int32 kTextureSize = 128;
// The texture's name in the model; no file of that name is ever read.
constexpr char kTextureName[] = "synthetic-stripes";

BBitmap* synthetic_texture(const char*)
{
	return demo_scene::synthetic_pictures({1, 1}, {kTextureSize, kTextureSize}).texture.release();
}

} // namespace

const std::string& sphere_file(int32 triangles)
{
	static std::map<int32, std::string> files;
	std::string& path = files[triangles];
	if (path.empty()) {
		const auto folder = std::filesystem::temp_directory_path() / ("velmor-view-bench-" + std::to_string(triangles));
		std::filesystem::create_directories(folder);
		path = model_files::write_model(model_files::sphere(triangles), model_files::Format::ply, folder.string());
	}
	return path;
}

const viewer::Model* textured_sphere(int32 triangles)
{
	static std::map<int32, std::unique_ptr<viewer::Model>> models;
	std::unique_ptr<viewer::Model>& model = models[triangles];
	if (model == nullptr) {
		viewer::ModelSource source;
		source.path = sphere_file(triangles);
		auto loaded = std::make_unique<viewer::Model>();
		if (viewer::load_model(source, *loaded))
			return nullptr;
		for (viewer::Mesh& mesh : loaded->meshes)
			mesh.texturePath = kTextureName;
		model = std::move(loaded);
	}
	return model.get();
}

std::unique_ptr<velmor> make_scene(const viewer::Model& model, int32 width, int32 height, int32 mode)
{
	auto renderer = std::make_unique<velmor>(width, height);
	viewer::SceneParts parts = viewer::untextured(model);
	parts.loadTexture = synthetic_texture;
	viewer::build_scene(renderer.get(), parts, mode);
	viewer::Pose pose;
	viewer::advance(pose);
	viewer::place(renderer.get(), pose);
	return renderer;
}

} // namespace mesh_scene
