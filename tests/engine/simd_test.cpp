// The span loop eight pixels at a time against the one-pixel loop it must
// equal: over random triangles in every filled mode, static and live, and
// over the demo scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "d_modes.h"
#include "d_raster.h"
#include "d_shaders.h"
#include "d_simd.h"
#include "demo_frames.h"
#include "l_lookup.h"
#include "r_bands.h"
#include "r_cache.h"
#include "render_modes.h"
#include "test_bitmaps.h"
#include "triangle_scene.h"

namespace {

// Normal components in 16.16 around and beyond the tables' reach, and the
// extremes that wrapped rows can carry.
std::vector<int32> componentsToLookUp()
{
	std::vector<int32> components{INT32_MIN, INT32_MIN + 1, INT32_MIN + 511, -70000000, 70000000, INT32_MAX - 511,
		INT32_MAX - 1, INT32_MAX};
	for (int32 c = -300 * 256; c <= 300 * 256; c++)
		components.push_back(c);
	return components;
}

// The table coordinate in two steps: the lookup coordinate, cropped, halved.
int32 twoStepCoordinate(int32 component)
{
	return lookup::cropCoordinate(divide_toward_zero<8>(component)) / 2 + 127;
}

using PhongLighting = raster::PixelNormal<raster::LightLookup>;

TEST(TableCoordinates, InOneStepAreThoseOfTheLookupCoordinate)
{
	for (int32 c : componentsToLookUp())
		ASSERT_EQ(PhongLighting::tableCoordinate<false>(c), twoStepCoordinate(c)) << c;
}

// Restores the vector spans however a test ends; without the vector path
// the spans are scalar anyway.
class ScalarSpans {
public:
#if VELMOR_SIMD
	ScalarSpans() { raster::simd::useVectorSpans(false); }
	~ScalarSpans() { raster::simd::useVectorSpans(true); }
#else
	ScalarSpans() {}
	~ScalarSpans() {}
#endif
	ScalarSpans(const ScalarSpans&) = delete;
	ScalarSpans& operator=(const ScalarSpans&) = delete;
};

// The scalar spans through the reference loop alone, with no span rules;
// restored however a test ends.
class ReferenceLoop {
public:
	ReferenceLoop() { raster::useSpanRules(false); }
	~ReferenceLoop() { raster::useSpanRules(true); }
	ReferenceLoop(const ReferenceLoop&) = delete;
	ReferenceLoop& operator=(const ReferenceLoop&) = delete;

private:
	ScalarSpans scalar;
};

struct Frame {
	std::vector<int32> image;
	std::vector<int32> depths;
	bool operator==(const Frame&) const = default;
};

struct RandomCase {
	int32 mode;
	bool staticLighting;
	int32 textureWidth;
	int32 textureHeight;
	uint32 seed;
	float textureSpread = 3;  // texture coordinates in -spread ... spread, or 0 ... 1 when 0
};

// Triangles thrown across and beyond a small image over a depth buffer
// of random depths, some nearer than the near limit; texture coordinates
// of both signs, so that spans start negative, turn and cross zero, or
// within one repeat of the texture; now and then a triangle far off, whose
// rows wrap.
Frame drawRandomTriangles(const RandomCase& c)
{
	TriangleScene scene(61, 37);
	scene.light();
	if (c.staticLighting)
		scene.engine->setStatic();
	scene.engine->addTexture(make_bitmap32(c.textureWidth, c.textureHeight,
		[](int32 x, int32 y) { return int32(uint32(x) * 0x01030507u + uint32(y) * 0x00070301u); }).get());
	scene.object()->texture = 1;

	std::mt19937 random(c.seed);
	const auto between = [&](int32 low, int32 high) { return std::uniform_int_distribution<int32>(low, high)(random); };
	const auto real = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
	const size_t pixels = size_t(scene.engine->width) * size_t(scene.engine->height);
	for (size_t p = 0; p < pixels; p++)
		scene.engine->zBuffer[p] = between(-300000, 4000000);

	for (int32 t = 0; t < 60; t++) {
		const int32 reach = t % 13 == 5 ? 40000 : 90;
		scene.place({between(-30, reach), between(-20, 60), between(-400000, 4000000)},
			{between(-30, 90), between(-20, reach), between(-400000, 4000000)},
			{between(-reach, 90), between(-20, 60), between(-400000, 4000000)});
		for (int32 i = 1; i <= 3; i++) {
			velmor_vector normal(real(-1, 1), real(-1, 1), real(-1, 1));
			normal.normalize();
			scene.setNormal(i, normal.x, normal.y, normal.z);
			const float low = c.textureSpread == 0 ? 0 : -c.textureSpread;
			const float high = c.textureSpread == 0 ? 0.999f : c.textureSpread;
			scene.node(i)->tx = real(low, high);
			scene.node(i)->ty = real(low, high);
		}
		if (t % 7 == 0)
			scene.setNormal(1, -1, 0, 0);  // a lookup coordinate of -256
		scene.draw(c.mode);
	}
	return {scene.image(), scene.depths()};
}

std::vector<RandomCase> randomCases()
{
	std::vector<RandomCase> cases;
	for (int32 mode : filledModes())
		for (bool staticLighting : {true, false}) {
			cases.push_back({mode, staticLighting, 16, 16, uint32(mode * 10 + staticLighting)});
			cases.push_back({mode, staticLighting, 13, 7, uint32(mode * 100 + staticLighting)});
			cases.push_back({mode, staticLighting, 1, 1, uint32(mode * 1000 + staticLighting)});
			cases.push_back({mode, staticLighting, 16, 16, uint32(mode * 10000 + staticLighting), 0});
			cases.push_back({mode, staticLighting, 13, 7, uint32(mode * 100000 + staticLighting), 0});
		}
	return cases;
}

// The span rules against the reference loop, which crops and chooses at
// every pixel: the scalar spans with them, and the whole frame with them
// beside the vector spans.
TEST(SpanRules, EqualTheReferenceLoopOnRandomTriangles)
{
	for (const RandomCase& c : randomCases()) {
		Frame reference;
		{
			ReferenceLoop forced;
			reference = drawRandomTriangles(c);
		}
		Frame scalar;
		{
			ScalarSpans forced;
			scalar = drawRandomTriangles(c);
		}
		EXPECT_TRUE(scalar == reference) << "mode " << c.mode << (c.staticLighting ? " static" : " live")
										 << ", texture " << c.textureWidth << " x " << c.textureHeight;
		EXPECT_TRUE(drawRandomTriangles(c) == reference) << "mode " << c.mode << ", with the vector spans";
	}
}

TEST(SpanRules, EqualTheReferenceLoopOnTheDemoScene)
{
	for (int32 mode : filledModes())
		for (const DemoRun& run : {DemoRun{200, 200, mode, 128, 128, false, 12},
				 DemoRun{333, 187, mode, 97, 61, false, 12}, DemoRun{200, 200, mode, 97, 61, true, 6}}) {
			uint64 reference = 0;
			{
				ReferenceLoop forced;
				reference = hashDemoRun(run);
			}
			uint64 scalar = 0;
			{
				ScalarSpans forced;
				scalar = hashDemoRun(run);
			}
			EXPECT_EQ(scalar, reference) << "mode " << mode << " at " << run.width << " x " << run.height;
		}
}

#if VELMOR_SIMD

TEST(VectorSpans, EqualTheScalarLoopOnRandomTriangles)
{
	for (const RandomCase& c : randomCases()) {
		const Frame vector = drawRandomTriangles(c);
		Frame scalar;
		{
			ScalarSpans forced;
			scalar = drawRandomTriangles(c);
		}
		EXPECT_TRUE(vector == scalar) << "mode " << c.mode << (c.staticLighting ? " static" : " live") << ", texture "
									  << c.textureWidth << " x " << c.textureHeight;
	}
}

TEST(VectorSpans, EqualTheScalarLoopOnTheDemoScene)
{
	for (int32 mode : filledModes())
		for (const DemoRun& run : {DemoRun{200, 200, mode, 128, 128, false, 12},
				 DemoRun{333, 187, mode, 97, 61, false, 12}, DemoRun{200, 200, mode, 97, 61, true, 6}}) {
			const uint64 vector = hashDemoRun(run);
			uint64 scalar = 0;
			{
				ScalarSpans forced;
				scalar = hashDemoRun(run);
			}
			EXPECT_EQ(vector, scalar) << "mode " << mode << " at " << run.width << " x " << run.height;
		}
}

__attribute__((target("avx2"))) void shadeByRule(const lookup::ColourRule& rule, const int32* colours,
	const int32* intensities, int32* shaded)
{
	using raster::simd::Lanes;
	const Lanes c = _mm256_loadu_si256(reinterpret_cast<const Lanes*>(colours));
	const Lanes k = _mm256_loadu_si256(reinterpret_cast<const Lanes*>(intensities));
	_mm256_storeu_si256(reinterpret_cast<Lanes*>(shaded), raster::simd::shadeByRule8(rule, c, k));
}

// Eight colours at a time shaded by ColorMap's rule against getColor through
// the table: every intensity, every channel value in each of the three
// channels, the top byte ignored, for every highlight band.
TEST(VectorSpans, ShadeByTheRuleAsColorMapDoes)
{
	if (!__builtin_cpu_supports("avx2"))
		GTEST_SKIP() << "no AVX2";
	velmor engine(1, 1);
	for (int32 band = 1; band <= 255; band++) {
		engine.setPhong(band);
		const lookup::ColourRule rule = lookup::ColourRule::forBand(band);
		for (int32 k = 0; k < 256; k++)
			for (int32 first = 0; first < 256; first += 8) {
				int32 colours[8], intensities[8], shaded[8];
				for (int32 lane = 0; lane < 8; lane++) {
					const uint32 c = uint32(first + lane);
					colours[lane] = int32(c << 24 | c << 16 | (255 - c) << 8 | ((c * 7 + 3) & 255));
					intensities[lane] = k;
				}
				shadeByRule(rule, colours, intensities, shaded);
				for (int32 lane = 0; lane < 8; lane++)
					ASSERT_EQ(shaded[lane], engine.getColor(colours[lane], k))
						<< "phong " << band << ", intensity " << k << ", colour " << std::hex << colours[lane];
			}
	}
}

// What a caller writes into ColorMap, or into phong without init_ColorMap,
// shows in the textured modes as in the scalar loop, which reads the table.
TEST(VectorSpans, TexturedModesShowColorMapWrittenByHand)
{
	const auto darken = [](velmor& engine) {
		for (int32 i = 0; i < velmor::kTableSize; i += 3)
			engine.ColorMap[i] /= 2;
	};
	const auto onlyPhong = [](velmor& engine) { engine.phong = 7; };
	const auto oneEntry = [](velmor& engine) { engine.ColorMap[200 * 256 + 100] ^= 0x55; };
	for (int32 mode : {6, 7, 8}) {
		const DemoRun run{331, 157, mode, 97, 61, false, 4};
		const uint64 asBuilt = hashDemoRun(run);
		for (const auto& prepare : {std::function<void(velmor&)>(darken), std::function<void(velmor&)>(onlyPhong),
				 std::function<void(velmor&)>(oneEntry)}) {
			const uint64 vector = hashDemoRun(run, prepare);
			uint64 scalar = 0;
			{
				ScalarSpans forced;
				scalar = hashDemoRun(run, prepare);
			}
			EXPECT_EQ(vector, scalar) << "mode " << mode;
		}
		EXPECT_NE(hashDemoRun(run, darken), asBuilt) << "mode " << mode;
		EXPECT_EQ(hashDemoRun(run, onlyPhong), asBuilt) << "mode " << mode << ": the table is as built";
	}
}

struct Projected {
	int32 x, y, z;
	bool projected;
	float nx, ny, nz;
	bool operator==(const Projected& o) const
	{
		return x == o.x && y == o.y && z == o.z && projected == o.projected && std::memcmp(&nx, &o.nx, 4) == 0
			&& std::memcmp(&ny, &o.ny, 4) == 0 && std::memcmp(&nz, &o.nz, 4) == 0;
	}
};

// Random nodes in front of, at and behind the eye, far off, with zero and
// NaN normals, under turned, scaled and shifted objects: what a frame
// leaves in the nodes.
std::vector<Projected> projectRandomNodes(uint32 seed)
{
	velmor engine(97, 61);
	std::mt19937 random(seed);
	const auto real = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
	const float nan = std::numeric_limits<float>::quiet_NaN();
	for (int32 i = 1; i <= 3; i++) {
		engine.addObject(0, 0);
		for (int32 j = 0; j < 301; j++) {
			const float reach = j % 50 == 0 ? 1e9f : j % 7 == 0 ? 40 : 2;
			velmor_node* node = new velmor_node(real(-reach, reach), real(-reach, reach), real(-reach, reach));
			if (j % 13 == 0)
				node->v->z = -4.0f;  // at the eye
			node->n->setValues(real(-1, 1), real(-1, 1), real(-1, 1));
			if (j % 17 == 0)
				node->n->setValues(0, 0, 0);
			if (j % 29 == 0)
				node->n->setValues(nan, 0, 1);
			engine.addNode(i, node);
		}
		engine.rotateObject(i, real(-180, 180), real(-180, 180), real(-180, 180));
		engine.scaleObject(i, real(0.3f, 3));
		engine.shiftObject(i, real(-1, 1), real(-1, 1), real(-1, 1));
	}
	engine.rotateWorld(real(-90, 90), real(-90, 90), 0);
	engine.renderScene();
	std::vector<Projected> nodes;
	for (int32 i = 1; i <= engine.objectCount; i++)
		for (int32 j = 1; j <= engine.objects[i]->nodeCount; j++) {
			const velmor_node* n = engine.objects[i]->nodes[j];
			nodes.push_back({n->x, n->y, n->z, n->projected, n->n2->x, n->n2->y, n->n2->z});
		}
	return nodes;
}

TEST(VectorProjection, EqualsProjectNode)
{
	for (uint32 seed = 1; seed <= 8; seed++) {
		const std::vector<Projected> vector = projectRandomNodes(seed);
		std::vector<Projected> scalar;
		{
			ScalarSpans forced;
			scalar = projectRandomNodes(seed);
		}
		ASSERT_EQ(vector.size(), scalar.size());
		for (size_t i = 0; i < vector.size(); i++)
			ASSERT_TRUE(vector[i] == scalar[i]) << "seed " << seed << ", node " << i;
	}
}

// A scene's lighting, and what it does to the tables before the frame.
struct LightingCase {
	const char* name;
	int32 ambient;
	std::vector<std::pair<int32, int32>> lights;  // mode and intensity of each, turned apart
	bool frozen;         // setStatic after the lights
	int32 handWritten;   // written over every fifth StaticLightMap entry, when not 0
};

const LightingCase kLightingCases[] = {
	{"no light, ambient past the scale", 300, {}, false, 0},
	{"one light", 0, {{1, 255}}, false, 0},
	{"ambient and three lights past the scale", 90, {{1, 255}, {1, 200}, {1, 180}}, false, 0},
	{"a light of another mode", 10, {{2, 255}, {1, 128}}, false, 0},
	{"intensities whose products wrap", -40, {{1, 1 << 22}, {1, -(1 << 21)}}, false, 0},
	{"frozen tables", 20, {{1, 230}, {1, 90}}, true, 0},
	{"frozen tables written beyond the scale", 0, {{1, 255}}, true, 1000},
	{"frozen tables written below the scale", 0, {{1, 255}}, true, -7},
};

// Each node's intensity as a banded frame lights it, for nodes whose
// normals point every way, along the axes, nowhere (zero) and NaN.
std::vector<int32> lightRandomNodes(const LightingCase& c)
{
	velmor engine(64, 64);
	engine.ambient = c.ambient;
	std::mt19937 random(7);
	const auto real = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
	for (size_t k = 0; k < c.lights.size(); k++) {
		velmor_vector direction(real(-1, 1), real(-1, 1), real(-1, 1));
		direction.normalize();
		engine.addLight(&direction, c.lights[k].first, c.lights[k].second);
	}
	if (c.frozen)
		engine.setStatic();
	if (c.handWritten != 0)
		for (int32 i = 0; i < velmor::kTableSize; i += 5)
			engine.StaticLightMap[i] = c.handWritten;
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const velmor_vector axes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, 0}, {nan, 0, 1}};
	engine.addObject(3, 0x00FFFFFF);
	for (int32 j = 0; j < 403; j++) {
		velmor_node* node = new velmor_node(real(-2, 2), real(-2, 2), real(-2, 2));
		if (j < int32(std::size(axes)))
			*node->n = axes[j];
		else
			node->n->setValues(real(-1, 1), real(-1, 1), real(-1, 1));
		engine.addNode(1, node);
	}
	engine.rotateObject(1, 30, -50, 10);
	const raster::ForcedBandRows banded(8);
	engine.renderScene();
	std::vector<int32> lit;
	for (int32 j = 1; j <= engine.objects[1]->nodeCount; j++) {
		const velmor_node* node = engine.objects[1]->nodes[j];
		EXPECT_NE(node->litFrame, 0u) << "node " << j << " was lit";
		lit.push_back(node->lit);
	}
	return lit;
}

// The nodes lit four at a time in lanes are lit as NodeIntensity::of
// lights them one by one.
TEST(VectorLighting, EqualsNodeIntensity)
{
	for (const LightingCase& c : kLightingCases) {
		SCOPED_TRACE(c.name);
		const std::vector<int32> vector = lightRandomNodes(c);
		std::vector<int32> scalar;
		{
			ScalarSpans forced;
			scalar = lightRandomNodes(c);
		}
		EXPECT_EQ(vector, scalar);
		if (!c.lights.empty()) {
			EXPECT_NE(std::count(scalar.begin(), scalar.end(), scalar[7]), ptrdiff_t(scalar.size()))
				<< "the lights light the nodes apart";
		}
	}
}

// Three points of a triangle's set-up, top to bottom: each one's row, and
// its column, depth and attributes as a set-up holds them.
struct EdgeCase {
	const char* name;
	int32 rows[3];
	int32 values[3][6];  // column (16.16), depth, then up to four attributes
};

// Quotients that round inexactly in double, differences at the ends of
// int32, rows counts that wrap to -1 or reach 65535, and edges within one
// row.
const EdgeCase kEdgeCases[] = {
	{"one row apart", {0, 1, 2}, {{0, 0, 0, 0, 0, 0}, {65536, 7, -7, 1, -1, 3}, {-65536, -9, 9, 2, -2, 5}}},
	{"remainders of both signs", {3, 10, 40}, {{100, 5, -5, 1000, -1000, 77}, {-99, -4, 6, -999, 1001, 3},
		{123457, 7654321, -7654321, 31, -29, 1}}},
	{"top edge within one row", {5, 5, 9}, {{0, 100, 7, 7, 7, 7}, {65536 * 9, 3, -3, 4, 4, 4}, {11, 12, 13, 14, 15, 16}}},
	{"bottom edge within one row", {-4, 8, 8}, {{1, 2, 3, 4, 5, 6}, {-1, -2, -3, -4, -5, -6}, {9, 9, 9, 9, 9, 9}}},
	{"every node on one row", {2, 2, 2}, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}, {13, 14, 15, 16, 17, 18}}},
	{"the most negative difference over -1 row", {1, 0, 1}, {{0, 0, 0, 0, 0, 0},
		{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}, {INT32_MIN, 1, -1, 0, INT32_MAX, 5}}},
	{"the ends of int32 over one row", {0, 1, 2}, {{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, 0, -1},
		{INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX}, {0, -1, 1, INT32_MAX, INT32_MIN, 0}}},
	{"wrapped differences over three rows", {-1, 2, 5}, {{INT32_MIN + 1, INT32_MAX - 1, 2, -2, 3, -3},
		{INT32_MAX, INT32_MIN, INT32_MIN + 2, INT32_MAX - 2, -5, 5}, {7, -7, INT32_MAX, INT32_MIN, 1, 1}}},
	{"rows far apart", {-32768, 0, 32767}, {{-2147418112, 1, 2, 3, 4, 5}, {0, 2147483647, -2147483647, 65535, 0, 9},
		{2147418112, -1, -2, -3, -4, 2147483647}}},
	{"rows beyond 16 bits", {-70000, 5, 70001}, {{3, 1 << 30, -(1 << 30), 777, -777, 1}, {5, -5, 5, -5, 5, -5},
		{-2147483647, 2147483647, 1, -1, 123456789, -123456789}}},
};

template <size_t N>
void expectEdgeStepsInLanesAsEdgeStep(const EdgeCase& c)
{
	raster::EdgePoint<N> points[3];
	fixed_t rows[3];
	for (int32 i = 0; i < 3; i++) {
		points[i].x = c.values[i][0];
		points[i].z = c.values[i][1];
		for (size_t a = 0; a < N; a++)
			points[i].values[a] = c.values[i][2 + a];
		rows[i] = int_to_fixed(c.rows[i]);
	}
	const auto lanes = raster::edgeStepsInLanes(points, rows);
	for (size_t e = 0; e < 3; e++) {
		const auto [upper, lower] = raster::kEdges[e];
		const raster::EdgeStep<N> step = raster::edgeStep(points[upper], rows[upper], points[lower], rows[lower]);
		SCOPED_TRACE(testing::Message() << c.name << ", " << N << " attributes, edge " << upper << " to " << lower);
		EXPECT_EQ(lanes[e].dx, step.dx);
		EXPECT_EQ(lanes[e].dz, step.dz);
		for (size_t a = 0; a < N; a++)
			EXPECT_EQ(lanes[e].dv[a], step.dv[a]) << "attribute " << a;
	}
}

// The edges' steps through double lanes give edgeStep's integer quotients,
// wrap_div's special case included, for every attribute count a shader has.
TEST(VectorEdgeSteps, EqualEdgeStep)
{
	if (!raster::simd::enabled())
		GTEST_SKIP() << "no AVX2";
	for (const EdgeCase& c : kEdgeCases) {
		expectEdgeStepsInLanesAsEdgeStep<0>(c);
		expectEdgeStepsInLanesAsEdgeStep<1>(c);
		expectEdgeStepsInLanesAsEdgeStep<2>(c);
		expectEdgeStepsInLanesAsEdgeStep<4>(c);
	}
}

// The colour ramps of a frame, built eight intensities at a time: getColor
// at every intensity, for colours with every top byte and phong.
TEST(VectorSpans, ColourRampsAreGetColor)
{
	for (int32 phong : {1, 40, 255}) {
		velmor engine(4, 4);
		engine.setPhong(phong);
		for (int32 colour : {0x02B58AEE, int32(0xFFFFFFFF), 0, 0x00D4AA14, int32(0x80010203)})
			engine.addObject(3, colour);
		raster::ColourRamps& ramps = raster::FrameCache::of(engine).ramps;
		ramps.build(engine);
		for (int32 i = 1; i <= engine.objectCount; i++) {
			const int32 colour = engine.objects[i]->color;
			const int32* ramp = ramps.find(colour);
			ASSERT_NE(ramp, nullptr);
			for (int32 k = 0; k < 256; k++)
				ASSERT_EQ(ramp[k], engine.getColor(colour, k)) << std::hex << colour << std::dec << " at " << k;
		}
		ramps.clear();
	}
}

// Buffers of random values, some of their rows cleared.
Frame clearSomeRows(int32 width, int32 height, raster::RowRange rows)
{
	velmor engine(width, height);
	std::mt19937 random(uint32(width * 1000 + rows.first * 10 + rows.end));
	const size_t pixels = size_t(width) * size_t(height);
	for (size_t p = 0; p < pixels; p++) {
		engine.backgroundBuffer[p] = int32(random());
		engine.doubleBuffer[p] = int32(random());
		engine.zBuffer[p] = int32(random());
	}
	raster::clearRows(engine, rows);
	return {{engine.doubleBuffer, engine.doubleBuffer + pixels}, {engine.zBuffer, engine.zBuffer + pixels}};
}

TEST(VectorClear, EqualsTheClearOneByOne)
{
	for (int32 width : {1, 3, 7, 8, 9, 15, 16, 17, 31, 33, 200})
		for (raster::RowRange rows : {raster::RowRange{0, 5}, {1, 2}, {2, 5}, {3, 3}}) {
			const Frame vector = clearSomeRows(width, 5, rows);
			Frame scalar;
			{
				ScalarSpans forced;
				scalar = clearSomeRows(width, 5, rows);
			}
			EXPECT_TRUE(vector == scalar) << "width " << width << ", rows " << rows.first << " to " << rows.end;
		}
}

// Texture sizes from 1 on, with every texel coordinate a non-negative u or v
// can give, 0 ... 32767.
const uint32 kTextureSides[] = {1, 2, 3, 5, 7, 13, 61, 97, 127, 128, 129, 255, 256, 1000, 4095, 4096, 32767, 32768,
	32769, 65535, 65536, 100003, 16777217, 2147483647};

__attribute__((target("avx2"))) void vectorRemainders(const int32* c, int32 side, float inverse, int32* r)
{
	const __m256i lanes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c));
	_mm256_storeu_si256(reinterpret_cast<__m256i*>(r), raster::simd::remainder(lanes, side, inverse));
}

TEST(VectorSpans, TexelRemainderIsTheIntegerRemainder)
{
	if (!__builtin_cpu_supports("avx2"))
		GTEST_SKIP() << "no AVX2";
	for (uint32 side : kTextureSides) {
		const float inverse = 1.0f / float(side);
		for (int32 first = 0; first < 32768; first += 8) {
			int32 c[8], r[8];
			for (int32 lane = 0; lane < 8; lane++)
				c[lane] = first + lane;
			vectorRemainders(c, int32(side), inverse, r);
			for (int32 lane = 0; lane < 8; lane++)
				ASSERT_EQ(uint32(r[lane]), uint32(c[lane]) % side) << c[lane] << " rem " << side;
		}
	}
}

// Differences a span's two sides can have: the ends of int32, whole
// multiples of the column count and their neighbours, where a quotient
// rounded the wrong way would truncate to the wrong whole number.
std::vector<int32> differencesOver(int32 columns)
{
	std::vector<int32> differences{INT32_MIN, INT32_MIN + 1, INT32_MAX, -1, 0, 1, columns - 1, columns, columns + 1};
	for (int64 multiple : {int64(INT32_MAX) / columns, int64(INT32_MAX) / columns - 1, int64(2), int64(255 * 256),
			 int64(1) << 16})
		for (int64 nearby = -1; nearby <= 1; nearby++) {
			const int64 d = multiple * columns + nearby;
			if (d <= INT32_MAX)
				differences.insert(differences.end(), {int32(d), int32(-d)});
		}
	return differences;
}

__attribute__((target("avx2"))) void stepsPerColumn(const int32* differences, int32 columns, int32* steps)
{
	const __m256i lanes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(differences));
	_mm256_storeu_si256(reinterpret_cast<__m256i*>(steps), raster::perColumn8<6>(lanes, columns));
}

// Every column count that multiplies by its reciprocal, the first few that
// divide, and the largest.
TEST(VectorSpans, StepsPerColumnAreTheTruncatedQuotients)
{
	if (!__builtin_cpu_supports("avx2"))
		GTEST_SKIP() << "no AVX2";
	std::vector<int32> columnCounts;
	for (int32 columns = 1; columns <= raster::simd::kReciprocalColumns + 3; columns++)
		columnCounts.push_back(columns);
	columnCounts.insert(columnCounts.end(), {32767, 32768, 65535});
	for (int32 columns : columnCounts) {
		std::vector<int32> differences = differencesOver(columns);
		differences.resize((differences.size() + 7) / 8 * 8, 0);
		for (size_t first = 0; first < differences.size(); first += 8) {
			int32 steps[8];
			stepsPerColumn(differences.data() + first, columns, steps);
			for (size_t lane = 0; lane < 8; lane++)
				ASSERT_EQ(steps[lane], wrap_div(differences[first + lane], columns))
					<< differences[first + lane] << " / " << columns;
		}
	}
}

__attribute__((target("avx2"), flatten)) void vectorCoordinates(const int32* c, int32* coordinates)
{
	const raster::simd::Eight lanes{_mm256_loadu_si256(reinterpret_cast<const __m256i*>(c))};
	_mm256_storeu_si256(reinterpret_cast<__m256i*>(coordinates), PhongLighting::tableCoordinate<false>(lanes).lanes);
}

TEST(TableCoordinates, EightAtATimeAreThoseOfTheLookupCoordinate)
{
	if (!__builtin_cpu_supports("avx2"))
		GTEST_SKIP() << "no AVX2";
	const std::vector<int32> components = componentsToLookUp();
	for (size_t first = 0; first + 8 <= components.size(); first += 8) {
		int32 coordinates[8];
		vectorCoordinates(components.data() + first, coordinates);
		for (size_t lane = 0; lane < 8; lane++)
			ASSERT_EQ(coordinates[lane], twoStepCoordinate(components[first + lane])) << components[first + lane];
	}
}

#else

TEST(VectorSpans, AreNotBuilt)
{
	GTEST_SKIP() << "built without the vector path (VELMOR_SIMD=0): the scalar loop is all there is";
}

#endif

} // namespace
