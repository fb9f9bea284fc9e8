// Files from elsewhere that the viewer shows although they hold what it has
// no use for, or name their textures as another system writes names.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Model.h"
#include "model_files.h"
#include "viewer_harness.h"

namespace {

// The last frame of the model in mode 7, textured; the lines said.
viewer_test::Run drawnTextured(const std::string& model, const std::string& picture, const std::string& folder)
{
	return viewer_test::run_viewer({"--headless", "--size", "64x64", "--mode", "7", "--screenshot", picture, model}, folder);
}

TEST(Loading, AnAnimationThatRunsPastItsEndIsNoReasonToRefuse)
{
	const std::string folder = viewer_test::fresh_folder("animated");
	viewer_test::write_file(folder + "/walker.b3d", model_files::animated_b3d(model_files::figure()));
	const viewer_test::Run run = drawnTextured(folder + "/walker.b3d", folder + "/walker.png", folder);
	EXPECT_EQ(run.exitStatus, 0) << (run.errorLines.empty() ? "" : run.errorLines[0]);
	EXPECT_FALSE(viewer_test::contents(folder + "/walker.png").empty());
}

// The megabytes a line gives after "PROCESS peaked at ", where it ends
// so; -1 where it does not.
long peakSaid(const std::string& line, const std::string& process)
{
	const std::string phrase = process + " peaked at ";
	const size_t at = line.find(phrase);
	if (at == std::string::npos || line.size() < 3 || line.compare(line.size() - 3, 3, " MB") != 0)
		return -1;
	const std::string number = line.substr(at + phrase.size(), line.size() - 3 - at - phrase.size());
	const bool digits = !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
	return digits ? std::stol(number) : -1;
}

// Each of the two processes' peak is a figure of its own, and a real one.
TEST(Loading, TheBenchSaysTheMostEachProcessHeld)
{
	const std::string folder = viewer_test::fresh_folder("peaks");
	const std::string model = model_files::write_model(model_files::cube(), model_files::Format::ply, folder);
	const viewer_test::Run run = viewer_test::run_viewer({"--headless", "--bench", "--size", "32x32", model}, folder);
	ASSERT_EQ(run.exitStatus, 0);
	ASSERT_EQ(run.errorLines.size(), 2u);
	EXPECT_GT(peakSaid(run.errorLines[0], "the reading process"), 0) << run.errorLines[0];
	EXPECT_GT(peakSaid(run.errorLines[1], "the viewer"), 0) << run.errorLines[1];
}

// A case of a table, shown by its name.
template <class Case>
	requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* out)
{
	*out << c.name;
}

struct WindowsName {
	const char* name;
	const char* written;      // what the MTL file says
	const char* textureFolder; // where the texture lies, below the model's folder
};

class WindowsNames : public testing::TestWithParam<WindowsName> {};

// Drawn as the same model naming its texture plainly, with no line but the
// picture's.
TEST_P(WindowsNames, FindTheTextureInTheModelsFolder)
{
	const std::string folder = viewer_test::fresh_folder(std::string("windows-") + GetParam().name);
	const std::string plain = folder + "/plain", windows = folder + "/windows";
	std::filesystem::create_directories(plain);
	std::filesystem::create_directories(windows + "/" + GetParam().textureFolder);
	const model_files::TestModel square = model_files::textured_square();
	const std::string plainModel = model_files::write_model(square, model_files::Format::obj, plain);
	const std::string windowsModel = model_files::write_model(square, model_files::Format::obj, windows);
	std::filesystem::rename(windows + "/square.png", windows + "/" + GetParam().textureFolder + "/square.png");
	viewer_test::write_file(windows + "/square.mtl", std::string("newmtl surface\nKd 1 1 1\nmap_Kd ") + GetParam().written + "\n");

	ASSERT_EQ(drawnTextured(plainModel, folder + "/plain.png", folder).exitStatus, 0);
	const viewer_test::Run run = drawnTextured(windowsModel, folder + "/windows.png", folder);
	EXPECT_EQ(run.exitStatus, 0);
	EXPECT_EQ(run.errorLines, std::vector<std::string>{"velmor-view: last frame written to " + folder + "/windows.png"});
	const std::string picture = viewer_test::contents(folder + "/windows.png");
	EXPECT_FALSE(picture.empty());
	EXPECT_TRUE(picture == viewer_test::contents(folder + "/plain.png")) << "drawn without its texture: " << folder;
}

INSTANTIATE_TEST_SUITE_P(Table, WindowsNames,
	testing::Values(WindowsName{"DriveAndFolders", "C:\\Users\\me\\Desktop\\bed\\square.png", "."},
		WindowsName{"FoldersBelow", "maps\\square.png", "maps"},
		WindowsName{"FoldersAboveTheModel", "..\\..\\textures\\square.png", "."},
		WindowsName{"RootOfTheDrive", "\\square.png", "."}),
	[](const testing::TestParamInfo<WindowsName>& info) { return std::string(info.param.name); });

// What reading the file in the test's process gives.
std::optional<viewer::LoadError> readInPlace(const std::string& path, viewer::Model& model)
{
	viewer::ModelSource source;
	source.path = path;
	return viewer::load_model(source, model);
}

// Two triangles that share an edge, written as the OBJ format writes
// corners, each its own: which of the second's two shared corners join the
// first's.
struct JoinCase {
	const char* name;
	const char* sharedCorners;  // the second triangle's copies of (1 0 0) and (0 1 0)
	const char* sharedNormal;   // their normal; the first's is 0 0 1
	size_t nodes;
};

class Joining : public testing::TestWithParam<JoinCase> {};

TEST_P(Joining, KeepsOneNodeForCornersAlike)
{
	const std::string folder = viewer_test::fresh_folder(std::string("join-") + GetParam().name);
	viewer_test::write_file(folder + "/two.obj",
		std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\n") + GetParam().sharedCorners + "\nv 1 1 0\nv 9 9 9\nvn 0 0 1\nvn "
			+ GetParam().sharedNormal + "\nf 1//1 2//1 3//1\nf 4//2 6//2 5//2\n");
	viewer::Model model;
	const auto wrong = readInPlace(folder + "/two.obj", model);
	ASSERT_FALSE(wrong) << wrong->message;
	ASSERT_EQ(model.meshes.size(), 1u);
	EXPECT_EQ(model.meshes[0].positions.size(), GetParam().nodes);
	EXPECT_EQ(model.meshes[0].indices.size(), 6u);
}

// The unused vertex (9 9 9) is never a node.
INSTANTIATE_TEST_SUITE_P(Table, Joining,
	testing::Values(JoinCase{"TheSameCorners", "v 1 0 0\nv 0 1 0", "0 0 1", 4},
		JoinCase{"ANormalWithinTheTolerance", "v 1 0 0\nv 0 1 0", "0 0.000003 1", 4},
		JoinCase{"ANormalBeyondIt", "v 1 0 0\nv 0 1 0", "0 0.001 1", 6},
		JoinCase{"AZeroOfEitherSign", "v 1 -0 0\nv -0 1 -0", "0 0 1", 4},
		JoinCase{"APositionOffByItsLastBit", "v 1.0000001 0 0\nv 0 1 0", "0 0 1", 5}),
	[](const testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

// Triangles whose area is below a millionth of a square unit (the file's
// units) go, and a mesh left without one goes with them. A triangle of base
// 0.002 and height 0.00099 has an area of 0.99e-6.
struct AreaCase {
	const char* name;
	const char* groups;  // after the vertices below, as an OBJ file writes them
	size_t meshes;       // 0: the model has no triangles
	size_t triangles;
};

class SmallTriangles : public testing::TestWithParam<AreaCase> {};

TEST_P(SmallTriangles, GoAndTakeTheirMeshesWithThem)
{
	const std::string folder = viewer_test::fresh_folder(std::string("area-") + GetParam().name);
	// 1-3 a large triangle; 4-6 one of 0.99e-6; 4, 5, 7 one of 1.01e-6.
	viewer_test::write_file(folder + "/small.obj",
		std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 5 5 5\nv 5.002 5 5\nv 5.001 5.00099 5\nv 5.001 5.00101 5\n")
			+ GetParam().groups);
	viewer_test::write_file(folder + "/three.mtl", "newmtl a\nKd 1 0 0\nnewmtl b\nKd 0 1 0\nnewmtl c\nKd 0 0 1\n");
	viewer::Model model;
	const auto wrong = readInPlace(folder + "/small.obj", model);
	if (GetParam().meshes == 0) {
		ASSERT_TRUE(wrong);
		EXPECT_EQ(wrong->message, "the model has no triangles");
		return;
	}
	ASSERT_FALSE(wrong) << wrong->message;
	EXPECT_EQ(model.meshes.size(), GetParam().meshes);
	EXPECT_EQ(model.triangleCount(), GetParam().triangles);
	// Each mesh its own material's colour: the meshes kept are the ones
	// that had large triangles.
	if (model.meshes.size() == 2) {
		EXPECT_NE(model.meshes[0].colour, model.meshes[1].colour);
	}
}

INSTANTIATE_TEST_SUITE_P(Table, SmallTriangles,
	testing::Values(AreaCase{"JustBelowTheLeastAreaGoes", "f 1 2 3\nf 4 5 6\n", 1, 1},
		AreaCase{"JustAboveItStays", "f 1 2 3\nf 4 5 7\n", 1, 2},
		AreaCase{"AMeshOfSmallOnesGoesTheOthersStay",
			"mtllib three.mtl\nusemtl a\nf 4 5 6\nusemtl b\nf 1 2 3\nusemtl c\nf 4 5 7\n", 2, 2},
		AreaCase{"OnlySmallOnesLeaveNoTriangle", "f 4 5 6\nf 5 6 4\n", 0, 0}),
	[](const testing::TestParamInfo<AreaCase>& info) { return std::string(info.param.name); });

} // namespace
