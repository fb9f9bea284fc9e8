// A model as bytes: what is written is read back as it was, and bytes that
// are cut, padded or lying are refused without building anything on them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include "ModelBytes.h"

namespace {

using viewer::LoadError;
using viewer::Mesh;
using viewer::Model;

// A triangle with texture coordinates and a picture of its own, and a
// square without, after a file that was not read.
Model sample()
{
	Model model;
	Mesh triangle;
	triangle.positions = {{0, -1, 0}, {1, 1, 0}, {-1, 1, 0.5f}};
	triangle.normals = {{0, 0, -1}, {0, 0, -1}, {0.6f, 0, -0.8f}};
	triangle.textureCoordinates = {{0.5f, 0}, {1, 1}, {0, 1}};
	triangle.indices = {0, 1, 2};
	triangle.colour = int32(0xFF806040u);
	triangle.texturePath = "*0";
	triangle.textureBytes = std::string("\x89PNG\0\r\n", 7);
	Mesh square;
	square.positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
	square.normals.assign(4, {0, 0, -1});
	square.indices = {0, 1, 2, 0, 2, 3};
	square.colour = int32(0xFFFFFFFFu);
	model.meshes = {triangle, square};
	model.unread = {"../outside.mtl", ""};
	return model;
}

bool same(const Model& a, const Model& b)
{
	// Every field of a mesh is plain bytes; what was written bit for bit
	// comes back.
	const auto sameBytes = [](const auto& x, const auto& y) {
		return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof x[0]) == 0);
	};
	if (a.unread != b.unread || a.meshes.size() != b.meshes.size())
		return false;
	for (size_t m = 0; m < a.meshes.size(); m++) {
		const Mesh &x = a.meshes[m], &y = b.meshes[m];
		if (!sameBytes(x.positions, y.positions) || !sameBytes(x.normals, y.normals)
			|| !sameBytes(x.textureCoordinates, y.textureCoordinates) || !sameBytes(x.indices, y.indices)
			|| x.colour != y.colour || x.texturePath != y.texturePath || x.textureBytes != y.textureBytes)
			return false;
	}
	return true;
}

TEST(ModelBytes, AModelComesBackAsItWasWritten)
{
	const std::string bytes = viewer::model_bytes(sample());
	Model read;
	const auto wrong = viewer::model_from_bytes(bytes.data(), bytes.size(), read);
	ASSERT_FALSE(wrong) << wrong->message;
	EXPECT_TRUE(same(read, sample()));
}

TEST(ModelBytes, AFailureComesBackWithItsMessageAndTheFilesNotRead)
{
	const std::string bytes = viewer::model_bytes(sample(), LoadError{"the file ends early"});
	Model read;
	const auto wrong = viewer::model_from_bytes(bytes.data(), bytes.size(), read);
	ASSERT_TRUE(wrong);
	EXPECT_EQ(wrong->message, "the file ends early");
	EXPECT_EQ(read.unread, sample().unread);
	EXPECT_TRUE(read.meshes.empty());
}

// Writing stops at the first piece the sink refuses.
TEST(ModelBytes, AStreamThatTakesNoMoreEndsTheWriting)
{
	const size_t whole = viewer::model_bytes(sample()).size();
	for (const size_t room : {size_t(0), size_t(9), whole / 2, whole - 1}) {
		size_t taken = 0;
		const bool written = viewer::write_model_bytes(sample(), std::nullopt, [&](const void*, size_t size) {
			if (taken + size > room)
				return false;
			taken += size;
			return true;
		});
		EXPECT_FALSE(written) << room;
		EXPECT_LE(taken, room);
	}
}

// Every prefix of a whole answer, and the answer with a byte more, is
// refused, and leaves no mesh behind.
TEST(ModelBytes, CutOrPaddedBytesAreRefused)
{
	const std::string bytes = viewer::model_bytes(sample());
	for (size_t size = 0; size < bytes.size(); size++) {
		Model read;
		EXPECT_TRUE(viewer::model_from_bytes(bytes.data(), size, read)) << "cut to " << size << " bytes";
		EXPECT_TRUE(read.meshes.empty()) << "cut to " << size << " bytes";
	}
	const std::string padded = bytes + '\0';
	Model read;
	EXPECT_TRUE(viewer::model_from_bytes(padded.data(), padded.size(), read));
	EXPECT_TRUE(read.meshes.empty());
}

// Where the counts of the sample's bytes lie: the unread list's count, its
// two texts (14 bytes and none), the kind, the mesh count, then the first
// mesh's arrays in order.
constexpr size_t kUnreadCount = 0;
constexpr size_t kFirstText = 8;
constexpr size_t kKind = 8 + (8 + 14) + (8 + 0);
constexpr size_t kMeshCount = kKind + 1;
constexpr size_t kPositionCount = kMeshCount + 8;
constexpr size_t kNormalCount = kPositionCount + 8 + 3 * sizeof(viewer::Point3);

TEST(ModelBytes, AnAnswerNeitherAModelNorAFailureIsRefused)
{
	std::string bytes = viewer::model_bytes(sample());
	bytes[kKind] = 'X';
	Model read;
	const auto wrong = viewer::model_from_bytes(bytes.data(), bytes.size(), read);
	ASSERT_TRUE(wrong);
	EXPECT_EQ(wrong->message, "the reading process gave no answer");
}

struct Lie {
	const char* name;
	std::function<void(Model&)> changeModel;  // before writing
	std::optional<size_t> countAt;             // a count then set to claimed
	uint64 claimed;
};

void PrintTo(const Lie& lie, std::ostream* out)
{
	*out << lie.name;
}

void nothing(Model&) {}

constexpr uint64 kHuge = std::numeric_limits<uint64>::max();

const Lie kLies[] = {
	{"MoreFilesNotReadThanBytes", nothing, kUnreadCount, kHuge},
	{"ATextLongerThanTheBytesLeft", nothing, kFirstText, 1 << 20},
	{"MoreMeshesThanBytes", nothing, kMeshCount, 1u << 30},
	{"PositionsWhoseSizeWrapsAround", nothing, kPositionCount, kHuge / sizeof(viewer::Point3) + 1},
	{"OnePositionMoreThanWritten", nothing, kPositionCount, 4},
	{"MoreNormalsThanBytes", nothing, kNormalCount, 1u << 28},
	{"FewerNormalsThanNodes", [](Model& m) { m.meshes[1].normals.pop_back(); }, {}, 0},
	{"TextureCoordinatesForSomeNodes", [](Model& m) { m.meshes[0].textureCoordinates.pop_back(); }, {}, 0},
	{"PartOfATriangle", [](Model& m) { m.meshes[1].indices.push_back(0); }, {}, 0},
	{"AnIndexPastTheNodes", [](Model& m) { m.meshes[1].indices[4] = 4; }, {}, 0},
	{"APositionNotANumber", [](Model& m) { m.meshes[0].positions[2].z = NAN; }, {}, 0},
	{"APositionTooFar", [](Model& m) { m.meshes[1].positions[0].y = -2e9f; }, {}, 0},
	{"ANormalNotANumber", [](Model& m) { m.meshes[0].normals[1].x = INFINITY; }, {}, 0},
	{"ATextureCoordinateNotANumber", [](Model& m) { m.meshes[0].textureCoordinates[0].v = NAN; }, {}, 0},
};

class Lies : public testing::TestWithParam<Lie> {};

TEST_P(Lies, AreRefusedAndLeaveNoMesh)
{
	Model written = sample();
	GetParam().changeModel(written);
	std::string bytes = viewer::model_bytes(written);
	if (GetParam().countAt)
		std::memcpy(bytes.data() + *GetParam().countAt, &GetParam().claimed, sizeof(uint64));
	Model read;
	const auto wrong = viewer::model_from_bytes(bytes.data(), bytes.size(), read);
	ASSERT_TRUE(wrong);
	EXPECT_NE(wrong->message.find("the reading process gave"), std::string::npos) << wrong->message;
	EXPECT_TRUE(read.meshes.empty());
}

INSTANTIATE_TEST_SUITE_P(ModelBytes, Lies, testing::ValuesIn(kLies),
	[](const testing::TestParamInfo<Lie>& info) { return std::string(info.param.name); });

} // namespace
