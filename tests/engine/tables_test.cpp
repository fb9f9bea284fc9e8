// The lighting, colour ramp and environment tables and their lookups.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "demo_frames.h"
#include "l_lookup.h"
#include "render_modes.h"
#include "test_bitmaps.h"
#include "velmor.h"

namespace {

// Checks the engine's lookup tables in two ways: single entries against values worked out by hand,
// and the results of getIntensity, getEnvironment and getColor against what those entries should
// give. Each fixture test starts from its own 16 x 16 engine, so lights, ambient and phong set in
// one test do not reach another. Tables are indexed as first coordinate * 256 + second. The last
// tests leave the fixture and draw whole demo scenes, to show that rendering reads the static
// tables as they stand in memory.
class TablesTest : public ::testing::Test {
protected:
	std::unique_ptr<velmor> engine = std::make_unique<velmor>(16, 16);

	int32 lightMap(int32 u, int32 v) const { return engine->LightMap[u * 256 + v]; }
	int32 colorMap(int32 k, int32 c) const { return engine->ColorMap[k * 256 + c]; }
	void addLight(float x, float y, float z, int32 mode, int32 intensity)
	{
		velmor_vector direction(x, y, z);
		engine->addLight(&direction, mode, intensity);
	}
	void fillEnvironment(int32 colour)
	{
		engine->setEnvironment(make_bitmap32(256, 256, [=](int32, int32) { return colour; }).get());
	}
};

// The peak is at (127, 127) and one step away costs 2, so the cone runs out after about 127 steps
// and the corners are 0. The count of non-zero entries pins the radius: a circle of 126.5 steps
// covers about 50273 entries.
TEST_F(TablesTest, LightMapIsAConeOfHeight254)
{
	EXPECT_EQ(lightMap(127, 127), 254);
	EXPECT_EQ(lightMap(127, 128), 252);
	EXPECT_EQ(lightMap(0, 0), 0);
	EXPECT_EQ(lightMap(255, 255), 0);
	int32 nonZero = 0;
	for (int32 u = 0; u < 256; u++)
		for (int32 v = 0; v < 256; v++) {
			EXPECT_EQ(lightMap(u, v), lightMap(v, u));
			nonZero += lightMap(u, v) != 0;
		}
	EXPECT_EQ(nonZero, 50269);
}

struct RampCase {
	int32 phong;
	int32 k;
	int32 c;
	int32 expected;
};

// With phong 80 the ramp ends at k = 255 - 80 = 175. Below that an entry is c * k / 175, as in 100
// * 100 / 175 = 57; at 175 the colour is unchanged; above it the entry moves towards 255, which
// even c = 0 reaches at k = 255. With phong 40 the ramp ends at 215, so the same k and c give 100
// * 100 / 215 = 46.
TEST_F(TablesTest, ColorMapRampsUpThenBlendsToWhite)
{
	const RampCase cases[] = {
		{80, 0, 200, 0}, {80, 100, 100, 57}, {80, 175, 200, 200}, {80, 254, 0, 252},
		{80, 254, 255, 255}, {80, 255, 0, 255}, {40, 100, 100, 46}, {40, 254, 0, 249},
	};
	for (const RampCase& r : cases) {
		engine->setPhong(r.phong);
		EXPECT_EQ(colorMap(r.k, r.c), r.expected) << "phong " << r.phong << " at (" << r.k << ", " << r.c << ")";
	}
}

TEST_F(TablesTest, PhongOutsideItsRangeIsClamped)
{
	const int32 outside[][2] = {{0, 1}, {-7, 1}, {300, 255}, {INT32_MIN, 1}, {INT32_MAX, 255}};
	for (const auto& [phong, clamped] : outside) {
		engine->setPhong(clamped);
		// A copy is needed because the next setPhong changes the table that the engine holds.
		const auto expected = std::make_unique<int32[]>(velmor::kTableSize);
		std::copy(engine->ColorMap, engine->ColorMap + velmor::kTableSize, expected.get());
		engine->setPhong(phong);
		EXPECT_EQ(engine->phong, clamped);
		EXPECT_TRUE(std::equal(engine->ColorMap, engine->ColorMap + velmor::kTableSize, expected.get()))
			<< "setPhong(" << phong << ")";
		// Writing the field goes round the clamp in setPhong, so init_ColorMap has to limit the
		// value itself. Only the table is compared here, not the field.
		engine->phong = phong;
		engine->init_ColorMap();
		EXPECT_TRUE(std::equal(engine->ColorMap, engine->ColorMap + velmor::kTableSize, expected.get()))
			<< "phong = " << phong;
	}
}

// The rule the textured modes shade by, by division and by multiplying by a
// reciprocal, against the table init_ColorMap builds: every entry, for
// every highlight band.
TEST_F(TablesTest, ColourRuleGivesEveryEntryOfColorMapForEveryBand)
{
	// The loop goes up to band 255, where the length of the ramp, 255 - band, is 0.
	for (int32 band = 1; band <= 255; band++) {
		engine->setPhong(band);
		const lookup::ColourRule rule = lookup::ColourRule::forBand(band);
		for (int32 k = 0; k < 256; k++)
			for (int32 c = 0; c < 256; c++) {
				// ASSERT stops at the first wrong entry; one wrong band could otherwise report
				// 65536 of them.
				ASSERT_EQ(rule.divided(k, c), colorMap(k, c)) << "phong " << band << ", " << k << ", " << c;
				ASSERT_EQ(rule.multiplied(k, c), colorMap(k, c)) << "phong " << band << ", " << k << ", " << c;
			}
	}
}

// The ceiling is 254, not 255, and the normal plays no part: three different coordinates must give
// the same result.
TEST_F(TablesTest, WithoutLightsTheIntensityIsTheClampedAmbient)
{
	const int32 cases[][2] = {{0, 0}, {48, 48}, {254, 254}, {300, 254}, {-20, 0}};
	for (const auto& [ambient, expected] : cases) {
		engine->ambient = ambient;
		for (const auto& [x, y] : {std::pair{0, 0}, {-255, 255}, {100, -37}})
			EXPECT_EQ(engine->getIntensity(x, y), expected) << "ambient " << ambient;
	}
}

// The LightMap height of 254 meets a light component scaled to 255 and an intensity of 255: (254 *
// 255 * 255) >> 16 = 252. The opposite direction gives the same, since the magnitude of the
// product counts.
TEST_F(TablesTest, ALightShinesOnBothSides)
{
	addLight(0, 0, 1, 1, 255);
	EXPECT_EQ(engine->getIntensity(0, 0), 252);
	auto back = std::make_unique<velmor>(16, 16);
	velmor_vector away(0, 0, -1);
	back->addLight(&away, 1, 255);
	EXPECT_EQ(back->getIntensity(0, 0), 252);
}

// The light has mode 2 and adds nothing, so the ambient of 10 is all that remains.
TEST_F(TablesTest, OnlyDirectionalLightsShade)
{
	addLight(0, 0, 1, 2, 255);
	engine->ambient = 10;
	EXPECT_EQ(engine->getIntensity(0, 0), 10);
}

TEST_F(TablesTest, CoordinatesEnterTheDotProductUnhalved)
{
	// All three read LightMap entry (127, 127); only x * 255 differs.
	addLight(1, 0, 0, 1, 255);
	// An x of 1 gives 255 * 255 = 65025, just under 65536, so the shift leaves 0. For -1 the
	// magnitude has to be taken before the shift, as -65025 >> 16 would be -1.
	EXPECT_EQ(engine->getIntensity(-1, 1), 0);
	EXPECT_EQ(engine->getIntensity(0, 0), 0);
	EXPECT_EQ(engine->getIntensity(1, -1), 0);
	// This is 198. Had x been halved as it is for the table index, the result would be 99.
	EXPECT_EQ(engine->getIntensity(-200, 0), (200 * 255 * 255) >> 16);
	EXPECT_EQ(engine->getIntensity(200, 0), (200 * 255 * 255) >> 16);
}

TEST_F(TablesTest, TheVectorFormScalesBy255)
{
	addLight(0.6f, -0.8f, 0.3f, 1, 200);
	velmor_vector normal(0.5f, -0.25f, 0.8f);
	EXPECT_EQ(engine->getIntensity(&normal), engine->getIntensity(127, -63));
}

// A coordinate c reads table position c / 2 + 127, cut towards zero, so -255 gives 0 and 257 gives
// 255, the two ends of a row. Without the crop, -256 would give -1. The second pass repeats the
// checks on the frozen tables.
TEST_F(TablesTest, CoordinatesOutsideTheTablesAreCropped)
{
	addLight(0.6f, -0.8f, 0.3f, 1, 200);
	fillEnvironment(0x808080);
	for (bool frozen : {false, true}) {
		if (frozen)
			engine->setStatic();
		EXPECT_EQ(engine->getIntensity(-256, 0), engine->getIntensity(-255, 0));
		EXPECT_EQ(engine->getIntensity(40, -256), engine->getIntensity(40, -255));
		EXPECT_EQ(engine->getIntensity(INT32_MIN, INT32_MAX), engine->getIntensity(-255, 257));
		EXPECT_EQ(engine->getEnvironment(-256, -256), engine->getEnvironment(-255, -255));
		EXPECT_EQ(engine->getEnvironment(INT32_MAX, INT32_MIN), engine->getEnvironment(257, -255));
	}
}

TEST_F(TablesTest, EnvironmentWeighsTheGreyByTheLighting)
{
	addLight(0, 0, 1, 1, 255);
	addLight(0, 0, 1, 1, 255);
	fillEnvironment(0xFFFFFF);
	// Two lights of 252 each add up to 504, which is clamped to 254.
	ASSERT_EQ(engine->getIntensity(0, 0), 254);
	// The weight is 254 * 255 * 255 / 65536 = 252, with the reflectivity at its initial value. An
	// ambient of 48 then lifts the result to the ceiling of 254.
	EXPECT_EQ(engine->getEnvironment(0, 0), 252);
	engine->ambient = 48;
	EXPECT_EQ(engine->getEnvironment(0, 0), 254);
	engine->ambient = 0;
	engine->reflectivity = 128;
	EXPECT_EQ(engine->getEnvironment(0, 0), (254 * 255 * 128) / 65536);
}

TEST_F(TablesTest, EnvironmentIsTheImageTransposed)
{
	auto image = make_bitmap32(256, 256, [](int32 x, int32 y) { return x == 10 && y == 3 ? 0x306090 : 0; });
	engine->setEnvironment(image.get());
	// The image's x picks the row of the table and y the position within it. The swapped position
	// must stay 0, and the count shows that no other entry was touched.
	EXPECT_EQ(engine->EnvMap[10 * 256 + 3], (0x30 + 0x60 + 0x90) / 3);
	EXPECT_EQ(engine->EnvMap[3 * 256 + 10], 0);
	EXPECT_EQ(std::count(engine->EnvMap, engine->EnvMap + velmor::kTableSize, 0), velmor::kTableSize - 1);
}

TEST_F(TablesTest, EnvironmentFromOtherBitmapsReadsOnlyTheirPixels)
{
	auto pattern = [](int32 x, int32 y) { return (x * 3 + y * 5) & 255; };
	auto grey = [&](int32 x, int32 y) { return pattern(x, y) * 0x010101; };
	struct Case {
		const char* name;
		std::unique_ptr<BBitmap> bitmap;
		// How many columns and rows of the bitmap reach the table. Both are 0 for a bitmap that is
		// not read at all, which leaves the whole table 0.
		int32 columns;
		int32 rows;
	};
	Case cases[] = {
		{"smaller", make_bitmap32(100, 40, grey), 100, 40},
		{"larger", make_bitmap32(300, 260, grey), 256, 256},
		{"24-bit", makeBitmap(256, 256, B_RGB24), 0, 0},
		{"8-bit", makeBitmap(256, 256, B_GRAY8), 0, 0},
		{"without pixels", makeBitmap(0, 0), 0, 0},
	};
	for (Case& c : cases) {
		// Filling the table with white first makes any entry that setEnvironment fails to
		// overwrite show up as 255 instead of 0.
		fillEnvironment(0xFFFFFF);
		engine->setEnvironment(c.bitmap.get());
		for (int32 u = 0; u < 256; u++)
			for (int32 v = 0; v < 256; v++) {
				const int32 expected = u < c.columns && v < c.rows ? pattern(u, v) : 0;
				ASSERT_EQ(engine->EnvMap[u * 256 + v], expected) << c.name << " at (" << u << ", " << v << ")";
			}
	}
}

// The result is always opaque, whatever the top byte of the colour. Intensity 175 returns the
// channels unchanged, being the end of the ramp for phong 80, and intensities outside 0 ... 255
// are cropped.
TEST_F(TablesTest, GetColorShadesEachChannelThroughTheRamp)
{
	EXPECT_EQ(engine->getColor(0x00FFFFFF, 0), int32(0xFF000000));
	EXPECT_EQ(engine->getColor(0x12345678, 175), int32(0xFF345678));
	EXPECT_EQ(engine->getColor(0x00102030, 300), engine->getColor(0x00102030, 255));
	EXPECT_EQ(engine->getColor(0x00102030, -5), engine->getColor(0x00102030, 0));
}

TEST_F(TablesTest, GrayIsTheMeanOfTheChannels)
{
	EXPECT_EQ(velmor::getGray(0x00FFFFFF), 255);
	EXPECT_EQ(velmor::getGray(int32(0xFFFFFFFF)), 255);
	EXPECT_EQ(velmor::getGray(int32(0xFF000000)), 0);
	EXPECT_EQ(velmor::getGray(0x00010203), 2);
}

// A static entry t holds the lighting sampled at 2 * (t - 127) - 1. Coordinate 0 reads entry 127,
// sampled at -1, and coordinate 2 reads entry 128, sampled at 1. The live values must therefore be
// taken at the sample points, and before setStatic, after which the lookups read the frozen
// tables.
TEST_F(TablesTest, StaticTablesFreezeTheLighting)
{
	addLight(0.6f, -0.8f, 0.3f, 1, 200);
	addLight(-0.2f, 0.5f, 1, 1, 90);
	engine->ambient = 20;
	fillEnvironment(0xA0A0A0);
	const int32 liveAtMinusOne = engine->getIntensity(-1, -1);
	const int32 liveAtOne = engine->getIntensity(1, 1);
	// (77, -121) has the table coordinates (165, 67), sampled at (75, -121).
	const int32 liveAt75 = engine->getIntensity(75, -121);
	const int32 environmentAt75 = engine->getEnvironment(75, -121);
	engine->setStatic();
	ASSERT_TRUE(engine->staticMode);

	// Each of these changes would alter a live lookup; the frozen ones must not follow.
	addLight(0, 0, 1, 1, 255);
	engine->ambient = 0;
	engine->reflectivity = 3;
	fillEnvironment(0);
	EXPECT_EQ(engine->getIntensity(0, 0), liveAtMinusOne);
	EXPECT_EQ(engine->getIntensity(2, 2), liveAtOne);
	EXPECT_EQ(engine->getIntensity(77, -121), liveAt75);
	EXPECT_EQ(engine->getEnvironment(77, -121), environmentAt75);
}

// The public static tables are what every mode reads: entries written there
// by hand draw exactly what the same entries from setStatic draw, though the
// engine's own setStatic made others from other lights.
TEST(StaticTables, EntriesWrittenByHandDrawInEveryModeAsThoseOfSetStatic)
{
	for (int32 mode : allModes()) {
		const DemoRun run{200, 200, mode, 128, 128, false, 1};
		const auto built = makeDemoScene(run);
		const auto byHand = makeDemoScene(run);
		// A different light and ambient give byHand tables of its own. The two assertions below
		// make sure of that, as the copy would otherwise prove nothing.
		byHand->lights[2]->intensity = 30;
		byHand->ambient = 5;
		byHand->setStatic();
		ASSERT_FALSE(std::equal(built->StaticLightMap, built->StaticLightMap + velmor::kTableSize,
			byHand->StaticLightMap));
		ASSERT_FALSE(std::equal(built->StaticEnvMap, built->StaticEnvMap + velmor::kTableSize, byHand->StaticEnvMap));
		std::copy_n(built->StaticLightMap, velmor::kTableSize, byHand->StaticLightMap);
		std::copy_n(built->StaticEnvMap, velmor::kTableSize, byHand->StaticEnvMap);

		// Both scenes are turned alike before drawing, so only the tables could make the images
		// differ.
		for (velmor* engine : {built.get(), byHand.get()}) {
			demo_scene::turn(engine);
			engine->renderScene();
		}
		const size_t pixels = size_t(run.width) * size_t(run.height);
		EXPECT_TRUE(std::equal(built->doubleBuffer, built->doubleBuffer + pixels, byHand->doubleBuffer))
			<< "mode " << mode;
	}
}

// Entries written by hand beyond any intensity are drawn with, and read
// nothing outside the tables and ramps: the sanitizer runs of the suite stop
// at a read outside them.
TEST(StaticTables, EntriesBeyondAnyIntensityAreDrawnWithinTheTables)
{
	// The values lie just outside the useful range and at its far extremes: -1 is below every
	// index, 255 is one above the lighting ceiling of 254, and 256 is the first index past a row
	// of 256.
	for (int32 entry : {-1, 255, 256, 1 << 30, INT32_MAX, INT32_MIN})
		for (int32 mode : allModes()) {
			const auto engine = makeDemoScene({64, 64, mode, 16, 16, false, 1});
			std::fill_n(engine->StaticLightMap, velmor::kTableSize, entry);
			std::fill_n(engine->StaticEnvMap, velmor::kTableSize, entry);
			demo_scene::turn(engine.get());
			engine->renderScene();
			// Depths are counted rather than colours, because an entry such as -1 may well draw
			// black.
			EXPECT_GT(std::count_if(engine->zBuffer, engine->zBuffer + 64 * 64,
						  [](int32 depth) { return depth != velmor::kFarDepth; }),
				0)
				<< "entry " << entry << ", mode " << mode;
		}
}

} // namespace
