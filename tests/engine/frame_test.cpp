// One frame: clearing, projection, culling, mode dispatch and wireframe lines.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "reference_math.h"
#include "render_modes.h"
#include "velmor.h"

using namespace reference_math;

namespace {

struct Point {
	int32 x, y, z;
};

// The image and depth buffer of an engine, drawn into by the reference walk.
struct Canvas {
	int32 width, height;
	std::vector<int32> image, depth;

	explicit Canvas(const velmor& e)
		: width(e.width), height(e.height), image(e.doubleBuffer, e.doubleBuffer + e.width * e.height),
		  depth(e.zBuffer, e.zBuffer + e.width * e.height)
	{
	}

	void plot(int64 x, int64 y, int64 z, int32 color)
	{
		if (x < 0 || x >= width || y < 0 || y >= height)
			return;
		const size_t k = size_t(y * width + x);
		if (z < depth[k]) {
			image[k] = color;
			depth[k] = int32(z);
		}
	}

	// The walk from the smaller to the larger major coordinate, one step at a
	// time, the minor coordinate in 16.16 and the depth carried by truncated
	// steps, in 64 bits so that nothing overflows. Steps before the image
	// plot nothing: they are taken at once (n additions of a step are one
	// exact product in 64 bits). After the image the walk can stop.
	void line(Point a, Point b, int32 color)
	{
		const int64 dx = std::llabs(int64(a.x) - b.x), dy = std::llabs(int64(a.y) - b.y);
		const bool xMajor = dy < dx;
		if (xMajor ? b.x < a.x : b.y < a.y)
			std::swap(a, b);
		const int64 steps = xMajor ? dx : dy;
		const int64 minorDelta = xMajor ? int64(b.y) - a.y : int64(b.x) - a.x;
		const int64 minorStep = steps > 0 ? minorDelta * 65536 / steps : 0;
		const int64 depthStep = steps > 0 ? (int64(b.z) - a.z) / steps : 0;
		const int64 end = xMajor ? b.x : b.y, limit = xMajor ? width : height;
		int64 major = xMajor ? a.x : a.y, minor = (xMajor ? int64(a.y) : int64(a.x)) * 65536, z = a.z;
		const int64 outside = std::clamp<int64>(-major, 0, steps);
		major += outside;
		minor += outside * minorStep;
		z += outside * depthStep;
		for (; major <= end && major < limit; major++, minor += minorStep, z += depthStep) {
			if (xMajor)
				plot(major, minor >> 16, z, color);
			else
				plot(minor >> 16, major, z, color);
		}
	}
};

std::unique_ptr<velmor_node> nodeAt(Point p)
{
	auto node = std::make_unique<velmor_node>();
	node->x = p.x;
	node->y = p.y;
	node->z = p.z;
	return node;
}

// A background whose every pixel differs, top bytes included.
void setPatternBackground(velmor& e)
{
	BBitmap bitmap(BRect(0, 0, float(e.width - 1), float(e.height - 1)), B_RGB32);
	auto* pixels = static_cast<int32*>(bitmap.Bits());
	for (int32 i = 0; i < e.width * e.height; i++)
		pixels[i] = int32(uint32(i) * 2654435761u);
	e.setBackground(&bitmap);
}

class Frame : public testing::Test {
protected:
	Frame() { setPatternBackground(*engine); }

	std::vector<int32> image() const
	{
		return std::vector<int32>(engine->doubleBuffer, engine->doubleBuffer + engine->width * engine->height);
	}
	std::vector<int32> depths() const
	{
		return std::vector<int32>(engine->zBuffer, engine->zBuffer + engine->width * engine->height);
	}
	std::vector<int32> background() const
	{
		return std::vector<int32>(engine->backgroundBuffer,
			engine->backgroundBuffer + engine->width * engine->height);
	}

	void expectNothingDrawn() const
	{
		EXPECT_EQ(image(), background());
		EXPECT_EQ(depths(), std::vector<int32>(depths().size(), velmor::kFarDepth));
	}

	velmor_object& object(int32 i) { return *engine->objects[i]; }

	std::unique_ptr<velmor> engine = std::make_unique<velmor>(200, 200);
};

// A 256 x 256 engine with zoom 1: nodes in the plane z = 0 project exactly
// to the screen positions they are made for.
class ScreenFrame : public Frame {
protected:
	ScreenFrame() { reset(); }

	void reset()
	{
		engine = std::make_unique<velmor>(256, 256);
		engine->zoom = 1;
		setPatternBackground(*engine);
	}

	void addScreenNode(int32 object, float x, float y)
	{
		engine->addNode(object, (x - 128) / 128, (y - 128) / 128, 0);
	}

	void addScreenTriangle(int32 object, Point p1, Point p2, Point p3)
	{
		const int32 first = engine->objects[object]->nodeCount + 1;
		for (const Point& p : {p1, p2, p3})
			addScreenNode(object, float(p.x), float(p.y));
		engine->addTriangle(object, first, first + 1, first + 2);
	}

	Canvas wireframe(Point p, Point q, Point r, int32 color)
	{
		engine->clearDoubleBuffer();
		Canvas expected(*engine);
		expected.line(p, q, color);
		expected.line(q, r, color);
		expected.line(p, r, color);
		return expected;
	}
};

TEST_F(Frame, EmptySceneShowsTheBackgroundAtFarDepth)
{
	engine->renderScene();
	expectNothingDrawn();
}

TEST_F(Frame, ClearRestoresEveryPixel)
{
	std::fill(engine->doubleBuffer, engine->doubleBuffer + 200 * 200, 7);
	std::fill(engine->zBuffer, engine->zBuffer + 200 * 200, -7);
	engine->clearDoubleBuffer();
	expectNothingDrawn();
}

// Drawn when p1, p2, p3 run clockwise on the screen; counter-clockwise
// and zero-area triangles are skipped.
TEST_F(ScreenFrame, OnlyFrontFacingTrianglesAreDrawn)
{
	const struct {
		Point p1, p2, p3;
		bool drawn;
	} cases[] = {
		{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, true},
		{{0, 0, 0}, {0, 10, 0}, {10, 0, 0}, false},
		{{0, 0, 0}, {5, 5, 0}, {10, 10, 0}, false},
		{{40, 40, 0}, {40, 40, 0}, {90, 10, 0}, false},
		{{-300, -50, 0}, {400, 20, 0}, {30, 500, 0}, true},
		{{30, 500, 0}, {400, 20, 0}, {-300, -50, 0}, false},
	};
	const int32 color = 0x02B58AEE;
	for (const auto& c : cases) {
		SCOPED_TRACE(testing::Message() << c.p1.x << "," << c.p1.y << " " << c.p2.x << "," << c.p2.y << " "
										<< c.p3.x << "," << c.p3.y);
		reset();
		engine->addObject(1, color);
		addScreenTriangle(1, c.p1, c.p2, c.p3);
		engine->renderScene();
		if (!c.drawn) {
			expectNothingDrawn();
			continue;
		}
		const Canvas expected = wireframe(c.p1, c.p2, c.p3, color);
		engine->renderScene();
		EXPECT_EQ(image(), expected.image);
		EXPECT_EQ(depths(), expected.depth);
	}
}

// At equal depth the pixel drawn first stays, and objects are drawn from
// the last added to the first.
TEST_F(ScreenFrame, LaterObjectWinsAtEqualDepth)
{
	const Point p{20, 30, 0}, q{200, 60, 0}, r{90, 220, 0};
	for (int32 color : {0x00FF0000, 0x0000FF00}) {
		engine->addObject(1, color);
		addScreenTriangle(engine->objectCount, p, q, r);
	}
	const Canvas expected = wireframe(p, q, r, 0x0000FF00);
	engine->renderScene();
	EXPECT_EQ(image(), expected.image);
}

// Any mode outside 1 ... 8 draws nothing, yet the nodes are projected.
TEST_F(ScreenFrame, UnknownModesDrawNothingButProject)
{
	for (int32 mode : {0, 9, -1, 1000}) {
		SCOPED_TRACE(mode);
		reset();
		engine->addObject(mode, 0x00FFFFFF);
		addScreenTriangle(1, {10, 20, 0}, {90, 25, 0}, {30, 140, 0});
		engine->renderScene();
		expectNothingDrawn();
		const Point expected[] = {{10, 20, 0}, {90, 25, 0}, {30, 140, 0}};
		for (int32 j = 1; j <= 3; j++) {
			EXPECT_EQ(object(1).nodes[j]->x, expected[j - 1].x);
			EXPECT_EQ(object(1).nodes[j]->y, expected[j - 1].y);
			EXPECT_EQ(object(1).nodes[j]->z, 0);
			EXPECT_TRUE(object(1).nodes[j]->projected);
		}
	}
}

struct Projected {
	int32 x, y, z;
};

// f = perspective / (perspective + z) x zoom in float; the screen position
// in double from the float operands, truncated toward zero once.
Projected projectedByFormula(const velmor& e, const velmor_vector& p)
{
	const float f = float(double(e.perspective) / (double(e.perspective) + p.z) * e.zoom);
	return {int32(std::trunc(double(p.x) * f * e.centerX + e.centerX)),
		int32(std::trunc(double(p.y) * f * e.centerY + e.centerY)), int32(std::trunc(double(p.z) * 65536))};
}

TEST_F(Frame, ProjectionOfTheDefaultView)
{
	const struct {
		velmor_vector p;
		Projected expected;
	} cases[] = {
		{{0.5f, 0.25f, 0}, {140, 120, 0}},
		{{0, 0, 4}, {100, 100, 262144}},
		{{1, 0, 0}, {180, 100, 0}},
		{{1, 0, 1}, {163, 100, 65536}},  // f rounds to float below 0.64
	};
	engine->addObject(0, 0);
	for (const auto& c : cases)
		engine->addNode(1, c.p.x, c.p.y, c.p.z);
	engine->renderScene();
	for (int32 j = 1; j <= 4; j++) {
		SCOPED_TRACE(j);
		const auto& c = cases[j - 1];
		EXPECT_EQ(object(1).nodes[j]->x, c.expected.x);
		EXPECT_EQ(object(1).nodes[j]->y, c.expected.y);
		EXPECT_EQ(object(1).nodes[j]->z, c.expected.z);
	}
	EXPECT_EQ(float(4.0 / (4.0 + 4) * 0.8f), 0.4f);
}

// Positions land on -0.5 or -1.5 and depths on +-0.5 or -1.5 units:
// every conversion truncates toward zero.
TEST_F(ScreenFrame, ProjectionTruncatesTowardZero)
{
	const struct {
		velmor_vector p;
		Projected expected;
	} cases[] = {
		{{-128.5f / 128, -128.75f / 128, 0}, {0, 0, 0}},
		{{-129.5f / 128, 127.5f / 128, 0}, {-1, 255, 0}},
		{{0, 0, -0.5f / 65536}, {128, 128, 0}},
		{{0, 0, -1.5f / 65536}, {128, 128, -1}},
		{{0, 0, 0.5f / 65536}, {128, 128, 0}},
	};
	engine->addObject(0, 0);
	for (const auto& c : cases)
		engine->addNode(1, c.p.x, c.p.y, c.p.z);
	engine->renderScene();
	for (int32 j = 1; j <= 5; j++) {
		SCOPED_TRACE(j);
		const auto& c = cases[j - 1];
		EXPECT_EQ(object(1).nodes[j]->x, c.expected.x);
		EXPECT_EQ(object(1).nodes[j]->y, c.expected.y);
		EXPECT_EQ(object(1).nodes[j]->z, c.expected.z);
	}
}

// matrix2 = worldMatrix x matrix; positions and normals go through it,
// translation included, and the normals are normalised again.
TEST_F(Frame, NodesGoThroughWorldTimesObject)
{
	engine->rotateWorld(26, -200, 0);
	engine->scaleWorld(1.2f);
	engine->shiftWorld(0.1f, -0.2f, 0.5f);
	engine->addObject(0, 0);
	engine->scaleObject(1, 0.88f);
	engine->rotateObject(1, -90, 13, 0);
	engine->shiftObject(1, 0.05f, 0, 0.3f);
	for (const velmor_vector& p : kDemoProfile)
		engine->addNode(1, p.x, p.y, p.z);
	object(1).nodes[2]->n->setValues(0.6f, 0, -0.8f);
	engine->perspective = 3.5f;
	engine->zoom = 0.9f;
	engine->renderScene();

	const velmor_matrix m = product(engine->worldMatrix, *object(1).matrix);
	EXPECT_MATRIX_EQ(*object(1).matrix2, m);
	for (int32 j = 1; j <= object(1).nodeCount; j++) {
		SCOPED_TRACE(j);
		const velmor_node& node = *object(1).nodes[j];
		const Projected expected = projectedByFormula(*engine, transformed(m, *node.v));
		EXPECT_EQ(node.x, expected.x);
		EXPECT_EQ(node.y, expected.y);
		EXPECT_EQ(node.z, expected.z);
		const velmor_vector n = transformed(m, *node.n);
		const velmor_vector n2 = normalized(n.x, n.y, n.z);
		EXPECT_VECTOR_EQ(*node.n2, n2.x, n2.y, n2.z);
	}
}

// Nodes at or behind the eye, or projected beyond int32, have no screen
// position: a triangle using one is drawn in no mode. P and Q project to
// about (60, 60) and (140, 60); each R would close a front-facing triangle.
TEST_F(Frame, TrianglesThroughTheEyeOrOffTheIntegersAreNotDrawn)
{
	const velmor_vector unreachable[] = {
		{0, -0.5f, -8},           // behind the eye, mirrored to (100, 140)
		{0, 0.5f, -4},            // at the eye
		{0.3f, 0.5f, -4.5f},      // behind
		{1000, 0.5f, -3.9999f},   // in front, but x beyond int32
		{0, 1e30f, 0},            // y beyond int32
		{0, 0.5f, 1e30f},         // depth beyond int32
	};
	for (const velmor_vector& r : unreachable)
		for (int32 mode : allModes()) {
			SCOPED_TRACE(testing::Message() << "R " << r.x << " " << r.y << " " << r.z << ", mode " << mode);
			engine = std::make_unique<velmor>(200, 200);
			setPatternBackground(*engine);
			engine->addObject(mode, 0x00FFFFFF);
			engine->addNode(1, -0.5f, -0.5f, 0);
			engine->addNode(1, 0.5f, -0.5f, 0);
			engine->addNode(1, r.x, r.y, r.z);
			engine->addTriangle(1, 1, 2, 3);
			engine->renderScene();
			EXPECT_TRUE(object(1).nodes[1]->projected);
			EXPECT_TRUE(object(1).nodes[2]->projected);
			EXPECT_FALSE(object(1).nodes[3]->projected);
			expectNothingDrawn();
		}

	engine = std::make_unique<velmor>(200, 200);
	setPatternBackground(*engine);
	engine->addObject(1, 0x00FFFFFF);
	engine->addNode(1, -0.5f, -0.5f, 0);
	engine->addNode(1, 0.5f, -0.5f, 0);
	engine->addNode(1, 0, 0.5f, 0);
	engine->addTriangle(1, 1, 2, 3);
	engine->renderScene();
	EXPECT_TRUE(object(1).nodes[3]->projected);
	EXPECT_EQ(object(1).nodes[3]->x, 100);
	EXPECT_EQ(object(1).nodes[3]->y, 140);
	EXPECT_NE(image(), background());
}

class Line : public Frame {
protected:
	Line() { engine->clearDoubleBuffer(); }

	void drawLine(Point a, Point b, int32 color)
	{
		const auto na = nodeAt(a), nb = nodeAt(b);
		engine->drawLine(na.get(), nb.get(), color);
	}
};

TEST_F(Line, ShallowLineStepsItsMinorCoordinateInSixteenSixteen)
{
	const Point expected[] = {{0, 0, 0}, {1, 0, 10}, {2, 0, 20}, {3, 0, 30}, {4, 1, 40}, {5, 1, 50}, {6, 1, 60},
		{7, 2, 70}, {8, 2, 80}, {9, 2, 90}, {10, 2, 100}};
	for (bool exchanged : {false, true}) {
		SCOPED_TRACE(exchanged);
		engine->clearDoubleBuffer();
		const Point a{0, 0, 0}, b{10, 3, 100};
		drawLine(exchanged ? b : a, exchanged ? a : b, 0x01020304);
		std::vector<int32> image = background(), depth(200 * 200, velmor::kFarDepth);
		for (const Point& p : expected) {
			image[size_t(p.y * 200 + p.x)] = 0x01020304;
			depth[size_t(p.y * 200 + p.x)] = p.z;
		}
		EXPECT_EQ(this->image(), image);
		EXPECT_EQ(depths(), depth);
	}
}

TEST_F(Line, SinglePixelTakesTheDepthOfTheFirstNode)
{
	drawLine({5, 7, 300}, {5, 7, 900}, 42);
	EXPECT_EQ(engine->doubleBuffer[7 * 200 + 5], 42);
	EXPECT_EQ(engine->zBuffer[7 * 200 + 5], 300);
	engine->clearDoubleBuffer();
	drawLine({5, 7, 900}, {5, 7, 300}, 42);
	EXPECT_EQ(engine->zBuffer[7 * 200 + 5], 900);
}

// Strictly nearer than the stored depth, with no near limit.
TEST_F(Line, DepthTestIsStrictWithoutANearLimit)
{
	const struct {
		int32 stored, depth;
		bool drawn;
	} cases[] = {{50, 50, false}, {50, 49, true}, {-10, -11, true}, {-10, -10, false}, {0, INT32_MIN, true},
		{INT32_MIN, INT32_MIN, false}};
	for (const auto& c : cases) {
		SCOPED_TRACE(testing::Message() << c.stored << " " << c.depth);
		engine->clearDoubleBuffer();
		engine->zBuffer[3 * 200 + 3] = c.stored;
		drawLine({3, 3, c.depth}, {3, 3, c.depth}, 77);
		EXPECT_EQ(engine->doubleBuffer[3 * 200 + 3] == 77, c.drawn);
		EXPECT_EQ(engine->zBuffer[3 * 200 + 3], c.drawn ? c.depth : c.stored);
	}
}

// Pixels inside the image are those of the full walk, however far outside
// the end points lie; the walk is compared entry by entry, in both
// directions, over a depth buffer that already holds varied depths.
TEST_F(Line, ClippedLinesPlotThePixelsOfTheFullWalk)
{
	const struct {
		Point a, b;
	} cases[] = {
		{{-20, 5, 0}, {50, 40, 700}},
		{{100, -30, -5000}, {180, 300, 5000}},
		{{0, 0, 0}, {7, 7, 70}},
		{{199, 0, 5}, {0, 199, 5}},
		{{-100000, 5, 0}, {300000, 150, 1000000}},
		{{-100000, 150, 3}, {300000, 5, -3}},
		{{5, -300000, 7}, {150, 250000, -900000}},
		{{-40000, -100, 0}, {40000, 300, 0}},
		{{-199900, -99900, 0}, {200100, 100100, 0}},
		{{-89900, -99900, 40}, {90100, 100100, -40}},
		{{INT32_MIN, -1073741724, 0}, {INT32_MAX, 1073741924, 0}},
		{{INT32_MIN, 1073741924, 5}, {INT32_MAX, -1073741724, -5}},
		{{-1073741724, INT32_MIN, 0}, {1073741924, INT32_MAX, 0}},
		{{-70000, 250, 65536000}, {70000, -50, -65536000}},
		{{0, 0, INT32_MIN}, {150, 60, INT32_MAX}},
		{{120, 199, INT32_MAX}, {10, 0, INT32_MIN}},
		{{INT32_MAX, 120, 0}, {-10, 40, 1000}},
		{{60, INT32_MIN, -1000}, {90, 100, 1000}},
		{{INT32_MAX - 20, INT32_MAX, 5}, {INT32_MAX, INT32_MAX - 3, 9}},
		{{INT32_MIN, INT32_MIN, 0}, {INT32_MIN + 5, INT32_MIN + 30, 0}},
	};
	for (int32 i = 0; i < 200 * 200; i++)
		engine->zBuffer[i] = (i * 7919 % 2001 - 1000) * 1000;
	for (const auto& c : cases)
		for (bool exchanged : {false, true}) {
			SCOPED_TRACE(testing::Message() << c.a.x << "," << c.a.y << "," << c.a.z << " to " << c.b.x << ","
											<< c.b.y << "," << c.b.z << (exchanged ? ", exchanged" : ""));
			const Point from = exchanged ? c.b : c.a, to = exchanged ? c.a : c.b;
			Canvas expected(*engine);
			expected.line(from, to, 0x00ABCDEF);
			drawLine(from, to, 0x00ABCDEF);
			ASSERT_EQ(image(), expected.image);
			ASSERT_EQ(depths(), expected.depth);
		}
}

// A small front-facing scene whose mode can be any of 0 ... 9.
void buildSpinner(velmor& e)
{
	BBitmap texture(BRect(0, 0, 3, 3), B_RGB32);
	std::fill_n(static_cast<int32*>(texture.Bits()), 16, 0x00808080);
	e.addTexture(&texture);
	e.addObject(1, 0x00C0FFEE);
	e.objects[1]->texture = 1;
	for (const velmor_vector& p : kDemoProfile)
		e.addNode(1, p.x, p.y, p.z);
	e.generateRotationObject(1, 20);
	e.generateNodeNormals(1);
	e.rotateObject(1, -60, 20, 0);
}

// The input thread stores the mode while frames are drawn; the frame reads
// it once per triangle through the same indivisible access.
TEST(FrameThreads, ModeChangesWhileFramesAreDrawn)
{
	auto engine = std::make_unique<velmor>(200, 200);
	buildSpinner(*engine);
	velmor_object* object = engine->objects[1];
	std::atomic<bool> started = false, done = false;
	std::thread input([&] {
		started = true;
		for (int32 mode = 0; !done; mode = (mode + 1) % 10)
			object->storeMode(mode);
		object->storeMode(1);
	});
	while (!started) {
	}
	for (int32 frame = 0; frame < 8; frame++)
		engine->renderScene();
	done = true;
	input.join();

	engine->renderScene();
	auto reference = std::make_unique<velmor>(200, 200);
	buildSpinner(*reference);
	reference->renderScene();
	EXPECT_EQ(std::memcmp(engine->doubleBuffer, reference->doubleBuffer, 200 * 200 * 4), 0);
	EXPECT_NE(std::memcmp(engine->doubleBuffer, engine->backgroundBuffer, 200 * 200 * 4), 0);
}

} // namespace
