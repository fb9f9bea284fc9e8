// One frame: clear, then transform, project, cull and draw every object,
// on this thread or by render bands (r_bands.h).
#include "velmor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "d_modes.h"
#include "d_shaders.h"
#include "d_simd.h"
#include "fixed.h"
#include "l_lookup.h"
#include "r_bands.h"
#include "r_cache.h"

using raster::FrameCache;

namespace {

// Twice the signed screen area; positive when p1, p2, p3 run clockwise on
// screen (y points down). Wrapping keeps far-off nodes defined.
int32 backFaceValue(const velmor_node* p, const velmor_node* q, const velmor_node* r)
{
	return wrap_sub(wrap_mul(wrap_sub(q->x, p->x), wrap_sub(r->y, p->y)),
		wrap_mul(wrap_sub(q->y, p->y), wrap_sub(r->x, p->x)));
}

bool fitsInt32(double v)
{
	return v > -2147483649.0 && v < 2147483648.0;
}

#if VELMOR_SIMD
// projectNode for four nodes at once, with AVX2: each lane takes one node
// through the same operations in the same order on the same values, so the
// same bits. A row of the matrix applied to a vector adds (x * m_r0 + y *
// m_r1) + z * m_r2, then m_r3, in double, as matrixvectorproduct does, and
// rounds to float; the normal is normalised as velmor_vector::normalize
// does it and the point projected as projectNode does it. The lanes hide
// the latency of the square root and the divisions that one node waits on.
// v cropped to low ... high, both included, in each lane.
__attribute__((target("avx2"), always_inline)) inline __m128i cropLanes(__m128i v, int32 low, int32 high)
{
	return _mm_min_epi32(_mm_max_epi32(v, _mm_set1_epi32(low)), _mm_set1_epi32(high));
}

// lookup::tableIndex of each lane's cropped coordinates; a half truncates
// toward zero as an int32 division does.
__attribute__((target("avx2"), always_inline)) inline __m128i tableIndices(__m128i x, __m128i y)
{
	const auto half = [](__m128i v) __attribute__((target("avx2"), always_inline)) {
		return _mm_add_epi32(_mm_srai_epi32(_mm_add_epi32(v, _mm_srli_epi32(v, 31)), 1), _mm_set1_epi32(127));
	};
	return _mm_add_epi32(_mm_slli_epi32(half(x), 8), half(y));
}

// lookup::liveIntensity at each lane's cropped coordinates, in the same
// wrapping 32-bit steps.
__attribute__((target("avx2"), always_inline)) inline __m128i liveIntensities(const velmor& engine, __m128i x,
	__m128i y)
{
	const __m128i height = _mm_i32gather_epi32(engine.LightMap, tableIndices(x, y), 4);
	__m128i sum = _mm_set1_epi32(engine.ambient);
	for (int32 k = 1; k <= engine.lightCount; k++) {
		const velmor_light* light = engine.lights[k];
		if (light->mode != 1)
			continue;
		const __m128i d = _mm_add_epi32(_mm_add_epi32(_mm_mullo_epi32(x, _mm_set1_epi32(light->x)),
											_mm_mullo_epi32(y, _mm_set1_epi32(light->y))),
			_mm_mullo_epi32(height, _mm_set1_epi32(light->z)));
		const __m128i share = _mm_srai_epi32(_mm_mullo_epi32(_mm_abs_epi32(d), _mm_set1_epi32(light->intensity)), FRACBITS);
		sum = _mm_add_epi32(sum, cropLanes(share, 0, 254));
	}
	return cropLanes(sum, 0, 254);
}

// NodeIntensity::of at each lane's lookup coordinates, before their crop:
// the static table's entry or the lights', cropped to 0 ... 255, * 256.
__attribute__((target("avx2"), always_inline)) inline __m128i nodeIntensities(const velmor& engine, __m128i x,
	__m128i y)
{
	x = cropLanes(x, lookup::kLowestCoordinate, lookup::kHighestCoordinate);
	y = cropLanes(y, lookup::kLowestCoordinate, lookup::kHighestCoordinate);
	const __m128i intensity = engine.staticMode ? _mm_i32gather_epi32(engine.StaticLightMap, tableIndices(x, y), 4)
												: liveIntensities(engine, x, y);
	return _mm_slli_epi32(cropLanes(intensity, 0, 255), 8);
}

class FastProjector {
public:
	static constexpr int32 kLanes = 4;
	using Nodes = velmor_node* const (&)[kLanes];

	explicit FastProjector(const velmor& engine, const velmor_matrix& m)
		: rows{{m.m00, m.m01, m.m02, m.m03}, {m.m10, m.m11, m.m12, m.m13}, {m.m20, m.m21, m.m22, m.m23}},
		  perspective(engine.perspective), zoom(engine.zoom), centerX(engine.centerX), centerY(engine.centerY)
	{
	}

	// A vector of each node, component by component, lane i node i's.
	struct Floats {
		__m128 x, y, z;
	};

	// The nodes projected; a node may be given more than once. Returns
	// their normals in camera space, as stored.
	__attribute__((target("avx2"))) Floats project(Nodes nodes) const
	{
		const Floats point = transform(nodes, &velmor_node::v);
		const Floats normal = normalised(transform(nodes, &velmor_node::n));
		storeNormals(nodes, normal);

		const __m256d pointZ = _mm256_cvtps_pd(point.z);
		const __m256d distance = _mm256_add_pd(_mm256_set1_pd(double(perspective)), pointZ);
		const __m256d f = _mm256_cvtps_pd(_mm256_cvtpd_ps(
			_mm256_mul_pd(_mm256_div_pd(_mm256_set1_pd(double(perspective)), distance), _mm256_set1_pd(double(zoom)))));
		const __m256d x = onScreen(point.x, f, centerX);
		const __m256d y = onScreen(point.y, f, centerY);
		const __m256d z = _mm256_mul_pd(pointZ, _mm256_set1_pd(double(FRACUNIT)));
		const __m256d inFront = _mm256_cmp_pd(distance, _mm256_setzero_pd(), _CMP_GT_OQ);
		const int32 projected = _mm256_movemask_pd(
			_mm256_and_pd(_mm256_and_pd(inFront, fitsInt32(x)), _mm256_and_pd(fitsInt32(y), fitsInt32(z))));
		alignas(16) int32 xs[kLanes], ys[kLanes], zs[kLanes];
		_mm_store_si128(reinterpret_cast<__m128i*>(xs), truncToInt32(x));
		_mm_store_si128(reinterpret_cast<__m128i*>(ys), truncToInt32(y));
		_mm_store_si128(reinterpret_cast<__m128i*>(zs), truncToInt32(z));
		for (int32 i = 0; i < kLanes; i++) {
			nodes[i]->projected = (projected >> i & 1) != 0;
			nodes[i]->x = xs[i];
			nodes[i]->y = ys[i];
			nodes[i]->z = zs[i];
		}
		return normal;
	}

	// Each node lit under the frame's stamp from its normal, as
	// NodeIntensity::of lights it.
	static __attribute__((target("avx2"))) void light(Nodes nodes, const Floats& normal, const velmor& engine,
		uint32 frame)
	{
		const auto coordinate = [](__m128 component) __attribute__((target("avx2"), always_inline)) {
			return truncToInt32(_mm256_mul_pd(_mm256_cvtps_pd(component), _mm256_set1_pd(255.0)));
		};
		alignas(16) int32 lit[kLanes];
		_mm_store_si128(reinterpret_cast<__m128i*>(lit), nodeIntensities(engine, coordinate(normal.x), coordinate(normal.y)));
		for (int32 i = 0; i < kLanes; i++) {
			nodes[i]->lit = lit[i];
			nodes[i]->litFrame = frame;
		}
	}

private:
	double rows[3][4];  // rows 0 to 2 of the matrix
	float perspective;
	float zoom;
	float centerX;
	float centerY;

	// The rows of the matrix applied to each node's vector, rounded to float.
	__attribute__((target("avx2"), always_inline)) Floats transform(Nodes nodes,
		velmor_vector* velmor_node::*vector) const
	{
		const velmor_vector* v[kLanes] = {nodes[0]->*vector, nodes[1]->*vector, nodes[2]->*vector, nodes[3]->*vector};
		const __m256d x = _mm256_cvtps_pd(_mm_setr_ps(v[0]->x, v[1]->x, v[2]->x, v[3]->x));
		const __m256d y = _mm256_cvtps_pd(_mm_setr_ps(v[0]->y, v[1]->y, v[2]->y, v[3]->y));
		const __m256d z = _mm256_cvtps_pd(_mm_setr_ps(v[0]->z, v[1]->z, v[2]->z, v[3]->z));
		const auto row = [&](const double (&m)[4]) __attribute__((target("avx2"), always_inline)) {
			__m256d sum = _mm256_mul_pd(x, _mm256_set1_pd(m[0]));
			sum = _mm256_add_pd(sum, _mm256_mul_pd(y, _mm256_set1_pd(m[1])));
			sum = _mm256_add_pd(sum, _mm256_mul_pd(z, _mm256_set1_pd(m[2])));
			return _mm256_cvtpd_ps(_mm256_add_pd(sum, _mm256_set1_pd(m[3])));
		};
		return {row(rows[0]), row(rows[1]), row(rows[2])};
	}

	// Each lane's vector divided by its length as a float; a vector of
	// length 0 becomes zero.
	static __attribute__((target("avx2"), always_inline)) Floats normalised(const Floats& v)
	{
		const __m256d x = _mm256_cvtps_pd(v.x);
		const __m256d y = _mm256_cvtps_pd(v.y);
		const __m256d z = _mm256_cvtps_pd(v.z);
		const __m256d sum = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x, x), _mm256_mul_pd(y, y)), _mm256_mul_pd(z, z));
		const __m256d length = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_sqrt_pd(sum)));
		const __m256d zero = _mm256_cmp_pd(length, _mm256_setzero_pd(), _CMP_EQ_OQ);
		const auto part = [&](__m256d c) __attribute__((target("avx2"), always_inline)) {
			return _mm256_cvtpd_ps(_mm256_andnot_pd(zero, _mm256_div_pd(c, length)));
		};
		return {part(x), part(y), part(z)};
	}

	static __attribute__((target("avx2"), always_inline)) void storeNormals(Nodes nodes, const Floats& normal)
	{
		alignas(16) float x[kLanes], y[kLanes], z[kLanes];
		_mm_store_ps(x, normal.x);
		_mm_store_ps(y, normal.y);
		_mm_store_ps(z, normal.z);
		for (int32 i = 0; i < kLanes; i++)
			nodes[i]->n2->setValues(x[i], y[i], z[i]);
	}

	// A camera-space coordinate times f, scaled and moved by the centre.
	static __attribute__((target("avx2"), always_inline)) __m256d onScreen(__m128 c, __m256d f, float center)
	{
		const __m256d centre = _mm256_set1_pd(double(center));
		return _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_cvtps_pd(c), f), centre), centre);
	}

	// fitsInt32 in each lane: all ones where it holds.
	static __attribute__((target("avx2"), always_inline)) __m256d fitsInt32(__m256d v)
	{
		return _mm256_and_pd(_mm256_cmp_pd(v, _mm256_set1_pd(-2147483649.0), _CMP_GT_OQ),
			_mm256_cmp_pd(v, _mm256_set1_pd(2147483648.0), _CMP_LT_OQ));
	}

	// trunc_to_int32 in each lane: NaN made 0, then the range saturated
	// before the truncation, which gives the same integer as truncating
	// an unsaturated value inside it.
	static __attribute__((target("avx2"), always_inline)) __m128i truncToInt32(__m256d v)
	{
		const __m256d number = _mm256_and_pd(v, _mm256_cmp_pd(v, v, _CMP_ORD_Q));
		const __m256d held = _mm256_max_pd(_mm256_min_pd(number, _mm256_set1_pd(2147483647.0)),
			_mm256_set1_pd(-2147483648.0));
		return _mm256_cvttpd_epi32(held);
	}
};

// The nodes kNodesAhead past node j fetched into the cache, with the lines
// that follow each, where its vectors, allocated with it, usually lie: the
// processor cannot guess a chain of loads, and a fetch ahead that guesses
// wrong costs only its line.
constexpr int32 kNodesAhead = 64;
constexpr uintptr_t kNodeLines = 3;

[[gnu::always_inline]] inline void fetchNodesAhead(const velmor_object& o, int32 j, int32 last)
{
	for (int32 k = j + kNodesAhead; k < j + kNodesAhead + FastProjector::kLanes && k <= last; k++) {
		// The lines past the node are reached by address, not by pointer
		// arithmetic, which may not leave the node.
		const uintptr_t node = reinterpret_cast<uintptr_t>(o.nodes[k]);
		for (uintptr_t line = 0; line < kNodeLines; line++)
			__builtin_prefetch(reinterpret_cast<const void*>(node + 64 * line), 1);
	}
}
#endif

// The triangles of an object are cut into runs of so many, which the
// threads of a frame share out.
constexpr int32 kRunTriangles = 4096;

// The nodes likewise. A closed mesh has about half as many nodes as
// triangles, so among several threads node run r holds about the nodes that
// triangle run r reads, and a thread's block of the listing reads the nodes
// its block of the projection wrote; on one thread a run costs only its
// call.
int32 runNodes(int32 participants)
{
	return participants > 1 ? kRunTriangles / 2 : kRunTriangles;
}

// The object's matrix2: its matrix as the world is seen.
void placeObject(velmor& engine, int32 i)
{
	velmor_object* o = engine.objects[i];
	o->matrix2->crossproduct(&engine.worldMatrix, o->matrix);
}

// The nodes of the run projected with the object's matrix2, and when Lit
// lit under the frame's stamp, so that its triangles' set-up reads them
// from the nodes.
template <bool Lit>
void projectNodes(velmor& engine, const raster::ObjectRun& run, uint32 frame)
{
	velmor_object* o = engine.objects[run.object];
#if VELMOR_SIMD
	if (raster::simd::enabled()) {
		// The last group repeats the run's last node where it runs short.
		const FastProjector projector(engine, *o->matrix2);
		for (int32 j = run.first; j <= run.last; j += FastProjector::kLanes) {
			const auto node = [&](int32 k) { return o->nodes[std::min(j + k, run.last)]; };
			fetchNodesAhead(*o, j, run.last);
			velmor_node* const group[FastProjector::kLanes] = {node(0), node(1), node(2), node(3)};
			const FastProjector::Floats normals = projector.project(group);
			if constexpr (Lit)
				FastProjector::light(group, normals, engine, frame);
		}
		return;
	}
#endif
	for (int32 j = run.first; j <= run.last; j++) {
		velmor_node* node = o->nodes[j];
		engine.projectNode(run.object, node);
		if constexpr (Lit) {
			node->lit = raster::NodeIntensity::of(engine, node);
			node->litFrame = frame;
		}
	}
}

// The nodes of the run projected, and lit when the object's mode reads
// each node's lighting.
void projectAndLightNodes(velmor& engine, const raster::ObjectRun& run, uint32 frame)
{
	const raster::RenderMode* mode = raster::renderMode(engine.objects[run.object]->loadMode());
	if (mode != nullptr && mode->litAtNodes)
		projectNodes<true>(engine, run, frame);
	else
		projectNodes<false>(engine, run, frame);
}

// Whether the triangle's nodes all have a screen position and run
// clockwise on screen.
[[gnu::always_inline]] inline bool frontFacing(const velmor_object& o, const velmor_triangle& triangle)
{
	const velmor_node* p = o.nodes[triangle.p1];
	const velmor_node* q = o.nodes[triangle.p2];
	const velmor_node* r = o.nodes[triangle.p3];
	return p->projected && q->projected && r->projected && backFaceValue(p, q, r) > 0;
}

// The triangle kTrianglesAhead * 2 before t in drawing order fetched into
// the cache, and the nodes of the one kTrianglesAhead before it, whose
// indices have come by then.
constexpr int32 kTrianglesAhead = 48;

[[gnu::always_inline]] inline void fetchTrianglesAhead(const velmor_object& o, int32 t, int32 first)
{
	if (t - 2 * kTrianglesAhead >= first)
		__builtin_prefetch(o.triangles[t - 2 * kTrianglesAhead]);
	if (t - kTrianglesAhead >= first) {
		const velmor_triangle* ahead = o.triangles[t - kTrianglesAhead];
		__builtin_prefetch(o.nodes[ahead->p1]);
		__builtin_prefetch(o.nodes[ahead->p2]);
		__builtin_prefetch(o.nodes[ahead->p3]);
	}
}

// Calls draw(object, triangle, mode) for each front-facing triangle of the
// run (whose nodes are projected) in drawing order, with the object's mode
// read once per triangle.
template <class Draw>
void forEachFrontFace(velmor& engine, const raster::ObjectRun& run, Draw draw)
{
	velmor_object* o = engine.objects[run.object];
	for (int32 t = run.last; t >= run.first; t--) {
		fetchTrianglesAhead(*o, t, run.first);
		velmor_triangle* triangle = o->triangles[t];
		if (frontFacing(*o, *triangle))
			draw(run.object, triangle, o->loadMode());
	}
}

// Transforms, projects (lighting the nodes whose mode reads their light),
// culls and draws every object, the last first.
void paintOnThisThread(velmor& engine, const FrameCache& cache)
{
	const raster::Band image = raster::wholeImage(engine);
	for (int32 i = engine.objectCount; i >= 1; i--) {
		placeObject(engine, i);
		projectAndLightNodes(engine, {i, 1, engine.objects[i]->nodeCount}, cache.litFrame);
		forEachFrontFace(engine, {i, 1, engine.objects[i]->triangleCount},
			[&](int32 object, velmor_triangle* triangle, int32 mode) {
				if (const raster::RenderMode* drawn = raster::renderMode(mode))
					drawn->paint(engine, image, object, triangle);
			});
	}
}

// Every object placed, the frame's nodes and triangles cut into runs in
// drawing order for the participants, and the list started with a piece
// for each triangle run.
void planRuns(velmor& engine, FrameCache& cache, const raster::BandLayout& layout, int32 participants)
{
	cache.nodeRuns.clear();
	cache.triangleRuns.clear();
	for (int32 i = engine.objectCount; i >= 1; i--) {
		placeObject(engine, i);
		raster::appendRuns(cache.nodeRuns, i, engine.objects[i]->nodeCount, runNodes(participants));
		raster::appendRuns(cache.triangleRuns, i, engine.objects[i]->triangleCount, kRunTriangles);
	}
	cache.list->start(layout, int32(cache.triangleRuns.size()));
}

// The triangles of run r culled, set up and binned to the bands, into the
// run's own piece of the list.
void listRun(velmor& engine, FrameCache& cache, int32 r)
{
	raster::ListPiece& piece = cache.list->piece(r);
	forEachFrontFace(engine, cache.triangleRuns[size_t(r)], [&](int32 object, velmor_triangle* triangle, int32 mode) {
		if (const raster::RenderMode* drawn = raster::renderMode(mode))
			drawn->prepare(engine, object, triangle, piece);
	});
}

// The nodes are projected, the triangles listed, then the bands draw the
// list, each clearing its rows first when the frame is a whole one: the
// steps on the participants, or in order on this thread.
void paintInBands(velmor& engine, FrameCache& cache, bool clearing, const raster::BandLayout& layout,
	int32 participants)
{
	// Each participant takes a block of neighbouring items of every step,
	// the first participant the first block. The bands are handed out in
	// the order that gives each participant, as in the last frame, the
	// bands its own runs of triangles mostly reach, so that the records it
	// draws are those it wrote, still in its processor's cache.
	const bool upwards = participants > 1 && cache.list->laterHalfRisesHigher();
	planRuns(engine, cache, layout, participants);
	// The textured modes' set-up asks whether ColorMap holds its rule; the
	// first asking compares the table, so it is done here, once.
	if (participants > 1)
		cache.builtColorMap.ruleOf(engine);
	const auto project = [&](int32 r) { projectAndLightNodes(engine, cache.nodeRuns[size_t(r)], cache.litFrame); };
	const auto list = [&](int32 r) { listRun(engine, cache, r); };
	const auto draw = [&](int32 item) {
		cache.list->drawBand(engine, upwards ? layout.count - 1 - item : item, clearing);
	};
	using raster::ItemJob;
	const raster::FrameStep steps[] = {{ItemJob::of(project), int32(cache.nodeRuns.size())},
		{ItemJob::of(list), int32(cache.triangleRuns.size())}, {ItemJob::of(draw), layout.count}};
	raster::runSteps(cache.bands.get(), participants, steps);
}

// Paints on this thread or by bands, with the colour ramps built for the
// frame and dropped after it, and ColorMap checked for the frame; on as many
// of the render threads as the frame is worth. On one thread a frame that
// is not cleared gains nothing from bands, nor does an image that is one
// band high.
void paint(velmor& engine, bool clearing)
{
	FrameCache& cache = FrameCache::of(engine);
	cache.startFrame(engine);
	const int32 participants = cache.bands ? cache.bands->participants() : 1;
	const raster::BandLayout layout = raster::frameBands(engine, participants);
	if (participants > 1 || (clearing && layout.count > 1))
		paintInBands(engine, cache, clearing, layout, participants);
	else {
		if (clearing)
			raster::clearRows(engine, {0, engine.height});
		paintOnThisThread(engine, cache);
	}
	cache.endFrame();
}

} // namespace

void velmor::renderScene()
{
	paint(*this, true);
}

void velmor::clearDoubleBuffer()
{
	raster::clearRows(*this, {0, height});
}

void velmor::paintObjects()
{
	paint(*this, false);
}

namespace {

#if VELMOR_SIMD
// The ramp of one colour eight intensities at a time: simd::shade8, which
// the vector spans' test holds equal to getColor.
__attribute__((target("avx2"))) void shadeRamp8(const velmor& engine, int32 colour, int32* ramp)
{
	using raster::simd::Lanes;
	const Lanes colours = _mm256_set1_epi32(colour);
	const Lanes all = _mm256_set1_epi32(-1);
	Lanes intensities = raster::simd::laneIndices();
	for (int32 k = 0; k < 256; k += 8) {
		_mm256_storeu_si256(reinterpret_cast<Lanes*>(ramp + k), raster::simd::shade8(engine, colours, intensities, all));
		intensities = _mm256_add_epi32(intensities, _mm256_set1_epi32(8));
	}
}
#endif

void shadeRamp(const velmor& engine, int32 colour, int32* ramp)
{
#if VELMOR_SIMD
	if (raster::simd::enabled()) {
		shadeRamp8(engine, colour, ramp);
		return;
	}
#endif
	for (int32 k = 0; k < 256; k++)
		ramp[k] = lookup::shade(engine, colour, k);
}

} // namespace

void raster::ColourRamps::build(const velmor& engine)
{
	count = 0;
	for (int32 i = 1; i <= engine.objectCount && count < kCount; i++) {
		const int32 colour = engine.objects[i]->color;
		if (find(colour) != nullptr)
			continue;
		shadeRamp(engine, colour, ramps[count]);
		colours[count++] = colour;
	}
}

void raster::BuiltColorMap::record(const int32* table, int32 band)
{
	if (copy == nullptr)
		copy = std::make_unique<int32[]>(velmor::kTableSize);
	std::copy(table, table + velmor::kTableSize, copy.get());
	rule = lookup::ColourRule::forBand(band);
}

const lookup::ColourRule* raster::BuiltColorMap::ruleOf(const velmor& engine)
{
	if (state == State::unchecked)
		state = copy != nullptr && std::memcmp(copy.get(), engine.ColorMap, sizeof(engine.ColorMap)) == 0
			? State::holds
			: State::differs;
	return state == State::holds ? &rule : nullptr;
}

void FrameCache::startFrame(const velmor& engine)
{
	ramps.build(engine);
	builtColorMap.startFrame();
	stampFrame();
}

void FrameCache::endFrame()
{
	ramps.clear();
	builtColorMap.endFrame();
	litFrame = 0;
}

FrameCache::FrameCache() : list(std::make_unique<raster::FrameList>()) {}
FrameCache::~FrameCache() = default;

void velmor::setRenderThreads(int32 count, int32 pixelsPerThread)
{
	const int32 threads = count == 0 ? raster::usableCpus() : std::max(count, 1);
	if (threads != renderThreads())
		cache->bands.reset(threads == 1 ? nullptr : new raster::RenderBands(*this, threads, pixelsPerThread));
	else if (cache->bands)
		cache->bands->setPixelsPerThread(pixelsPerThread);
}

int32 velmor::renderThreads() const
{
	return cache->bands ? cache->bands->threads() : 1;
}

void velmor::projectNode(int32 object, velmor_node* node)
{
	velmor_matrix* m = objects[object]->matrix2;
	velmor_vector p;
	p.matrixvectorproduct(m, node->v);
	node->n2->matrixvectorproduct(m, node->n);
	node->n2->normalize();

	const double distance = double(perspective) + double(p.z);
	const float f = float(double(perspective) / distance * double(zoom));
	const double x = double(p.x) * double(f) * double(centerX) + double(centerX);
	const double y = double(p.y) * double(f) * double(centerY) + double(centerY);
	const double z = double(p.z) * FRACUNIT;
	// At or behind the eye the division has no meaning (or mirrors the
	// point); far off-screen positions do not fit the integer screen.
	node->projected = distance > 0 && fitsInt32(x) && fitsInt32(y) && fitsInt32(z);
	node->x = trunc_to_int32(x);
	node->y = trunc_to_int32(y);
	node->z = trunc_to_int32(z);
}
