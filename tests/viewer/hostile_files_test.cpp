// Model files as someone else may write them, through the program: what they
// name outside their folder is not read, what they claim beyond their size
// and what is cut off from them is refused at once, and whatever they hold
// the program says one short line of its own.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "ViewerMessages.h"
#include "model_files.h"
#include "viewer_harness.h"

namespace {

namespace fs = std::filesystem;

// Long enough for any of these files, short enough that a companion file
// the importer opens and waits on (a pipe no one writes) shows as a failed
// run instead of a stalled test.
const std::vector<std::string> kRunOptions = {"--headless", "--size", "64x64", "--import-seconds", "10"};

viewer_test::Run view(const std::string& model, const std::string& folder, std::vector<std::string> options = {})
{
	std::vector<std::string> arguments = kRunOptions;
	arguments.insert(arguments.end(), options.begin(), options.end());
	arguments.push_back(model);
	return viewer_test::run_viewer(arguments, folder);
}

std::string line(const std::string& model, const std::string& what)
{
	return "velmor-view: " + model + ": " + what;
}

std::string outside(const std::string& model, const std::string& reference)
{
	return line(model, reference + " lies outside the model's folder; not read");
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
	const size_t at = text.find(from);
	EXPECT_NE(at, std::string::npos) << from;
	return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The textured square's glTF with its buffer, held as a data URI, named
// by uri instead.
std::string gltfWithBufferAt(const std::string& uri)
{
	std::string text = model_files::gltf_text(model_files::textured_square());
	const std::string start = "\"uri\":\"data:application/octet-stream;base64,";
	const size_t from = text.find(start);
	const size_t to = text.find('"', from + start.size());
	return text.replace(from, to + 1 - from, "\"uri\":\"" + uri + "\"");
}

const char kTriangle[] = "v -1 -1 0\nv 1 -1 0\nv 0 1 0\nf 1 2 3\n";

// A model in folder/model/ and what it names in folder/outside/: pipes
// that no one writes, so that a read of one never ends.
struct Layout {
	std::string folder, model, outside;

	explicit Layout(const std::string& name)
		: folder(viewer_test::fresh_folder(name)), model(folder + "/model"), outside(folder + "/outside")
	{
		fs::create_directories(model);
		fs::create_directories(outside);
	}

	void pipe(const std::string& name) const { EXPECT_EQ(mkfifo((outside + "/" + name).c_str(), 0600), 0); }
	void link(const std::string& name, const std::string& target) const
	{
		fs::create_symlink(target, model + "/" + name);
	}
};

struct OutsideCase {
	const char* name;
	// Writes the model; gives its file name in the model's folder.
	std::function<std::string(const Layout&)> write;
	const char* reference;  // as the line names it
	int exitStatus;
};

void PrintTo(const OutsideCase& c, std::ostream* out)
{
	*out << c.name;
}

// A triangle whose material library, named so, is a pipe outside.
std::string objWithPipedLibrary(const Layout& l, const std::string& library)
{
	l.pipe("pipe.mtl");
	viewer_test::write_file(l.model + "/m.obj", "mtllib " + library + "\n" + kTriangle);
	return "m.obj";
}

class OutsideFiles : public testing::TestWithParam<OutsideCase> {};

// The importer opens no file outside the folder, neither to read it nor to
// see whether it is there: a pipe opened would hold the run until its time
// is up. A buffer not read is missing; a material, too, and the model is
// drawn in its default colour.
TEST_P(OutsideFiles, AreNeitherOpenedNorLookedAt)
{
	const Layout layout(GetParam().name);
	const std::string model = layout.model + "/" + GetParam().write(layout);
	const viewer_test::Run run = view(model, layout.folder);
	EXPECT_EQ(run.exitStatus, GetParam().exitStatus);
	ASSERT_FALSE(run.errorLines.empty());
	EXPECT_EQ(run.errorLines[0], outside(model, GetParam().reference));
	EXPECT_EQ(run.errorLines.size(), GetParam().exitStatus == 0 ? 1u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Table, OutsideFiles,
	testing::Values(
		OutsideCase{"MaterialLibraryAbove",
			[](const Layout& l) { return objWithPipedLibrary(l, "../outside/pipe.mtl"); }, "../outside/pipe.mtl", 0},
		OutsideCase{"MaterialLibraryThroughALink",
			[](const Layout& l) {
				l.link("link.mtl", l.outside + "/pipe.mtl");
				return objWithPipedLibrary(l, "link.mtl");
			},
			"link.mtl", 0},
		OutsideCase{"GltfBufferAbove",
			[](const Layout& l) {
				l.pipe("pipe.bin");
				viewer_test::write_file(l.model + "/m.gltf", gltfWithBufferAt("../outside/pipe.bin"));
				return "m.gltf";
			},
			"../outside/pipe.bin", 1}),
	[](const testing::TestParamInfo<OutsideCase>& info) { return std::string(info.param.name); });

// The model file itself may be a link to elsewhere: its folder is the one
// it is given in.
TEST(OutsideFiles, TheModelThroughALinkIsRead)
{
	const Layout layout("model-link");
	viewer_test::write_file(layout.outside + "/m.obj", kTriangle);
	layout.link("m.obj", layout.outside + "/m.obj");
	const viewer_test::Run run = view(layout.model + "/m.obj", layout.folder);
	EXPECT_EQ(run.exitStatus, 0);
	EXPECT_TRUE(run.errorLines.empty());
}

// The textured square with its texture outside the folder, as an OBJ's
// material or a glTF image names it; with the name of a texture that is
// not there, it is drawn without one.
struct TextureCase {
	const char* name;
	const char* extension;
	std::function<std::string(const Layout&, const std::string& texture)> text;
	// The reference in the line, from the layout.
	std::function<std::string(const Layout&)> reference;
};

void PrintTo(const TextureCase& c, std::ostream* out)
{
	*out << c.name;
}

class OutsideTextures : public testing::TestWithParam<TextureCase> {};

std::string squareObj(const Layout& l, const std::string& texture)
{
	const model_files::TestModel square = model_files::textured_square();
	model_files::write_model(square, model_files::Format::obj, l.model);
	const std::string material = viewer_test::contents(l.model + "/square.mtl");
	viewer_test::write_file(l.model + "/square.mtl", replaced(material, "map_Kd " + square.texture, "map_Kd " + texture));
	return viewer_test::contents(l.model + "/square.obj");
}

std::string squareGltf(const Layout&, const std::string& texture)
{
	const model_files::TestModel square = model_files::textured_square();
	return replaced(model_files::gltf_text(square), "\"uri\":\"" + square.texture + "\"", "\"uri\":\"" + texture + "\"");
}

// The screenshot of the model whose texture is named so, and the run.
viewer_test::Run drawn(const Layout& l, const TextureCase& c, const std::string& texture, const std::string& picture,
	std::vector<std::string> options = {})
{
	const std::string model = l.model + "/square." + c.extension;
	viewer_test::write_file(model, c.text(l, texture));
	options.insert(options.end(), {"--mode", "7", "--screenshot", l.folder + "/" + picture});
	return view(model, l.folder, options);
}

TEST_P(OutsideTextures, AreDrawnWithoutUnlessAllowed)
{
	const Layout layout(GetParam().name);
	ASSERT_TRUE(model_files::write_texture(layout.outside + "/square.png"));
	layout.link("link.png", layout.outside + "/square.png");
	const std::string texture = GetParam().reference(layout);
	const viewer_test::Run without = drawn(layout, GetParam(), "missing.png", "without.png");
	const viewer_test::Run refused = drawn(layout, GetParam(), texture, "refused.png");
	const viewer_test::Run allowed = drawn(layout, GetParam(), texture, "allowed.png", {"--allow-outside-files"});
	const std::string model = layout.model + "/square." + GetParam().extension;
	EXPECT_EQ(refused.exitStatus, 0);
	EXPECT_EQ(refused.errorLines, (std::vector<std::string>{outside(model, GetParam().reference(layout)),
		"velmor-view: last frame written to " + layout.folder + "/refused.png"}));
	const std::string withoutPicture = viewer_test::contents(layout.folder + "/without.png");
	ASSERT_FALSE(withoutPicture.empty());
	EXPECT_EQ(viewer_test::contents(layout.folder + "/refused.png"), withoutPicture);
	EXPECT_EQ(allowed.errorLines.size(), 1u) << "only the line of the picture written";
	EXPECT_NE(viewer_test::contents(layout.folder + "/allowed.png"), withoutPicture);
}

INSTANTIATE_TEST_SUITE_P(Table, OutsideTextures,
	testing::Values(
		TextureCase{"ObjMaterialByAbsolutePath", "obj", squareObj,
			[](const Layout& l) { return l.outside + "/square.png"; }},
		TextureCase{"ObjMaterialThroughALink", "obj", squareObj, [](const Layout&) { return std::string("link.png"); }},
		TextureCase{"GltfImageAbove", "gltf", squareGltf,
			[](const Layout&) { return std::string("../outside/square.png"); }}),
	[](const testing::TestParamInfo<TextureCase>& info) { return std::string(info.param.name); });

// What a material read from outside does: with the option, the colour it
// gives is drawn; without, the default.
TEST(OutsideFiles, AreReadWhenAllowed)
{
	const Layout layout("outside-allowed");
	viewer_test::write_file(layout.outside + "/red.mtl", "newmtl red\nKd 1 0 0\n");
	const std::string model = layout.model + "/m.obj";
	viewer_test::write_file(model, std::string("mtllib ../outside/red.mtl\nusemtl red\n") + kTriangle);
	const auto picture = [&](const std::string& name, std::vector<std::string> options) {
		options.insert(options.end(), {"--mode", "2", "--screenshot", layout.folder + "/" + name});
		return view(model, layout.folder, options);
	};
	const viewer_test::Run refused = picture("refused.png", {});
	const viewer_test::Run allowed = picture("allowed.png", {"--allow-outside-files"});
	EXPECT_EQ(refused.errorLines.at(0), outside(model, "../outside/red.mtl"));
	EXPECT_EQ(allowed.exitStatus, 0);
	EXPECT_EQ(allowed.errorLines.size(), 1u) << "only the line of the picture written";
	EXPECT_NE(viewer_test::contents(layout.folder + "/allowed.png"),
		viewer_test::contents(layout.folder + "/refused.png"));
}

// Files whose size is not what they say; the intact ones they are made
// from load.
struct SizeCase {
	const char* name;
	const char* extension;
	std::function<std::string()> bytes;
	const char* refusal;  // null: the file loads
};

void PrintTo(const SizeCase& c, std::ostream* out)
{
	*out << c.name;
}

std::string withU32(std::string bytes, size_t offset, uint32_t value)
{
	for (size_t i = 0; i < 4; i++)
		bytes[offset + i] = char(value >> (8 * i));
	return bytes;
}

std::string cut(const std::string& bytes, double fraction)
{
	return bytes.substr(0, size_t(double(bytes.size()) * fraction));
}

std::string ringPly()
{
	const std::string folder = viewer_test::fresh_folder("ring-ply");
	return viewer_test::contents(model_files::write_model(model_files::ring(), model_files::Format::ply, folder));
}

std::string ringStl()
{
	const std::string folder = viewer_test::fresh_folder("ring-stl");
	return viewer_test::contents(model_files::write_model(model_files::ring(), model_files::Format::stl, folder));
}

template <class T>
void append(std::string& bytes, const T& value)
{
	bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// One triangle in the first version of binary glTF: a header of 20 bytes,
// the scene's text, then its buffer, whose first bytes read as a length
// far beyond the file.
std::string firstVersionGlb()
{
	std::string buffer;
	for (const float coordinate : {1.0f, 1.0f, 0.0f, 2.0f, 1.0f, 0.0f, 1.0f, 2.0f, 0.0f})
		append(buffer, coordinate);
	for (const uint16_t index : {0, 1, 2, 0})
		append(buffer, index);
	std::string text = "{\"asset\":{\"version\":\"1.0\"},\"extensionsUsed\":[\"KHR_binary_glTF\"],"
		"\"buffers\":{\"binary_glTF\":{\"type\":\"arraybuffer\",\"byteLength\":" + std::to_string(buffer.size())
		+ ",\"uri\":\"data:,\"}},\"bufferViews\":{\"p\":{\"buffer\":\"binary_glTF\",\"byteOffset\":0,\"byteLength\":36,"
		"\"target\":34962},\"i\":{\"buffer\":\"binary_glTF\",\"byteOffset\":36,\"byteLength\":6,\"target\":34963}},"
		"\"accessors\":{\"ap\":{\"bufferView\":\"p\",\"byteOffset\":0,\"componentType\":5126,\"count\":3,"
		"\"type\":\"VEC3\",\"min\":[1,1,0],\"max\":[2,2,0]},\"ai\":{\"bufferView\":\"i\",\"byteOffset\":0,"
		"\"componentType\":5123,\"count\":3,\"type\":\"SCALAR\"}},\"meshes\":{\"m\":{\"primitives\":[{\"attributes\":"
		"{\"POSITION\":\"ap\"},\"indices\":\"ai\",\"mode\":4}]}},\"nodes\":{\"n\":{\"meshes\":[\"m\"]}},"
		"\"scenes\":{\"s\":{\"nodes\":[\"n\"]}},\"scene\":\"s\"}";
	text.resize((text.size() + 3) / 4 * 4, ' ');
	std::string file = "glTF";
	for (const uint32_t field : {1u, uint32_t(20 + text.size() + buffer.size()), uint32_t(text.size()), 0u})
		append(file, field);
	return file + text + buffer;
}

const std::string kOffBody = "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";

constexpr const char* kClaims = "claims more than the file holds";
constexpr const char* kEndsEarly = "the file ends early";

class FileSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(FileSizes, AreBelievedOnlyWithinTheFile)
{
	const std::string folder = viewer_test::fresh_folder(GetParam().name);
	const std::string model = folder + "/model." + GetParam().extension;
	viewer_test::write_file(model, GetParam().bytes());
	const viewer_test::Run run = view(model, folder);
	if (GetParam().refusal == nullptr) {
		EXPECT_EQ(run.exitStatus, 0);
		EXPECT_TRUE(run.errorLines.empty());
		return;
	}
	EXPECT_EQ(run.exitStatus, 1);
	EXPECT_EQ(run.errorLines, std::vector<std::string>{line(model, GetParam().refusal)});
}

INSTANTIATE_TEST_SUITE_P(Table, FileSizes,
	testing::Values(
		SizeCase{"GlbJsonChunkBeyondTheFile", "glb",
			[] { return withU32(model_files::glb_bytes(model_files::cube()), 12, 0xFFFFFFFFu); }, kClaims},
		SizeCase{"GlbLengthBeyondTheFile", "glb",
			[] { return withU32(model_files::glb_bytes(model_files::cube()), 8, 1u << 30); }, kClaims},
		SizeCase{"PlyVerticesBeyondTheFile", "ply", [] { return replaced(ringPly(), "vertex 180", "vertex 4000000000"); },
			kClaims},
		SizeCase{"BinaryPlyFacesBeyondTheFile", "ply",
			[] { return replaced(model_files::binary_ply(model_files::ring()), "face 320", "face 99999999"); }, kClaims},
		SizeCase{"BinaryStlFacetsBeyondTheFile", "stl",
			[] { return withU32(model_files::binary_stl(model_files::cube()), 80, 0x7FFFFFFFu); }, kClaims},
		SizeCase{"OffVerticesBeyondTheFile", "off", [] { return "OFF\n200000000 1 0\n" + kOffBody; }, kClaims},
		SizeCase{"PlyCutInItsFaces", "ply", [] { return cut(ringPly(), 0.94); }, kEndsEarly},
		SizeCase{"PlyCutInItsHeader", "ply",
			[] {
				const std::string ply = ringPly();
				return ply.substr(0, ply.find("end_header"));
			},
			kEndsEarly},
		SizeCase{"BinaryPlyCut", "ply", [] { return cut(model_files::binary_ply(model_files::ring()), 0.9); }, kEndsEarly},
		SizeCase{"AsciiStlWithoutItsEnd", "stl", [] { return cut(ringStl(), 0.5); }, kEndsEarly},
		SizeCase{"Ply", "ply", ringPly, nullptr},
		SizeCase{"BinaryPly", "ply", [] { return model_files::binary_ply(model_files::ring()); }, nullptr},
		SizeCase{"AsciiStl", "stl", ringStl, nullptr},
		SizeCase{"BinaryStlStartingWithSolid", "stl", [] { return model_files::binary_stl(model_files::ring()); },
			nullptr},
		SizeCase{"Off", "off", [] { return "OFF\n3 1 0\n" + kOffBody; }, nullptr},
		SizeCase{"Glb", "glb", [] { return model_files::glb_bytes(model_files::cube()); }, nullptr},
		SizeCase{"GlbFirstVersion", "glb", firstVersionGlb, nullptr}),
	[](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// A model that is a pipe no one writes: the reading process waits on it
// until its time is up.
TEST(Reading, ThatDoesNotEndIsGivenUp)
{
	const std::string folder = viewer_test::fresh_folder("endless");
	const std::string model = folder + "/pipe.obj";
	ASSERT_EQ(mkfifo(model.c_str(), 0600), 0);
	const viewer_test::Run run = view(model, folder, {"--import-seconds", "1"});
	EXPECT_EQ(run.exitStatus, 1);
	EXPECT_EQ(run.errorLines, std::vector<std::string>{line(model, "reading it did not end within 1 s; given up")});
}

// The processes a process's threads have started, as the system lists them.
std::vector<pid_t> children_of(pid_t parent)
{
	std::vector<pid_t> children;
	std::error_code gone;
	for (const fs::directory_entry& thread : fs::directory_iterator("/proc/" + std::to_string(parent) + "/task", gone)) {
		std::ifstream listed(thread.path() / "children");
		for (pid_t child = 0; listed >> child;)
			children.push_back(child);
	}
	return children;
}

// Whether a process still runs: neither gone nor ended and waiting to be
// reaped.
bool running(pid_t process)
{
	std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
	std::string fields;
	std::getline(stat, fields);
	const size_t name = fields.rfind(')');
	return name != std::string::npos && name + 2 < fields.size() && fields[name + 2] != 'Z';
}

// Polls for up to ten seconds: long past any wait of the program's own.
bool eventually(const std::function<bool()>& holds)
{
	for (int tries = 0; tries < 1000; tries++, std::this_thread::sleep_for(std::chrono::milliseconds(10)))
		if (holds())
			return true;
	return false;
}

// A viewer killed while its reading process waits on a pipe no one writes
// leaves no reading process behind.
TEST(Reading, EndsWithTheViewerKilled)
{
	const std::string folder = viewer_test::fresh_folder("killed");
	const std::string model = folder + "/pipe.obj";
	ASSERT_EQ(mkfifo(model.c_str(), 0600), 0);
	std::vector<std::string> arguments = {VELMOR_VIEW_PROGRAM, "--headless", "--import-seconds", "60", model};
	std::vector<char*> argv;
	for (std::string& argument : arguments)
		argv.push_back(argument.data());
	argv.push_back(nullptr);
	pid_t viewer = 0;
	ASSERT_EQ(posix_spawn(&viewer, argv[0], nullptr, nullptr, argv.data(), environ), 0);
	std::vector<pid_t> reading;
	const bool started = eventually([&] { return !(reading = children_of(viewer)).empty(); });
	kill(viewer, SIGKILL);
	waitpid(viewer, nullptr, 0);
	ASSERT_TRUE(started) << "the viewer started no reading process";
	EXPECT_TRUE(eventually([&] { return !running(reading.front()); })) << "the reading process outlived the viewer";
	if (running(reading.front()))
		kill(reading.front(), SIGKILL);
}

// A zip archive of stored entries, each with a CRC that does not match.
std::string zipWithWrongCrcs(const std::vector<std::pair<std::string, std::string>>& entries)
{
	std::string local, central;
	const auto add = [](std::string& to, uint32_t value, size_t bytes) {
		for (size_t i = 0; i < bytes; i++)
			to += char(value >> (8 * i));
	};
	for (const auto& [name, data] : entries) {
		const auto offset = uint32_t(local.size()), size = uint32_t(data.size()), length = uint32_t(name.size());
		add(local, 0x04034B50, 4);
		for (const uint32_t field : {20u, 0u, 0u, 0u, 0u})
			add(local, field, 2);
		for (const uint32_t field : {0u, size, size})
			add(local, field, 4);
		add(local, length, 2);
		add(local, 0, 2);
		local += name + data;
		add(central, 0x02014B50, 4);
		for (const uint32_t field : {20u, 20u, 0u, 0u, 0u, 0u})
			add(central, field, 2);
		for (const uint32_t field : {0u, size, size})
			add(central, field, 4);
		for (const uint32_t field : {length, 0u, 0u, 0u, 0u})
			add(central, field, 2);
		add(central, 0, 4);
		add(central, offset, 4);
		central += name;
	}
	std::string end;
	add(end, 0x06054B50, 4);
	for (const uint32_t field : {0u, 0u, uint32_t(entries.size()), uint32_t(entries.size())})
		add(end, field, 2);
	add(end, uint32_t(central.size()), 4);
	add(end, uint32_t(local.size()), 4);
	add(end, 0, 2);
	return local + central + end;
}

// A one-triangle 3MF whose zip data fails its checks: the importer aborts
// on it, saying so on its own.
std::string threeMfWithWrongCrcs()
{
	return zipWithWrongCrcs({
		{"[Content_Types].xml",
			"<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
			"xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
			"ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"model\" "
			"ContentType=\"application/vnd.ms-package.3dmanufacturing-3dmodel+xml\"/></Types>"},
		{"_rels/.rels",
			"<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
			"xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
			"Target=\"/3D/3dmodel.model\" Id=\"rel0\" "
			"Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/></Relationships>"},
		{"3D/3dmodel.model",
			"<?xml version=\"1.0\" encoding=\"UTF-8\"?><model unit=\"millimeter\" "
			"xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\"><resources><object id=\"1\" "
			"type=\"model\"><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/><vertex x=\"1\" y=\"0\" z=\"0\"/><vertex "
			"x=\"0\" y=\"1\" z=\"0\"/></vertices><triangles><triangle v1=\"0\" v2=\"1\" "
			"v3=\"2\"/></triangles></mesh></object></resources><build><item objectid=\"1\"/></build></model>"},
	});
}

// A folder path of a few hundred characters.
std::string deepFolder(const std::string& base)
{
	std::string folder = base;
	for (int i = 0; i < 4; i++)
		folder += "/" + std::string(90, char('a' + i));
	fs::create_directories(folder);
	return folder;
}

struct MessageCase {
	const char* name;
	// Writes the model into the folder; gives its path.
	std::function<std::string(const std::string& folder)> write;
	// What the one line says after "velmor-view: ", shortened or not.
	std::function<std::string(const std::string& model)> expected;
};

void PrintTo(const MessageCase& c, std::ostream* out)
{
	*out << c.name;
}

class Messages : public testing::TestWithParam<MessageCase> {};

TEST_P(Messages, AreOneShortLineOfTheViewersOwn)
{
	const std::string folder = viewer_test::fresh_folder(GetParam().name);
	const std::string model = GetParam().write(folder);
	const viewer_test::Run run = view(model, folder);
	EXPECT_EQ(run.exitStatus, 1);
	ASSERT_EQ(run.errorLines.size(), 1u);
	EXPECT_LE(run.errorLines[0].size(), viewer::kLongestLine);
	EXPECT_EQ(run.errorLines[0], GetParam().expected(model));
}

INSTANTIATE_TEST_SUITE_P(Table, Messages,
	testing::Values(
		MessageCase{"ReasonQuotingTheFile",
			[](const std::string& folder) {
				viewer_test::write_file(folder + "/m.off", "OFF\n3 1 0\n" + std::string(100000, 'A') + "\n1 0 0\n");
				return folder + "/m.off";
			},
			[](const std::string& model) {
				return line(model, "cannot be read as a model: Cannot parse string \"...\" as a real number: does not "
								   "start with digit or decimal point followed by digit.");
			}},
		MessageCase{"LongPath",
			[](const std::string& folder) {
				const std::string model = deepFolder(folder) + "/m.obj";
				viewer_test::write_file(model, "v 0 0 0\n");
				return model;
			},
			[](const std::string& model) { return line(model, "the model has no triangles").substr(0, 297) + "..."; }},
		MessageCase{"ImporterAborting",
			[](const std::string& folder) {
				viewer_test::write_file(folder + "/m.3mf", threeMfWithWrongCrcs());
				return folder + "/m.3mf";
			},
			[](const std::string& model) { return line(model, "the importer crashed on it (Aborted)"); }}),
	[](const testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

} // namespace
