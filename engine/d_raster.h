// The triangle set-up and the scanline frame of the filled render modes.
//
// Both are written once, over a span shader (d_concepts.h) that supplies only
// what a mode adds: its attributes and its pixel colour. The set-up sorts the
// nodes by row and steps the edges in 16.16; each image row's span is drawn
// while the two sides stand on it, interpolated between them under the
// depth test. The named set-up routines also store each row's two sides in
// the row arrays (d_rows.h), from which the named scanline routines draw
// the same span again; a frame keeps no rows.
//
// A frame's triangle whose every pixel value lies where the shader's crops
// change nothing is drawn exact (makeExact), with nothing decided per span
// or pixel. With AVX2 and a shader vectorised from the tables read, a
// frame's rows are walked with each side in the lanes of one register and
// every span drawn eight pixels at a time (drawBothParts8). Every loop
// takes the shader's one rule (d_shaders.h) in the form it draws with.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <utility>

#include "d_concepts.h"
#include "d_rows.h"
#include "d_simd.h"
#include "fixed.h"
#include "velmor.h"

namespace raster {

// An edge's change per row; all zero for an edge within one row.
template <size_t N>
struct EdgeStep {
	fixed_t dx;    // column per row, 16.16
	int32 dz;      // depth per row
	Values<N> dv;  // each attribute per row
};

// Where one side of the triangle stands on its current row.
template <size_t N>
struct EdgePoint {
	fixed_t x;         // column, 16.16
	int32 z;           // depth, camera-space z in 16.16
	Values<N> values;  // attributes, each in its mode's scale

	// Moves the point down by rows rows; sums wrap like 32-bit hardware.
	void advance(const EdgeStep<N>& step, int32 rows)
	{
		x = wrap_add(x, wrap_mul(rows, step.dx));
		z = wrap_add(z, wrap_mul(rows, step.dz));
		for (size_t a = 0; a < N; a++)
			values[a] = wrap_add(values[a], wrap_mul(rows, step.dv[a]));
	}
};

// What the rows of one triangle are drawn from.
template <size_t N>
struct TriangleSetup {
	EdgePoint<N> top;              // top node, where both sides start
	EdgePoint<N> middle;           // middle node, where side 1 restarts
	EdgeStep<N> topToMiddle;       // side 1 on the rows above the middle node
	EdgeStep<N> middleToBottom;    // side 1 from the middle node's row down
	EdgeStep<N> topToBottom;       // side 2 on every row
	int32 topRow;                  // first row: the top node's y as signed 16-bit
	int32 middleRow;               // first row of the lower part
	int32 endRow;                  // one past the last row, the bottom node's
	// Every pixel exact, with top's and middle's attributes raised by the
	// shader's offsets (makeExact); only for a frame, which keeps no rows.
	bool exact = false;
};

// The steps from the upper to the lower end of an edge; the truncated
// quotients are never corrected at the lower end.
template <size_t N>
EdgeStep<N> edgeStep(const EdgePoint<N>& upper, fixed_t upperY, const EdgePoint<N>& lower, fixed_t lowerY)
{
	EdgeStep<N> step{};
	if (upperY == lowerY)
		return step;
	const int32 rows = fixed_to_int(wrap_sub(lowerY, upperY));
	step.dx = wrap_div(wrap_sub(lower.x, upper.x), rows);
	step.dz = wrap_div(wrap_sub(lower.z, upper.z), rows);
	for (size_t a = 0; a < N; a++)
		step.dv[a] = wrap_div(wrap_sub(lower.values[a], upper.values[a]), rows);
	return step;
}

// The triangle's three edges, as indices of its sorted points: upper, lower.
constexpr int32 kEdges[3][2] = {{0, 1}, {1, 2}, {0, 2}};

#if VELMOR_SIMD
// Value i of a column, a depth and N attributes in that order; zero past
// the last. Lanes are made of these in registers: lanes stored piece by
// piece and loaded whole wait for the stores to reach the cache.
template <size_t N>
VELMOR_ALWAYS_INLINE inline int32 laneValue(int32 x, int32 z, const Values<N>& values, size_t i)
{
	return i == 0 ? x : i == 1 ? z : i < N + 2 ? values[i - 2] : 0;
}

// Of a point's column, depth and attributes, the four from index first on.
template <size_t N>
VELMOR_AVX2 __m128i pointLanes(const EdgePoint<N>& point, size_t first)
{
	const auto at = [&](size_t i) VELMOR_ALWAYS_INLINE { return laneValue(point.x, point.z, point.values, i); };
	return _mm_setr_epi32(at(first), at(first + 1), at(first + 2), at(first + 3));
}

// edgeStep of the three edges, its quotients four at a time in double lanes
// (simd::divideTowardZero), the same bits. An edge within one row divides
// zeros by 1.
template <size_t N>
__attribute__((target("avx2"))) std::array<EdgeStep<N>, 3> edgeStepsInLanes(const EdgePoint<N> (&points)[3],
	const fixed_t (&rows)[3])
{
	constexpr size_t kPadded = (N + 2 + 3) / 4 * 4;
	std::array<EdgeStep<N>, 3> steps;
	for (size_t e = 0; e < 3; e++) {
		const EdgePoint<N>& upper = points[kEdges[e][0]];
		const EdgePoint<N>& lower = points[kEdges[e][1]];
		const fixed_t span = wrap_sub(rows[kEdges[e][1]], rows[kEdges[e][0]]);
		const __m128i kept = _mm_set1_epi32(span == 0 ? 0 : -1);
		const __m256d divisor = _mm256_set1_pd(span == 0 ? 1.0 : double(fixed_to_int(span)));
		alignas(16) int32 quotients[kPadded];
		for (size_t g = 0; g < kPadded; g += 4) {
			const __m128i difference = _mm_and_si128(_mm_sub_epi32(pointLanes(lower, g), pointLanes(upper, g)), kept);
			_mm_store_si128(reinterpret_cast<__m128i*>(quotients + g), simd::divideTowardZero(difference, divisor));
		}
		steps[e].dx = quotients[0];
		steps[e].dz = quotients[1];
		for (size_t a = 0; a < N; a++)
			steps[e].dv[a] = quotients[2 + a];
	}
	return steps;
}
#endif

// edgeStep of the three edges, in lanes where the processor allows.
template <size_t N>
std::array<EdgeStep<N>, 3> edgeSteps(const EdgePoint<N> (&points)[3], const fixed_t (&rows)[3])
{
#if VELMOR_SIMD
	if (simd::enabled())
		return edgeStepsInLanes(points, rows);
#endif
	std::array<EdgeStep<N>, 3> steps;
	for (size_t e = 0; e < 3; e++)
		steps[e] = edgeStep(points[kEdges[e][0]], rows[kEdges[e][0]], points[kEdges[e][1]], rows[kEdges[e][1]]);
	return steps;
}

// Three compare-and-exchange steps; nodes on one row keep the order p1, p2, p3.
inline void sortByRow(const velmor_node* (&nodes)[3])
{
	if (nodes[0]->y > nodes[1]->y)
		std::swap(nodes[0], nodes[1]);
	if (nodes[1]->y > nodes[2]->y)
		std::swap(nodes[1], nodes[2]);
	if (nodes[0]->y > nodes[1]->y)
		std::swap(nodes[0], nodes[1]);
}

// The set-up of the sorted nodes with their attributes' values.
template <size_t N>
TriangleSetup<N> setUpTriangle(NodeList sorted, const std::array<Values<N>, 3>& values)
{
	EdgePoint<N> points[3];
	fixed_t rows[3];
	for (int32 i = 0; i < 3; i++) {
		points[i] = {int_to_fixed(sorted[i]->x), sorted[i]->z, values[i]};
		rows[i] = int_to_fixed(sorted[i]->y);
	}
	const std::array<EdgeStep<N>, 3> steps = edgeSteps(points, rows);
	return {points[0], points[1], steps[0], steps[1], steps[2], fixed_to_int(rows[0]), fixed_to_int(rows[1]),
		fixed_to_int(rows[2]) + 1, false};
}

template <HasAttributes Shader, size_t N>
void storeRow(const RowArrays& rows, int32 row, const EdgePoint<N>& side1, const EdgePoint<N>& side2)
{
	rows[X1][row] = fixed_to_int(side1.x);
	rows[X2][row] = fixed_to_int(side2.x);
	rows[Z1][row] = side1.z;
	rows[Z2][row] = side2.z;
	for (size_t a = 0; a < N; a++) {
		rows[Shader::attributes[a].side1][row] = side1.values[a];
		rows[Shader::attributes[a].side2][row] = side2.values[a];
	}
}

// The triangle's three nodes sorted by row: top, middle, bottom.
struct SortedNodes {
	const velmor_node* nodes[3];
};

inline SortedNodes sortedNodes(const velmor& engine, int32 object, const velmor_triangle* triangle)
{
	const velmor_object* o = engine.objects[object];
	SortedNodes sorted{{o->nodes[triangle->p1], o->nodes[triangle->p2], o->nodes[triangle->p3]}};
	sortByRow(sorted.nodes);
	return sorted;
}

// Depth and attributes at one column of a span, or their change per column.
template <size_t N>
struct SpanValues {
	int32 z;           // depth, camera-space z in 16.16
	Values<N> values;  // attributes, each in its mode's scale

	void advance(const SpanValues& step, int32 columns)
	{
		z = wrap_add(z, wrap_mul(columns, step.z));
		for (size_t a = 0; a < N; a++)
			values[a] = wrap_add(values[a], wrap_mul(columns, step.values[a]));
	}
};

// The depth and attributes that one side of the row stores.
template <HasAttributes Shader, size_t N>
SpanValues<N> readSpanEnd(const RowArrays& rows, int32 row, RowArray depths, RowArray Attribute::*side)
{
	SpanValues<N> end{rows[depths][row], {}};
	for (size_t a = 0; a < N; a++)
		end.values[a] = rows[Shader::attributes[a].*side][row];
	return end;
}

// The tight loop over count pixels, running holding the values of the first:
// the depth test, then the shader's reference colour for the pixel's values.
// The reference of the vector loop and of the span rules. The steps and the
// shader are copies, which the buffer stores cannot alias.
template <Lookups From, SpanShader Shader, size_t N>
__attribute__((always_inline)) inline void referenceLoop(int32* colours, int32* depths, int32 count,
	SpanValues<N> running, const SpanValues<N> step, const Shader shader)
{
	for (int32 i = 0; i < count; i++) {
		if (velmor::inrange(running.z, velmor::kNearDepth, depths[i])) {
			colours[i] = referenceColour<From>(shader, running.values);
			depths[i] = running.z;
		}
		running.advance(step, 1);
	}
}

// The same loop with the rule chosen for the span, and without the near
// limit when no depth of the span is nearer.
template <bool NearTest, size_t N, OnePixelRule Rule>
__attribute__((always_inline)) inline void ruleLoop(int32* colours, int32* depths, int32 count,
	SpanValues<N> running, const SpanValues<N> step, const Rule rule)
{
	for (int32 i = 0; i < count; i++) {
		if (NearTest ? velmor::inrange(running.z, velmor::kNearDepth, depths[i]) : running.z < depths[i]) {
			colours[i] = rule(OnePixel{}, running.values.data());
			depths[i] = running.z;
		}
		running.advance(step, 1);
	}
}

// The switch of the span rules: on unless a test turns it off to compare
// them with the reference loop. Safe to flip while other threads draw.
extern std::atomic<bool> spanRulesOn;

inline bool spanRulesEnabled()
{
	return spanRulesOn.load(std::memory_order_relaxed);
}

inline void useSpanRules(bool on)
{
	spanRulesOn.store(on, std::memory_order_relaxed);
}

// The one-pixel loop: the shader's rule for this span where the span rules
// are on, else the reference. Exact: the triangle's values are all exact
// and raised by the shader's offsets, and no depth is nearer than the near
// limit (exactTriangle), so that nothing needs deciding per span.
template <Lookups From, bool Exact, SpanShader Shader, size_t N>
__attribute__((always_inline)) inline void spanLoop(int32* colours, int32* depths, int32 count,
	SpanValues<N> running, const SpanValues<N> step, const Shader shader)
{
	if constexpr (Exact) {
		withRule<From, true>(shader, [&](auto rule) VELMOR_ALWAYS_INLINE {
			ruleLoop<false>(colours, depths, count, running, step, rule);
		});
		return;
	}
	if (count <= 2 || !spanRulesEnabled()) {
		referenceLoop<From>(colours, depths, count, running, step, shader);
		return;
	}
	const bool nearTest = !SpanRange(count).holds(running.z, step.z, velmor::kNearDepth, INT32_MAX);
	const auto loop = [&](auto rule, const SpanValues<N>& first) VELMOR_ALWAYS_INLINE {
		if (nearTest)
			ruleLoop<true>(colours, depths, count, first, step, rule);
		else
			ruleLoop<false>(colours, depths, count, first, step, rule);
	};
	Values<N> offsets{};
	if (shader.template exactOver<From>(running.values.data(), step.values.data(), count, offsets.data())) {
		const SpanValues<N> first{running.z, withOffsets(running.values, offsets)};
		withRule<From, true>(shader, [&](auto rule) VELMOR_ALWAYS_INLINE { loop(rule, first); });
	} else
		withRule<From, false>(shader, [&](auto rule) VELMOR_ALWAYS_INLINE { loop(rule, running); });
}

#if VELMOR_SIMD
// Draws the first pixels of a span, eight at a time, by the shader's rule of
// the choice made for the span, and returns how many it drew: all count, or
// fewer when the shader's closed form stops holding. The row holds room >=
// count pixels from the span's first: eight pixels that fit in it are read
// and written whole, those of the span changed and the others written back
// as they were; the row is the drawing thread's alone. Past the row's end,
// lanes are loaded and stored under a mask. firstZ and values hold the first
// eight pixels' depths and attributes, stepZ8 and steps8 their change over
// eight pixels.
//
// Exact: the shader found the span's values exact (exactOver), and they
// start raised by its offsets; the closed form then holds throughout.
// NearTest: some depth of the span may lie nearer than the near limit.
//
// The rule is made from the shader block by block, so that what it reads
// of the shader is read as the loop reads the shader: once, where nothing
// the loop stores can change it.
//
// Called from the shader's choice (withChoice), which carries no target, it
// cannot be always_inline, and takes the lanes by reference; the vector
// loops, flattened, take it in.
template <Lookups From, bool Exact, bool NearTest, size_t Choice, size_t N, SpanShader Shader>
	requires EightPixelRule<decltype(std::declval<const Shader&>().template rule<From, Exact, Choice>())>
VELMOR_LANES int32 blockLoop8(int32* colours, int32* depths, int32 count, int32 room, const simd::Lanes& firstZ,
	simd::Eight (&values)[N + 1], const simd::Lanes& stepZ8, const simd::Eight (&steps8)[N + 1], const Shader& shader)
{
	using simd::Lanes;
	Lanes z = firstZ;
	for (int32 i = 0; i < count; i += 8) {
		const bool whole = room - i >= 8;
		const Lanes inside = simd::lanesBelow(count - i);
		auto* depthLanes = reinterpret_cast<Lanes*>(depths + i);
		auto* colourLanes = reinterpret_cast<Lanes*>(colours + i);
		const Lanes stored = whole ? _mm256_loadu_si256(depthLanes) : _mm256_maskload_epi32(depths + i, inside);
		const Lanes passes = NearTest ? simd::depthPasses(z, stored) : _mm256_cmpgt_epi32(stored, z);
		const simd::EightPixels drawn{_mm256_and_si256(inside, passes)};
		if (!_mm256_testz_si256(drawn.drawn, drawn.drawn)) {
			if (!Exact && !shader.vectorHolds(drawn, values))
				return i;
			const Lanes colour = shader.template rule<From, Exact, Choice>()(drawn, values).lanes;
			if (whole) {
				_mm256_storeu_si256(colourLanes,
					_mm256_blendv_epi8(_mm256_loadu_si256(colourLanes), colour, drawn.drawn));
				_mm256_storeu_si256(depthLanes, _mm256_blendv_epi8(stored, z, drawn.drawn));
			} else {
				_mm256_maskstore_epi32(colours + i, drawn.drawn, colour);
				_mm256_maskstore_epi32(depths + i, drawn.drawn, z);
			}
		}
		z = _mm256_add_epi32(z, stepZ8);
		for (size_t a = 0; a < N; a++)
			values[a] = values[a] + steps8[a];
	}
	return count;
}

// blockLoop8 from a span's first values and their steps per pixel; the
// words of the rule are flattened in.
template <Lookups From, bool Exact, bool NearTest, SpanShader Shader>
__attribute__((target("avx2"), flatten)) int32 spanLoop8(int32* colours, int32* depths, int32 count, int32 room,
	int32 startZ, const int32* startValues, int32 stepZ, const int32* steps, const Shader shader)
{
	constexpr size_t N = attributeCount<Shader>;
	const simd::Lanes z = simd::firstValues(startZ, stepZ);
	const simd::Lanes stepZ8 = _mm256_set1_epi32(int32(uint32(stepZ) * 8u));
	simd::Eight values[N + 1];
	simd::Eight steps8[N + 1];
	for (size_t a = 0; a < N; a++) {
		values[a] = {simd::firstValues(startValues[a], steps[a])};
		steps8[a] = {_mm256_set1_epi32(int32(uint32(steps[a]) * 8u))};
	}
	int32 done = 0;
	withChoice(shader, [&](auto choice) VELMOR_ALWAYS_INLINE {
		done = blockLoop8<From, Exact, NearTest, decltype(choice)::value, N>(colours, depths, count, room, z, values,
			stepZ8, steps8, shader);
	});
	return done;
}

// The vector loop over the span, exact where the triangle is (Exact) or the
// shader finds the span so; returns the pixels it drew.
template <Lookups From, bool Exact, SpanShader Shader, size_t N>
__attribute__((always_inline)) inline int32 vectorSpan(int32* colours, int32* depths, int32 count, int32 room,
	const SpanValues<N>& running, const SpanValues<N>& step, const Shader& shader)
{
	if constexpr (Exact)
		return spanLoop8<From, true, false>(colours, depths, count, room, running.z, running.values.data(),
			step.z, step.values.data(), shader);
	Values<N> offsets{};
	const bool exact = spanRulesEnabled()
		&& shader.template exactOver<From>(running.values.data(), step.values.data(), count, offsets.data());
	const bool nearTest = !SpanRange(count).holds(running.z, step.z, velmor::kNearDepth, INT32_MAX);
	if (exact) {
		const Values<N> start = withOffsets(running.values, offsets);
		return nearTest ? spanLoop8<From, true, true>(colours, depths, count, room, running.z, start.data(),
							  step.z, step.values.data(), shader)
						: spanLoop8<From, true, false>(colours, depths, count, room, running.z, start.data(),
							  step.z, step.values.data(), shader);
	}
	return nearTest ? spanLoop8<From, false, true>(colours, depths, count, room, running.z,
						  running.values.data(), step.z, step.values.data(), shader)
					: spanLoop8<From, false, false>(colours, depths, count, room, running.z,
						  running.values.data(), step.z, step.values.data(), shader);
}
#endif

// The span's count pixels, eight at a time where the mode and the processor
// allow (vector: the vector spans are on), the rest one by one; the row
// holds room >= count pixels from the span's first.
template <Lookups From, bool Exact, SpanShader Shader, size_t N>
__attribute__((always_inline)) inline void fillSpan(int32* colours, int32* depths, int32 count,
	[[maybe_unused]] int32 room, SpanValues<N> running, const SpanValues<N>& step, const Shader& shader,
	[[maybe_unused]] bool vector)
{
	int32 done = 0;
#if VELMOR_SIMD
	if constexpr (Shader::template vectorised<From>) {
		if (count >= simd::kShortestSpan && vector) {
			done = vectorSpan<From, Exact>(colours, depths, count, room, running, step, shader);
			if (done == count)
				return;
			running.advance(step, done);
		}
	}
#endif
	spanLoop<From, Exact>(colours + done, depths + done, count - done, running, step, shader);
}

// Whether the vector spans are on.
inline bool vectorSpansEnabled()
{
#if VELMOR_SIMD
	return simd::enabled();
#else
	return false;
#endif
}

// Fills the columns L <= x < R of one image row, L and R being the smaller
// and the larger of its two sides' columns, each side with its depth and
// attributes; clipped to the image. Narrow: the columns come from 16.16
// positions, so that R - L cannot wrap and the steps divide plainly.
template <Lookups From, bool Narrow, bool Exact, SpanShader Shader, size_t N>
__attribute__((always_inline)) inline void fillRow(velmor& engine, int32 row, int32 left, int32 right,
	SpanValues<N> leftEnd, SpanValues<N> rightEnd, const Shader& shader, bool vector)
{
	if (left == right)
		return;
	if (left > right) {
		std::swap(left, right);
		std::swap(leftEnd, rightEnd);
	}

	const int32 columns = wrap_sub(right, left);
	const auto perColumn = [columns](int32 from, int32 to) VELMOR_ALWAYS_INLINE {
		return Narrow ? wrap_sub(to, from) / columns : wrap_div(wrap_sub(to, from), columns);
	};
	SpanValues<N> step{perColumn(leftEnd.z, rightEnd.z), {}};
	for (size_t a = 0; a < N; a++)
		step.values[a] = perColumn(leftEnd.values[a], rightEnd.values[a]);

	// A span left of the image starts at column 0 with its steps taken; one
	// right of it draws nothing. The right end is exclusive.
	const int32 first = std::max(left, 0);
	const int32 end = std::min(right, engine.width);
	if (first >= end)
		return;
	auto running = leftEnd;
	if (left < 0)
		running.advance(step, wrap_sub(first, left));

	const size_t offset = size_t(row) * size_t(engine.width) + size_t(first);
	fillSpan<From, Exact>(engine.doubleBuffer + offset, engine.zBuffer + offset, end - first, engine.width - first,
		running, step, shader, vector);
}

// Fills the span of a row that a set-up left in the row arrays (the named
// scanline routines): the columns L <= x < R, L and R being the smaller
// and the larger of its two sides, clipped to the image. Inlined, so that
// only the row arrays it reads are looked up.
template <SpanShader Shader, size_t N = attributeCount<Shader>>
__attribute__((always_inline)) inline void drawSpan(velmor& engine, const RowArrays& rows, int32 row, const Shader& shader)
{
	if (!velmor::inrange(row, 0, engine.height))
		return;
	const int32 left = rows[X1][row];
	const int32 right = rows[X2][row];
	if (left == right)
		return;
	const auto leftEnd = readSpanEnd<Shader, N>(rows, row, Z1, &Attribute::side1);
	const auto rightEnd = readSpanEnd<Shader, N>(rows, row, Z2, &Attribute::side2);
	const bool vector = vectorSpansEnabled();
	if (engine.staticMode)
		fillRow<Lookups::frozen, false, false>(engine, row, left, right, leftEnd, rightEnd, shader, vector);
	else
		fillRow<Lookups::live, false, false>(engine, row, left, right, leftEnd, rightEnd, shader, vector);
}

// Whether a set-up leaves the row arrays filled: the named set-up routines
// do, for their scanline routines; a frame draws its rows without them.
enum class RowStore { none, rowArrays };

// Walks both sides down the rows from <= r < to and draws each row inside
// the range drawn while the sides stand on it, storing it first into the
// row arrays when Store says so; returns side 2 as it stands at row to.
// Rows outside are stepped over in one stride, which gives the same wrapped
// sums as stepping them one by one. Only the rows of painted, a part of
// drawn, are filled: a triangle whose rows wrap can walk rows beyond it.
// The sides, steps and shader are copies, which the stores cannot alias.
template <Lookups From, RowStore Store, bool Exact, SpanShader Shader, size_t N>
EdgePoint<N> drawRows(velmor& engine, RowRange drawn, RowRange painted, EdgePoint<N> side1,
	const EdgeStep<N> step1, EdgePoint<N> side2, const EdgeStep<N> step2, int32 from, int32 to, const Shader shader,
	bool vector)
{
	if (to <= from)
		return side2;
	const int32 first = std::clamp(drawn.first, from, to);
	const int32 end = std::clamp(drawn.end, first, to);
	side1.advance(step1, first - from);
	side2.advance(step2, first - from);
	for (int32 row = first; row < end; row++) {
		if constexpr (Store == RowStore::rowArrays)
			storeRow<Shader>(engineRows(engine), row, side1, side2);
		if (Store == RowStore::none || velmor::inrange(row, painted.first, painted.end))
			fillRow<From, true, Exact>(engine, row, fixed_to_int(side1.x), fixed_to_int(side2.x),
				SpanValues<N>{side1.z, side1.values}, SpanValues<N>{side2.z, side2.values}, shader, vector);
		side1.advance(step1, 1);
		side2.advance(step2, 1);
	}
	side2.advance(step2, to - end);
	return side2;
}

template <Lookups From, RowStore Store, bool Exact, SpanShader Shader, size_t N>
void drawBothParts(velmor& engine, RowRange drawn, const TriangleSetup<N>& setup, const Shader& shader)
{
	// The rows filled: from the top node's row to the bottom node's.
	const RowRange painted{std::max(setup.topRow, drawn.first), std::min(setup.endRow, drawn.end)};
	const RowRange walked = Store == RowStore::none ? painted : drawn;
	const bool vector = vectorSpansEnabled();
	const auto side2 = drawRows<From, Store, Exact>(engine, walked, painted, setup.top, setup.topToMiddle,
		setup.top, setup.topToBottom, setup.topRow, setup.middleRow, shader, vector);
	drawRows<From, Store, Exact>(engine, walked, painted, setup.middle, setup.middleToBottom, side2,
		setup.topToBottom, setup.middleRow, setup.endRow, shader, vector);
}

#if VELMOR_SIMD
// The rows of a frame's triangle with AVX2, for a shader that is vectorised
// from the tables read: each side's column, depth and attributes ride in
// the lanes of one register (lanes 0, 1, 2 ...), a row's steps are one
// addition per side, and every span is drawn eight pixels at a time.

// A point's or a step's column, depth and attributes in lanes 0, 1, 2 ...
template <size_t N>
VELMOR_AVX2 simd::Lanes sideLanes(int32 x, int32 z, const Values<N>& values)
{
	static_assert(N + 2 <= 8, "a side fits in eight lanes");
	const auto at = [&](size_t i) VELMOR_ALWAYS_INLINE { return laneValue(x, z, values, i); };
	return _mm256_setr_epi32(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7));
}

// The lanes of a side (N attributes after the column and depth), each
// through double, by quotient, truncated toward zero.
template <size_t N, class Quotient>
VELMOR_AVX2 simd::Lanes eachHalf(simd::Lanes lanes, Quotient quotient)
{
	const __m128i low = _mm256_cvttpd_epi32(quotient(_mm256_cvtepi32_pd(_mm256_castsi256_si128(lanes))));
	if constexpr (N + 2 <= 4)
		return _mm256_inserti128_si256(_mm256_setzero_si256(), low, 0);
	const __m128i high = _mm256_cvttpd_epi32(quotient(_mm256_cvtepi32_pd(_mm256_extracti128_si256(lanes, 1))));
	return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Each lane of difference divided by columns, truncating toward zero:
// through double, as simd::divideTowardZero divides, which is exact. Up to
// kReciprocalColumns the division is a multiply (simd::kColumnReciprocals
// says why it gives the same).
template <size_t N>
VELMOR_AVX2 simd::Lanes perColumn8(simd::Lanes difference, int32 columns)
{
	if (columns <= simd::kReciprocalColumns) {
		const __m256d reciprocal = _mm256_set1_pd(simd::kColumnReciprocals[size_t(columns)]);
		return eachHalf<N>(difference, [reciprocal](__m256d d) VELMOR_AVX2_LAMBDA { return _mm256_mul_pd(d, reciprocal); });
	}
	const __m256d divisor = _mm256_set1_pd(double(columns));
	return eachHalf<N>(difference, [divisor](__m256d d) VELMOR_AVX2_LAMBDA { return _mm256_div_pd(d, divisor); });
}

// Lane Lane of start for eight pixels of a span, with its step, into first8
// (pixel i's value in lane i) and step8 (the change over eight pixels).
template <int32 Lane>
VELMOR_AVX2 simd::Lanes broadcastLane(simd::Lanes v)
{
	const __m128i half = Lane < 4 ? _mm256_castsi256_si128(v) : _mm256_extracti128_si256(v, 1);
	return _mm256_broadcastd_epi32(_mm_srli_si128(half, 4 * (Lane % 4)));
}

template <int32 Lane>
VELMOR_AVX2 void spreadLane(simd::Lanes start, simd::Lanes step, simd::Lanes& first8, simd::Lanes& step8)
{
	const simd::Lanes each = broadcastLane<Lane>(step);
	first8 = _mm256_add_epi32(broadcastLane<Lane>(start), _mm256_mullo_epi32(simd::laneIndices(), each));
	step8 = _mm256_slli_epi32(each, 3);
}

// The depth and attributes of a point or a step in lanes.
template <size_t N>
VELMOR_AVX2 SpanValues<N> spanValuesOf(simd::Lanes v)
{
	alignas(32) int32 lanes[8];
	_mm256_store_si256(reinterpret_cast<simd::Lanes*>(lanes), v);
	SpanValues<N> values{lanes[1], {}};
	for (size_t a = 0; a < N; a++)
		values.values[a] = lanes[2 + a];
	return values;
}

// One row of the image: its colours and depths from column 0, and its
// width. Held apart from the engine, whose fields the buffer stores could
// otherwise alias.
struct ImageRow {
	int32* colours;
	int32* depths;
	int32 width;

	ImageRow(const velmor& engine, int32 row)
		: colours(engine.doubleBuffer + size_t(row) * size_t(engine.width)),
		  depths(engine.zBuffer + size_t(row) * size_t(engine.width)), width(engine.width)
	{
	}
	void next()
	{
		colours += width;
		depths += width;
	}
};

// fillRow for two sides in lanes: the same columns, steps and pixels. A
// span of one column is drawn one by one from side 1's values, as the
// eight-pixel loop would draw it: its one pixel takes no step.
template <Lookups From, bool Exact, SpanShader Shader, size_t N>
VELMOR_AVX2 void fillRow8(const ImageRow& image, simd::Lanes side1, simd::Lanes side2, const Shader& shader)
{
	int32 left = fixed_to_int(_mm256_cvtsi256_si32(side1));
	int32 right = fixed_to_int(_mm256_cvtsi256_si32(side2));
	if (left == right)
		return;
	if (left > right) {
		std::swap(left, right);
		std::swap(side1, side2);
	}
	if (right - left == 1) {
		if (left >= 0 && left < image.width)
			spanLoop<From, Exact>(image.colours + left, image.depths + left, 1, spanValuesOf<N>(side1),
				SpanValues<N>{}, shader);
		return;
	}
	const simd::Lanes step = perColumn8<N>(_mm256_sub_epi32(side2, side1), right - left);
	const int32 first = std::max(left, 0);
	const int32 end = std::min(right, image.width);
	if (first >= end)
		return;
	simd::Lanes start = side1;
	if (left < 0)
		start = _mm256_add_epi32(start, _mm256_mullo_epi32(step, _mm256_set1_epi32(first - left)));

	int32* colours = image.colours + first;
	int32* depths = image.depths + first;
	const int32 count = end - first;
	simd::Lanes z, stepZ8;
	simd::Eight values[N + 1], steps8[N + 1];
	spreadLane<1>(start, step, z, stepZ8);
	[&]<size_t... A>(std::index_sequence<A...>) VELMOR_AVX2_LAMBDA {
		(spreadLane<int32(2 + A)>(start, step, values[A].lanes, steps8[A].lanes), ...);
	}(std::make_index_sequence<N>{});
	int32 done = 0;
	withChoice(shader, [&](auto choice) VELMOR_ALWAYS_INLINE {
		done = blockLoop8<From, Exact, !Exact, decltype(choice)::value, N>(colours, depths, count,
			image.width - first, z, values, stepZ8, steps8, shader);
	});
	if (done == count)
		return;
	// A texture coordinate turned negative: the rest one by one.
	SpanValues<N> running = spanValuesOf<N>(start);
	const SpanValues<N> perPixel = spanValuesOf<N>(step);
	running.advance(perPixel, done);
	spanLoop<From, false>(colours + done, depths + done, count - done, running, perPixel, shader);
}

// drawRows for sides in lanes, on the rows of painted; the words of the
// rule are flattened in.
template <Lookups From, bool Exact, SpanShader Shader, size_t N>
__attribute__((target("avx2"), flatten)) simd::Lanes drawRows8(velmor& engine, RowRange painted, simd::Lanes side1,
	const simd::Lanes step1, simd::Lanes side2, const simd::Lanes step2, int32 from, int32 to, const Shader shader)
{
	if (to <= from)
		return side2;
	const int32 first = std::clamp(painted.first, from, to);
	const int32 end = std::clamp(painted.end, first, to);
	side1 = _mm256_add_epi32(side1, _mm256_mullo_epi32(step1, _mm256_set1_epi32(first - from)));
	side2 = _mm256_add_epi32(side2, _mm256_mullo_epi32(step2, _mm256_set1_epi32(first - from)));
	if (first < end) {
		ImageRow image(engine, first);
		for (int32 row = first; row < end; row++) {
			fillRow8<From, Exact, Shader, N>(image, side1, side2, shader);
			image.next();
			side1 = _mm256_add_epi32(side1, step1);
			side2 = _mm256_add_epi32(side2, step2);
		}
	}
	return _mm256_add_epi32(side2, _mm256_mullo_epi32(step2, _mm256_set1_epi32(to - end)));
}

template <Lookups From, bool Exact, SpanShader Shader, size_t N>
__attribute__((target("avx2"))) void drawBothParts8(velmor& engine, RowRange drawn, const TriangleSetup<N>& setup,
	const Shader& shader)
{
	const RowRange painted{std::max(setup.topRow, drawn.first), std::min(setup.endRow, drawn.end)};
	const simd::Lanes top = sideLanes(setup.top.x, setup.top.z, setup.top.values);
	const simd::Lanes middle = sideLanes(setup.middle.x, setup.middle.z, setup.middle.values);
	const simd::Lanes topToMiddle = sideLanes(setup.topToMiddle.dx, setup.topToMiddle.dz, setup.topToMiddle.dv);
	const simd::Lanes middleToBottom
		= sideLanes(setup.middleToBottom.dx, setup.middleToBottom.dz, setup.middleToBottom.dv);
	const simd::Lanes topToBottom = sideLanes(setup.topToBottom.dx, setup.topToBottom.dz, setup.topToBottom.dv);
	const simd::Lanes side2 = drawRows8<From, Exact, Shader, N>(engine, painted, top, topToMiddle, top, topToBottom,
		setup.topRow, setup.middleRow, shader);
	drawRows8<From, Exact, Shader, N>(engine, painted, middle, middleToBottom, side2, topToBottom, setup.middleRow,
		setup.endRow, shader);
}
#endif

// Draws a triangle set up on its rows inside the range drawn, which lies
// inside the image, top to bottom, each row while the edges stand on it.
// With RowStore::rowArrays the rows inside the range are left in the row
// arrays as well, for the scanline routine; such a set-up is never exact.
template <RowStore Store, SpanShader Shader, size_t N>
void drawTriangleFromSetup(velmor& engine, RowRange drawn, const TriangleSetup<N>& setup, const Shader& shader)
{
	const bool exact = Store == RowStore::none && setup.exact;
	if (engine.staticMode) {
#if VELMOR_SIMD
		if constexpr (Store == RowStore::none && Shader::template vectorised<Lookups::frozen>) {
			if (vectorSpansEnabled()) {
				if (exact)
					drawBothParts8<Lookups::frozen, true>(engine, drawn, setup, shader);
				else
					drawBothParts8<Lookups::frozen, false>(engine, drawn, setup, shader);
				return;
			}
		}
#endif
		if (exact)
			drawBothParts<Lookups::frozen, Store, true>(engine, drawn, setup, shader);
		else
			drawBothParts<Lookups::frozen, Store, false>(engine, drawn, setup, shader);
	} else {
		if (exact)
			drawBothParts<Lookups::live, Store, true>(engine, drawn, setup, shader);
		else
			drawBothParts<Lookups::live, Store, false>(engine, drawn, setup, shader);
	}
}

// The rows of a triangle whose nodes lie within these rows of the image
// cannot wrap in 16.16: no difference of two of them overflows.
constexpr int32 kHighestUnwrappedRow = 16383;

// Makes a triangle set up for a frame exact (TriangleSetup::exact) where it
// can be. A pixel's depth and attributes lie between the triangle's node
// values: every step is truncated toward zero, so that walking an edge or a
// span from one end for no more steps than lie between its ends stays
// between its end values, and a span's ends are edge values; this holds as
// long as no row count wraps. The attributes' least and largest node values
// then bound every pixel's, and the shader's exactOver over the two of them
// says whether every pixel is exact; all three depths at or beyond the near
// limit keep every pixel's there.
template <Lookups From, SpanShader Shader, size_t N>
void makeExact(TriangleSetup<N>& setup, NodeList sorted, const std::array<Values<N>, 3>& values,
	const Shader& shader)
{
	for (int32 i = 0; i < 3; i++)
		if (!velmor::inrange(sorted[i]->y, -kHighestUnwrappedRow, kHighestUnwrappedRow + 1)
			|| sorted[i]->z < velmor::kNearDepth)
			return;
	Values<N> least{};
	Values<N> range{};
	for (size_t a = 0; a < N; a++) {
		const auto [low, high] = std::minmax({values[0][a], values[1][a], values[2][a]});
		if (int64(high) - int64(low) > INT32_MAX)
			return;
		least[a] = low;
		range[a] = wrap_sub(high, low);
	}
	Values<N> offsets{};
	if (!shader.template exactOver<From>(least.data(), range.data(), 2, offsets.data()))
		return;
	setup.top.values = withOffsets(setup.top.values, offsets);
	setup.middle.values = withOffsets(setup.middle.values, offsets);
	setup.exact = true;
}

// The set-up of a triangle drawn by a frame, exact where it can be.
template <SpanShader Shader, size_t N = attributeCount<Shader>>
TriangleSetup<N> setUpFrameTriangle(const velmor& engine, NodeList sorted, const Shader& shader)
{
	const std::array<Values<N>, 3> values = shader.nodeValues(sorted);
	TriangleSetup<N> setup = setUpTriangle(sorted, values);
	if (spanRulesEnabled()) {
		if (engine.staticMode)
			makeExact<Lookups::frozen>(setup, sorted, values, shader);
		else
			makeExact<Lookups::live>(setup, sorted, values, shader);
	}
	return setup;
}

// Sets up one triangle, its nodes sorted by row, and draws it; exact where
// it can be when it leaves no row arrays.
template <RowStore Store, SpanShader Shader>
void drawSortedTriangle(velmor& engine, RowRange drawn, const SortedNodes& sorted, const Shader& shader)
{
	if constexpr (Store == RowStore::none)
		drawTriangleFromSetup<Store>(engine, drawn, setUpFrameTriangle(engine, sorted.nodes, shader), shader);
	else
		drawTriangleFromSetup<Store>(engine, drawn, setUpTriangle(sorted.nodes, shader.nodeValues(sorted.nodes)),
			shader);
}

} // namespace raster
