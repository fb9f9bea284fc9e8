// Frames drawn by several threads, by bands of rows, against frames drawn on
// one: the same bits in every mode, for any number of threads.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

#include "demo_frames.h"
#include "r_bands.h"
#include "r_cache.h"
#include "render_modes.h"
#include "render_threads.h"
#include "triangle_scene.h"

namespace {

constexpr int32 kFrames = 10;

const int32 kThreadCounts[] = {2, 3, 8, 0};

uint64 hashWithThreads(const DemoRun& run, int32 threads)
{
	return hashDemoRun(run, [&](velmor& engine) { drawOnThreads(engine, threads); });
}

// On one thread, with bands of that many rows; 0 lets the width choose.
uint64 hashWithOneThreadBands(const DemoRun& run, int32 rows)
{
	std::optional<raster::ForcedBandRows> forced;
	if (rows > 0)
		forced.emplace(rows);
	return hashDemoRun(run);
}

// Bands of one row, of a few, of a prime count, and as many as the image.
const int32 kOneThreadBandRows[] = {1, 3, 7, 64, 100000};

// A sphere of about 2 * rings * steps triangles added to the engine as
// object in the given mode: rings + 1 nodes from pole to pole, turned
// steps times about the y axis.
void addSphere(velmor& engine, int32 mode, int32 rings, int32 steps)
{
	engine.addObject(mode, 0x00C08040);
	const int32 object = engine.objectCount;
	for (int32 k = 0; k <= rings; k++) {
		const double a = 3.14159265358979 * k / rings;
		engine.addNode(object, float(0.9 * std::sin(a)), float(0.9 * std::cos(a)), 0);
	}
	engine.generateRotationObject(object, steps);
	engine.generateNodeNormals(object);
}

// The demo scene with a sphere of about 40,000 triangles in front, in the
// run's mode and with the demo's texture: its nodes and its triangles are
// cut into several runs, and most of its triangles, a pixel or two across,
// fall on a band's edge at some thread count.
uint64 hashBigMesh(const DemoRun& run, const std::function<void(velmor&)>& prepare)
{
	return hashDemoRun(run, [&](velmor& engine) {
		addSphere(engine, run.mode, 99, 200);
		engine.objects[engine.objectCount]->texture = 1;
		engine.rotateObject(engine.objectCount, 20, 30, 0);
		prepare(engine);
	});
}

TEST(RenderBands, DrawABigMeshAsOneThreadDoes)
{
	for (int32 mode : allModes()) {
		const DemoRun run{160, 120, mode, 64, 64, mode % 2 == 1, 2};
		const uint64 single = hashBigMesh(run, [](velmor&) {});
		for (int32 threads : {2, 5, 15})
			EXPECT_EQ(hashBigMesh(run, [&](velmor& engine) { drawOnThreads(engine, threads); }), single)
				<< "mode " << mode << ", " << threads << " threads";
		// The triangles alone wake the threads: two for this mesh.
		EXPECT_EQ(hashBigMesh(run, [](velmor& engine) { engine.setRenderThreads(15); }), single)
			<< "mode " << mode << ", the threads the triangles wake";
		for (int32 rows : {1, 7}) {
			const raster::ForcedBandRows forced(rows);
			EXPECT_EQ(hashBigMesh(run, [](velmor&) {}), single)
				<< "mode " << mode << ", one thread by bands of " << rows;
		}
	}
}

TEST(RenderBands, DrawTheDemoSceneAsOneThreadDoes)
{
	for (int32 mode : allModes())
		for (const DemoRun& run : {DemoRun{200, 200, mode, 128, 128, false, kFrames},
				 DemoRun{331, 157, mode, 97, 61, mode % 2 == 0, kFrames}}) {
			const uint64 single = hashDemoRun(run);
			for (int32 threads : kThreadCounts)
				EXPECT_EQ(hashWithThreads(run, threads), single)
					<< "mode " << mode << " at " << run.width << " x " << run.height << ", " << threads << " threads";
		}
}

// One thread clearing each band just before drawing it draws what one pass
// over the cleared image draws.
TEST(RenderBands, OnOneThreadDrawTheDemoSceneAsOnePassDoes)
{
	for (int32 mode : allModes())
		for (const DemoRun& run : {DemoRun{200, 200, mode, 128, 128, false, kFrames},
				 DemoRun{331, 157, mode, 97, 61, mode % 2 == 0, kFrames}}) {
			const uint64 onePass = hashWithOneThreadBands(run, 100000);
			for (int32 rows : kOneThreadBandRows)
				EXPECT_EQ(hashWithOneThreadBands(run, rows), onePass)
					<< "mode " << mode << " at " << run.width << " x " << run.height << ", bands of " << rows;
			EXPECT_EQ(hashWithOneThreadBands(run, 0), onePass) << "mode " << mode << ", bands the width chose";
		}
}

// The rows of a band drawn on one thread keep it within the cache: fewer
// for a wider image, never none.
TEST(RenderBands, OnOneThreadFewerRowsForWiderImages)
{
	const velmor narrow(200, 1);
	const velmor wide(1920, 1);
	const velmor widest(100000, 1);  // one row holds more than a band
	EXPECT_GT(raster::oneThreadBandRows(narrow), raster::oneThreadBandRows(wide));
	EXPECT_EQ(raster::oneThreadBandRows(widest), 1);
}

// On one thread a frame of many triangles against its pixels is drawn in
// one band of the whole image, any other by bands that fit the cache, and a
// ForcedBandRows holds over both.
TEST(RenderBands, OnOneThreadOnePassForManyTrianglesAgainstThePixels)
{
	struct Case {
		const char* name;
		int32 width, height;
		int32 sphereRings;  // a sphere of 2 * rings * 100 triangles, or none
		bool onePass;
	};
	const Case cases[] = {
		{"no triangles", 640, 480, 0, false},
		{"four pixels for each triangle", 400, 400, 200, true},
		{"one pixel more than four for each triangle", 400, 401, 200, false},
		{"many triangles a pixel", 100, 100, 500, true},
		{"few triangles on a wide image", 1920, 1080, 500, false},
		{"triangles in an image of no rows", 512, 0, 500, false},
	};
	for (const Case& c : cases) {
		velmor engine(c.width, c.height);
		if (c.sphereRings > 0)
			addSphere(engine, 3, c.sphereRings, 100);
		EXPECT_EQ(raster::drawsInOnePass(engine), c.onePass) << c.name;
		EXPECT_EQ(raster::oneThreadBandRows(engine), c.onePass ? c.height : raster::cachedBandRows(engine)) << c.name;
		if (c.onePass) {
			EXPECT_EQ(raster::frameBands(engine, 1).count, 1) << c.name;
		}
		const raster::ForcedBandRows forced(3);
		EXPECT_EQ(raster::oneThreadBandRows(engine), 3) << c.name << ", rows forced";
	}
}

// On several threads, several bands per thread, none taller than fits the
// cache, and a ForcedBandRows, which concerns one thread, changes nothing.
TEST(RenderBands, OnSeveralThreadsBandsForEachThreadWithinTheCache)
{
	struct Case {
		const char* name;
		int32 width, height, participants;
		int32 bandRows;  // 0: those that fit the cache
	};
	const Case cases[] = {
		{"four bands a thread", 512, 512, 5, 25},
		{"the last band shorter", 512, 500, 3, 41},
		{"a wide image: the cache's rows", 3840, 2160, 5, 0},
		{"a full-HD image: the cache's rows", 1920, 1080, 5, 0},
		{"fewer rows than bands wanted: rows of one", 16, 12, 8, 1},
		{"no rows", 512, 0, 5, 1},
	};
	for (const Case& c : cases) {
		const velmor engine(c.width, c.height);
		const int32 rows = c.bandRows > 0 ? c.bandRows : raster::cachedBandRows(engine);
		const raster::BandLayout layout = raster::frameBands(engine, c.participants);
		EXPECT_EQ(layout.bandRows, rows) << c.name;
		EXPECT_EQ(layout.count, (c.height + rows - 1) / rows) << c.name;
		const raster::ForcedBandRows forced(3);
		EXPECT_EQ(raster::frameBands(engine, c.participants).bandRows, rows) << c.name << ", rows forced";
	}
}

// A ForcedBandRows holds while it lives, and the one before it counts again
// when it ends.
TEST(RenderBands, ForcedBandRowsNest)
{
	const velmor wide(1920, 1);
	const int32 chosen = raster::oneThreadBandRows(wide);
	{
		const raster::ForcedBandRows five(5);
		EXPECT_EQ(raster::oneThreadBandRows(wide), 5);
		{
			const raster::ForcedBandRows none(0);
			EXPECT_EQ(raster::oneThreadBandRows(wide), 1) << "below 1 counts as 1";
		}
		EXPECT_EQ(raster::oneThreadBandRows(wide), 5);
	}
	EXPECT_EQ(raster::oneThreadBandRows(wide), chosen);
}

// A frame wakes one thread per pixelsPerThread pixels of image or per
// kTrianglesPerThread triangles, whichever is more, at least one, at most
// those at hand.
TEST(RenderBands, ThreadsWokenForTheImageSizeAndTheTriangles)
{
	struct Case {
		const char* name;
		int32 width, height, threads, pixelsPerThread;
		int32 sphereRings;  // a sphere of 2 * rings * 100 triangles, or none
		int32 woken;
	};
	constexpr int32 kDefault = velmor::kPixelsPerRenderThread;
	const Case cases[] = {
		{"the demo's window: the calling thread alone", 200, 200, 15, kDefault, 0, 1},
		{"one thread's worth", 320, 240, 15, kDefault, 0, 1},
		{"four threads' worth", 640, 480, 15, kDefault, 0, 4},
		{"more than at hand", 1920, 1080, 15, kDefault, 0, 15},
		{"no rows", 1920, 0, 15, kDefault, 0, 1},
		{"every thread, as the tests ask", 16, 12, 3, 1, 0, 3},
		{"below 1 counts as 1", 16, 12, 3, 0, 0, 3},
		{"a small mesh in the demo's window", 200, 200, 15, kDefault, 40, 1},
		{"three threads' worth of triangles", 200, 200, 15, kDefault, 250, 3},
		{"the triangles' worth over the pixels'", 640, 480, 15, kDefault, 1000, 12},
		{"more triangles than threads at hand", 512, 512, 5, kDefault, 1000, 5},
		{"the pixels' worth over the triangles'", 1920, 1080, 15, kDefault, 250, 15},
		{"triangles in an image of no rows", 1920, 0, 15, kDefault, 1000, 12},
	};
	for (const Case& c : cases) {
		velmor engine(c.width, c.height);
		if (c.sphereRings > 0)
			addSphere(engine, 3, c.sphereRings, 100);
		EXPECT_EQ(raster::frameThreads(engine, c.threads, c.pixelsPerThread), c.woken) << c.name;
	}
}

TEST(RenderBands, MoreThreadsThanRows)
{
	for (int32 mode : allModes()) {
		const DemoRun run{40, 5, mode, 16, 16, false, kFrames};
		const uint64 single = hashDemoRun(run);
		EXPECT_EQ(hashWithThreads(run, 7), single) << "mode " << mode;
		EXPECT_EQ(hashWithThreads(run, 13), single) << "mode " << mode;
	}
}

// paintObjects alone keeps what is already in the buffers, as on one thread.
TEST(RenderBands, PaintWithoutClearing)
{
	const DemoRun run{120, 90, 5, 16, 16, false, 1};
	std::vector<int32> images[2];
	for (int32 threads : {1, 4}) {
		auto engine = makeDemoScene(run);
		drawOnThreads(*engine, threads);
		engine->renderScene();
		demo_scene::turn(engine.get());
		engine->paintObjects();
		images[threads == 1 ? 0 : 1].assign(engine->doubleBuffer, engine->doubleBuffer + 120 * 90);
	}
	EXPECT_EQ(images[1], images[0]);
}

TEST(RenderBands, ThreadCountsAndBackToOne)
{
	velmor engine(16, 12);
	EXPECT_EQ(engine.renderThreads(), 1);
	engine.setRenderThreads(5);
	EXPECT_EQ(engine.renderThreads(), 5);
	engine.setRenderThreads(0);
	EXPECT_GE(engine.renderThreads(), 1);
	engine.setRenderThreads(-3);
	EXPECT_EQ(engine.renderThreads(), 1);
	engine.setRenderThreads(1);
	EXPECT_EQ(engine.renderThreads(), 1);
}

// The pixels per thread change with a call that keeps the count, as with
// one that changes it.
TEST(RenderBands, PixelsPerThreadTakeEffectAtTheSameCount)
{
	velmor engine(16, 12);
	const auto woken = [&] { return raster::FrameCache::of(engine).bands->participants(); };
	engine.setRenderThreads(3);
	EXPECT_EQ(woken(), 1);
	engine.setRenderThreads(3, 1);
	EXPECT_EQ(woken(), 3);
	engine.setRenderThreads(3);
	EXPECT_EQ(woken(), 1);
	engine.setRenderThreads(4, 64);
	EXPECT_EQ(woken(), 3);
}

// Triangles reaching far beyond the image, whose rows wrap in 16.16: the
// bands clip them exactly as one thread does.
TEST(RenderBands, FarOffTriangles)
{
	struct Point {
		float x, y, z;
	};
	const Point corners[][3] = {
		{{-12000, 0.1f, 0}, {12000, 5000, 0.5f}, {0.05f, -8000, 1}},
		{{0.2f, -4100, 0}, {0.3f, 4095, 0.2f}, {-0.4f, 4100, 0.1f}},
		{{-0.5f, -0.4f, 0}, {0.7f, 0.1f, 0.3f}, {-0.2f, 0.6f, -0.2f}},
	};
	for (int32 mode : allModes())
		for (const auto& triangle : corners) {
			std::vector<int32> images[3];
			for (int32 threads : {1, 3, -1}) {
				TriangleScene scene(16, 12);
				scene.light();
				scene.object()->storeMode(mode);
				for (int32 i = 0; i < 3; i++)
					scene.node(i + 1)->v->setValues(triangle[i].x, triangle[i].y, triangle[i].z);
				scene.engine->addTriangle(1, 1, 3, 2);
				// -1: one thread, by bands of one row.
				std::optional<raster::ForcedBandRows> forced;
				if (threads < 0)
					forced.emplace(1);
				else
					drawOnThreads(*scene.engine, threads);
				scene.engine->renderScene();
				images[threads == 1 ? 0 : threads < 0 ? 2 : 1] = scene.image();
			}
			EXPECT_EQ(images[1], images[0]) << "mode " << mode;
			EXPECT_EQ(images[2], images[0]) << "mode " << mode << ", one thread by bands";
		}
}

#ifdef __linux__
// The calling thread's affinity mask, for the object's life, narrowed to
// the first cpus CPUs of the mask it had.
class NarrowedAffinity {
public:
	explicit NarrowedAffinity(int32 cpus)
	{
		if (sched_getaffinity(0, sizeof original, &original) != 0)
			return;
		cpu_set_t narrowed;
		CPU_ZERO(&narrowed);
		for (int32 cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < cpus; cpu++)
			if (CPU_ISSET(cpu, &original)) {
				CPU_SET(cpu, &narrowed);
				kept++;
			}
		narrowedTo = CPU_COUNT(&narrowed);
		held = sched_setaffinity(0, sizeof narrowed, &narrowed) == 0;
	}
	~NarrowedAffinity()
	{
		if (held)
			sched_setaffinity(0, sizeof original, &original);
	}
	NarrowedAffinity(const NarrowedAffinity&) = delete;
	NarrowedAffinity& operator=(const NarrowedAffinity&) = delete;

	bool holds() const { return held; }
	int32 cpus() const { return narrowedTo; }

private:
	cpu_set_t original;
	int32 narrowedTo = 0;
	bool held = false;
};

struct AffinityCase {
	const char* name;
	int32 cpus;
};

class PerCpuThreads : public testing::TestWithParam<AffinityCase> {};

// setRenderThreads(0) counts the CPUs the thread may run on, as taskset or
// a container's CPU set leave them, not the machine's.
TEST_P(PerCpuThreads, FollowTheAffinityMask)
{
	const NarrowedAffinity affinity(GetParam().cpus);
	ASSERT_TRUE(affinity.holds());
	if (affinity.cpus() < GetParam().cpus)
		GTEST_SKIP() << "the test may run on " << affinity.cpus() << " CPUs only";
	velmor engine(16, 12);
	engine.setRenderThreads(0);
	EXPECT_EQ(engine.renderThreads(), GetParam().cpus);
}

INSTANTIATE_TEST_SUITE_P(RenderBands, PerCpuThreads,
	testing::Values(AffinityCase{"OneCpu", 1}, AffinityCase{"TwoCpus", 2}, AffinityCase{"FiveCpus", 5}),
	[](const testing::TestParamInfo<AffinityCase>& info) { return std::string(info.param.name); });
#endif

} // namespace
