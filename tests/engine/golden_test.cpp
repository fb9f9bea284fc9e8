// The demo scene against frames computed independently, to the bit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "test_bitmaps.h"
#include "velmor.h"

namespace {

const std::filesystem::path kGoldenDir = VELMOR_GOLDEN_DIR;

// A .raw file: width and height as little-endian uint32, then the values.
struct RawImage {
	int32 width = 0;
	int32 height = 0;
	std::vector<int32> values;
};

uint32 littleEndian(const std::vector<uint8>& bytes, size_t offset)
{
	return uint32(bytes[offset]) | uint32(bytes[offset + 1]) << 8 | uint32(bytes[offset + 2]) << 16
		| uint32(bytes[offset + 3]) << 24;
}

RawImage readRaw(const std::string& name)
{
	std::ifstream file(kGoldenDir / name, std::ios::binary);
	const std::vector<uint8> bytes{std::istreambuf_iterator<char>(file), {}};
	RawImage image;
	if (bytes.size() < 8)
		return image;
	image.width = int32(littleEndian(bytes, 0));
	image.height = int32(littleEndian(bytes, 4));
	const size_t count = size_t(image.width) * size_t(image.height);
	if (bytes.size() != 8 + count * 4)
		return {};
	for (size_t i = 0; i < count; i++)
		image.values.push_back(int32(littleEndian(bytes, 8 + i * 4)));
	return image;
}

std::unique_ptr<BBitmap> loadBitmap(const std::string& name)
{
	const RawImage image = readRaw(name);
	return makeBitmap32(image.width, image.height,
		[&](int32 x, int32 y) { return image.values[size_t(y) * size_t(image.width) + size_t(x)]; });
}

// Runs the lines of scene.txt, one engine call each.
class SceneScript {
public:
	void run(const std::string& line)
	{
		std::istringstream words(line);
		std::string command;
		if (!(words >> command))
			return;
		args.clear();
		for (std::string word; words >> word;)
			args.push_back(word);
		const auto found = commands.find(command);
		if (found == commands.end()) {
			ADD_FAILURE() << "unknown command: " << line;
			return;
		}
		found->second();
	}

private:
	std::unique_ptr<velmor> engine;
	std::vector<std::string> args;

	int32 integer(size_t i) const { return int32(std::strtoll(args.at(i).c_str(), nullptr, 0)); }
	float real(size_t i) const { return std::strtof(args.at(i).c_str(), nullptr); }

	int32& objectField(velmor_object* o, const std::string& field)
	{
		static const std::map<std::string, int32 velmor_object::*> fields = {
			{"mode", &velmor_object::mode}, {"color", &velmor_object::color}, {"texture", &velmor_object::texture}};
		return o->*fields.at(field);
	}

	int32& engineField(const std::string& field)
	{
		static const std::map<std::string, int32 velmor::*> fields = {
			{"ambient", &velmor::ambient}, {"phong", &velmor::phong}, {"reflectivity", &velmor::reflectivity}};
		return (*engine).*fields.at(field);
	}

	void compare(const std::string& name, const int32* ours, const char* what)
	{
		const RawImage theirs = readRaw(name);
		ASSERT_EQ(theirs.width, engine->width) << name;
		ASSERT_EQ(theirs.height, engine->height) << name;
		int32 differences = 0;
		std::ostringstream first;
		for (int32 y = 0; y < theirs.height; y++)
			for (int32 x = 0; x < theirs.width; x++) {
				const size_t p = size_t(y) * size_t(theirs.width) + size_t(x);
				if (ours[p] == theirs.values[p])
					continue;
				if (differences++ == 0)
					first << "first at (" << x << ", " << y << "): ours 0x" << std::hex << uint32(ours[p])
						  << ", theirs 0x" << uint32(theirs.values[p]);
			}
		EXPECT_EQ(differences, 0) << what << " differs from " << name << " in " << differences << " entries, "
								  << first.str();
	}

	const std::map<std::string, std::function<void()>> commands = {
		{"engine", [this] { engine = std::make_unique<velmor>(integer(0), integer(1)); }},
		{"environment", [this] { engine->setEnvironment(loadBitmap(args.at(0)).get()); }},
		{"texture", [this] { engine->addTexture(loadBitmap(args.at(0)).get()); }},
		{"background", [this] { engine->setBackground(loadBitmap(args.at(0)).get()); }},
		{"object", [this] { engine->addObject(integer(0), integer(1)); }},
		{"node", [this] { engine->addNode(integer(0), real(1), real(2), real(3)); }},
		{"triangle", [this] { engine->addTriangle(integer(0), integer(1), integer(2), integer(3)); }},
		{"generateNodeNormals", [this] { engine->generateNodeNormals(integer(0)); }},
		{"generateRotationObject", [this] { engine->generateRotationObject(integer(0), integer(1)); }},
		{"scaleObject", [this] { engine->scaleObject(integer(0), real(1)); }},
		{"rotateObject", [this] { engine->rotateObject(integer(0), real(1), real(2), real(3)); }},
		{"objset", [this] { objectField(engine->objects[integer(0)], args.at(1)) = integer(2); }},
		{"light",
			[this] {
				velmor_vector direction(real(0), real(1), real(2));
				engine->addLight(&direction, integer(3), integer(4));
			}},
		{"set", [this] { engineField(args.at(0)) = integer(1); }},
		{"setPhong", [this] { engine->setPhong(integer(0)); }},
		{"setStatic", [this] { engine->setStatic(); }},
		{"rotateWorld", [this] { engine->rotateWorld(real(0), real(1), real(2)); }},
		{"scaleWorld", [this] { engine->scaleWorld(real(0)); }},
		{"render", [this] { engine->renderScene(); }},
		{"dump", [this] { compare(args.at(0), engine->doubleBuffer, "doubleBuffer"); }},
		{"dumpz", [this] { compare(args.at(0), engine->zBuffer, "zBuffer"); }},
	};
};

TEST(GoldenFrames, DemoSceneMatchesToTheBit)
{
	std::ifstream scene(kGoldenDir / "scene.txt");
	if (!scene)
		GTEST_SKIP() << "no golden frames at " << kGoldenDir << " (set VELMOR_GOLDEN_DIR)";
	SceneScript script;
	int32 dumps = 0;
	for (std::string line; std::getline(scene, line);) {
		dumps += line.rfind("dump", 0) == 0;
		script.run(line);
	}
	EXPECT_EQ(dumps, 6);
}

} // namespace
