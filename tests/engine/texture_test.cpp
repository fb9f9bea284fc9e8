// The texture store, texel sampling and the textured modes 6 to 8.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "test_bitmaps.h"
#include "triangle_scene.h"

namespace {

// Adds bitmaps to the texture store and checks what is stored, then draws single spans and whole
// triangles and compares their pixels with texels picked by hand and shaded through getColor. The
// texel pattern here varies with both x and y, so that sampling a wrong position shows as a wrong
// colour. The span tests fill the engine's row arrays themselves, while the triangle tests go
// through the nodes' tx and ty. The last group holds modes 6 to 8 against the untextured modes
// three below them.
int32 texelValue(int32 x, int32 y)
{
	return int32(0xFF000000u) | (x * 37 + y * 11) << 8 | (x * 5 + y * 3);
}

void addPatternTexture(velmor& engine, int32 width, int32 height)
{
	// The bitmap is gone at the end of this statement, so the texture has to own its pixels.
	engine.addTexture(make_bitmap32(width, height, texelValue).get());
}

// Textures are numbered from 1, so 20 slots hold 19 of them and the twentieth makes the store grow
// to 30. Growing may move the array of pointers but not the textures: every pointer noted on the
// way must still be in its place.
TEST(TextureStore, GrowsAtTheTwentiethTexture)
{
	TriangleScene scene;
	velmor& e = *scene.engine;
	std::vector<velmor_texture*> added;
	for (int32 n = 1; n <= 20; n++) {
		addPatternTexture(e, 2, 2);
		added.push_back(e.textures[n]);
		EXPECT_EQ(e.textureCount, n);
		EXPECT_EQ(e.textureCapacity, n < 20 ? 20 : 30) << "after texture " << n;
	}
	for (int32 n = 1; n <= 20; n++)
		EXPECT_EQ(e.textures[n], added[size_t(n - 1)]) << "texture " << n;
}

// Width and height differ, so that a mix-up of the two in the row stride would show.
TEST(TextureStore, CopiesTheBitmapRowByRow)
{
	TriangleScene scene;
	addPatternTexture(*scene.engine, 256, 128);
	const velmor_texture* t = scene.engine->textures[1];
	ASSERT_EQ(t->width, 256);
	ASSERT_EQ(t->height, 128);
	for (int32 y = 0; y < 128; y++)
		for (int32 x = 0; x < 256; x++)
			ASSERT_EQ(t->pixels[x + y * 256], texelValue(x, y)) << "texel (" << x << ", " << y << ")";
}

// Any 32-bit bitmap gives the texels it holds; one of another pixel size or
// without pixels a 1 x 1 black texture; its index is kept either way.
TEST(TextureStore, OtherBitmapsGiveOnlyTexelsTheyHold)
{
	struct Case {
		const char* name;
		std::unique_ptr<BBitmap> bitmap;
		int32 width, height;
		// Whether the texture must hold the bitmap's own bytes; otherwise it must be a single
		// texel of zeros.
		bool copied;
	};
	Case cases[] = {
		{"32-bit with alpha", makeBitmap(20, 10, B_RGBA32), 20, 10, true},
		{"24-bit", makeBitmap(200, 200, B_RGB24), 1, 1, false},
		{"8-bit", makeBitmap(128, 128, B_GRAY8), 1, 1, false},
		{"no bounds", std::make_unique<BBitmap>(BRect(), B_RGB32), 1, 1, false},
		{"bounds not at the origin", std::make_unique<BBitmap>(BRect(4, 4, 20, 20), B_RGB32), 1, 1, false},
		{"too large to allocate", std::make_unique<BBitmap>(BRect(0, 0, 1e6f, 1e6f), B_RGB32), 1, 1, false},
	};
	TriangleScene scene;
	int32 index = 0;
	for (Case& c : cases) {
		// The bitmap that is too large, about 4 TB, has no pixels to fill.
		if (c.bitmap->Bits() != nullptr)
			for (int32 i = 0; i < c.bitmap->BitsLength(); i++)
				static_cast<uint8*>(c.bitmap->Bits())[i] = uint8(i * 7 + 1);
		scene.engine->addTexture(c.bitmap.get());
		// The index advances for refused bitmaps too, so the numbers of later textures do not
		// shift.
		ASSERT_EQ(scene.engine->textureCount, ++index) << c.name;
		const velmor_texture* t = scene.engine->textures[index];
		EXPECT_EQ(t->width, c.width) << c.name;
		EXPECT_EQ(t->height, c.height) << c.name;
		const size_t bytes = size_t(t->width) * size_t(t->height) * 4;
		std::vector<uint8> expected(bytes, 0);
		if (c.copied)
			std::memcpy(expected.data(), c.bitmap->Bits(), bytes);
		EXPECT_EQ(std::memcmp(t->pixels, expected.data(), bytes), 0) << c.name;
	}
}

// A span with a constant intensity over a row of texels shows which texel
// each pixel samples.
class SamplingTest : public ::testing::Test {
protected:
	static constexpr int32 kRow = 2;
	static constexpr int32 kIntensity = 160;
	TriangleScene scene;

	// Draws columns 0 ... columns - 1 of one row with texture 1, which must have been added
	// before. Coordinates are 16.16, and the right end is set to u + columns * du so that the step
	// per column comes out as exactly du. Depth is 0 throughout, and the intensity carries 8
	// fraction bits.
	void drawSpan(int32 columns, int32 u, int32 du, int32 v = 0, int32 dv = 0)
	{
		velmor& e = *scene.engine;
		e.x1[kRow] = 0;
		e.x2[kRow] = columns;
		e.z1[kRow] = e.z2[kRow] = 0;
		e.i1[kRow] = e.i2[kRow] = kIntensity << 8;
		e.tx1[kRow] = u;
		e.tx2[kRow] = u + columns * du;
		e.ty1[kRow] = v;
		e.ty2[kRow] = v + columns * dv;
		e.drawGouraudTextureLine(kRow, 1);
	}
	int32 sampled(int32 column) const { return scene.pixel(column, kRow); }
	int32 shadedTexel(int32 x, int32 y) const
	{
		return scene.engine->getColor(scene.engine->textures[1]->pixels[x + y * scene.engine->textures[1]->width],
			kIntensity);
	}
};

// The first pixel turns -3.5 into 3.5, and the steps go on from there: 4.5, then 5.5, so texels 3,
// 4 and 5. Taking the magnitude afresh at each pixel would give 3, 2 and 1.
TEST_F(SamplingTest, NegativeCoordinatesTurnPositiveForTheRestOfTheSpan)
{
	addPatternTexture(*scene.engine, 8, 4);
	drawSpan(3, -229376, 65536);  // u from -3.5 texels, one texel a column
	for (int32 x = 0; x < 3; x++)
		EXPECT_EQ(sampled(x), shadedTexel(3 + x, 0)) << "column " << x;
}

TEST_F(SamplingTest, APixelBehindTheDepthLeavesTheCoordinatesAlone)
{
	addPatternTexture(*scene.engine, 8, 4);
	// A depth of -5 is nearer than the span's 0, so column 0 is not drawn and its coordinates keep
	// their sign. The turn happens at column 1 instead, from -2.5 to 2.5.
	scene.engine->zBuffer[kRow * scene.engine->width] = -5;
	drawSpan(3, -229376, 65536, -2 * 65536 - 1, 0);  // u from -3.5 texels, v at -2.00002
	EXPECT_EQ(scene.depth(0, kRow), -5);
	EXPECT_EQ(sampled(1), shadedTexel(2, 2));  // |-2.5|
	EXPECT_EQ(sampled(2), shadedTexel(3, 2));  // 2.5 + 1
}

TEST_F(SamplingTest, CoordinatesWrapByRemainders)
{
	addPatternTexture(*scene.engine, 5, 3);
	drawSpan(4, 7 * 65536, 65536, 4 * 65536 + 100, -2 * 65536);  // u 7, 8, 9, 10; v 4.0, 2.0, 0.0, -2.0
	// Over 5 x 3 texels, u 7 ... 10 leaves 2, 3, 4, 0. The last v is -2 * 65536 + 100, whose
	// magnitude is just under 2 and so falls in row 1, not 2.
	const int32 expected[][2] = {{2, 1}, {3, 2}, {4, 0}, {0, 1}};
	for (int32 x = 0; x < 4; x++)
		EXPECT_EQ(sampled(x), shadedTexel(expected[x][0], expected[x][1])) << "column " << x;
}

// The magnitude of INT32_MIN is 2147483648, which does not fit an int32. In whole texels it is
// 32768, giving column 3 and row 2.
TEST_F(SamplingTest, TheMostNegativeCoordinateHasAMagnitude)
{
	addPatternTexture(*scene.engine, 5, 3);
	drawSpan(1, INT32_MIN, 0, INT32_MIN, 0);
	EXPECT_EQ(sampled(0), shadedTexel(32768 % 5, 32768 % 3));
}

// Node coordinates reach the span as tx * width * 65536 in float.
TEST(TextureCoordinates, NodeCoordinatesScaleByTheTextureSize)
{
	struct Case {
		float tx;
		int32 width;
		int32 column;
	};
	// For example, 1.5 * 256 = 384 wraps to column 128, and -0.25 * 8 = -2 turns into column 2.
	const Case cases[] = {{1.5f, 256, 128}, {1.0f, 256, 0}, {-0.25f, 8, 2}, {2.9f, 10, 9}, {0.999f, 7, 6}};
	for (const Case& c : cases) {
		TriangleScene scene;
		velmor& e = *scene.engine;
		addPatternTexture(e, c.width, 4);
		scene.addLight(0, 0, 1, 150);
		scene.object()->texture = 1;
		// With the same coordinates at all three corners, every pixel samples one texel; ty 0.5 of
		// 4 rows is row 2.
		for (int32 i = 1; i <= 3; i++) {
			scene.node(i)->tx = c.tx;
			scene.node(i)->ty = 0.5f;
		}
		scene.place({1, 1}, {14, 4}, {3, 11});
		scene.draw(6);
		const int32 colour = e.getColor(texelValue(c.column, 2), e.getIntensity(scene.node(1)->n2));
		int32 drawn = 0;
		for (int32 y = 0; y < e.height; y++)
			for (int32 x = 0; x < e.width; x++)
				if (scene.drawn(x, y)) {
					ASSERT_EQ(scene.pixel(x, y), colour) << "tx " << c.tx << " on width " << c.width;
					drawn++;
				}
		// Without this, a triangle that drew no pixel would pass.
		EXPECT_GT(drawn, 0);
	}
}

// A textured triangle over lights, an environment and varied normals.
class TexturedModesTest : public ::testing::Test {
protected:
	// Returns the image followed by the depths, so that one comparison covers both. The texture is
	// a single texel, to which any coordinate wraps, so the uneven tx and ty must not show.
	// setStatic has to follow the lights, whose effect it freezes.
	static std::vector<int32> render(int32 mode, int32 texture, int32 colour, bool frozen, bool withTexture = true)
	{
		TriangleScene scene;
		velmor& e = *scene.engine;
		scene.light();
		if (withTexture)
			e.addTexture(make_bitmap32(1, 1, [=](int32, int32) { return colour | int32(0xFF000000); }).get());
		if (frozen)
			e.setStatic();
		scene.object()->color = colour;
		scene.object()->texture = texture;
		scene.setNormal(3, -1, 0, 0);
		scene.node(1)->tx = -0.7f;
		scene.node(2)->ty = 3.2f;
		scene.place({1, 1, 100}, {14, 4, -9000}, {3, 11, 40000});
		scene.draw(mode);
		std::vector<int32> result = scene.image();
		const std::vector<int32> depths = scene.depths();
		result.insert(result.end(), depths.begin(), depths.end());
		return result;
	}
};

TEST_F(TexturedModesTest, ATextureOfTheObjectsColourDrawsTheUntexturedImage)
{
	for (bool frozen : {false, true})
		for (int32 mode = 6; mode <= 8; mode++)
			EXPECT_EQ(render(mode, 1, TriangleScene::kColour, frozen),
				render(mode - 3, 1, TriangleScene::kColour, frozen))
				<< "mode " << mode << (frozen ? ", static" : ", live");
}

TEST_F(TexturedModesTest, AMissingTextureDrawsTheUntexturedImage)
{
	const int32 colour = 0x00336699;
	for (int32 mode = 6; mode <= 8; mode++) {
		const std::vector<int32> untextured = render(mode - 3, 0, colour, false);
		// No texture has index 0, negative indices are out of range, and 2 is one past the only
		// texture added.
		for (int32 texture : {0, -1, 2, INT32_MIN})
			EXPECT_EQ(render(mode, texture, colour, false), untextured) << "mode " << mode << ", texture " << texture;
		EXPECT_EQ(render(mode, 1, colour, false, false), untextured) << "mode " << mode << " with no texture added";
	}
}

TEST_F(TexturedModesTest, TheObjectsColourPlaysNoPartOnceTextured)
{
	for (int32 mode = 6; mode <= 8; mode++) {
		TriangleScene scene;
		addPatternTexture(*scene.engine, 4, 4);
		scene.object()->texture = 1;
		scene.place({1, 1}, {14, 4}, {3, 11});
		scene.draw(mode);
		const std::vector<int32> before = scene.image();
		scene.object()->color = 0x00FF00FF;
		// Cleared so that the comparison sees the second drawing and not pixels left by the first.
		scene.engine->clearDoubleBuffer();
		scene.draw(mode);
		EXPECT_EQ(scene.image(), before) << "mode " << mode;
	}
}

} // namespace
