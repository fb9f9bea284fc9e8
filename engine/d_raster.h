// The triangle set-up and the scanline frame of the filled render modes.
//
// Both are written once, over a span shader (d_concepts.h) that supplies only
// what a mode adds: its attributes and its pixel colour. The set-up sorts the
// nodes by row, steps the edges in 16.16 and stores each image row's two
// sides in a set of row arrays (d_rows.h); the scanline frame interpolates
// one row's span between them under the depth test.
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

template <GivesNodeValues Shader, size_t N = attributeCount<Shader>>
TriangleSetup<N> setUpTriangle(NodeList sorted, const Shader& shader)
{
	const std::array<Values<N>, 3> values = shader.nodeValues(sorted);
	EdgePoint<N> points[3];
	fixed_t rows[3];
	for (int32 i = 0; i < 3; i++) {
		points[i] = {int_to_fixed(sorted[i]->x), sorted[i]->z, values[i]};
		rows[i] = int_to_fixed(sorted[i]->y);
	}
	return {points[0], points[1], edgeStep(points[0], rows[0], points[1], rows[1]),
		edgeStep(points[1], rows[1], points[2], rows[2]), edgeStep(points[0], rows[0], points[2], rows[2]),
		fixed_to_int(rows[0]), fixed_to_int(rows[1]), fixed_to_int(rows[2]) + 1};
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

// Walks both sides over the rows from <= r < to, storing the rows inside
// the range drawn, and returns side 2 as it stands after them. Rows outside
// are stepped over in one stride, which gives the same wrapped sums as
// stepping them one by one. The sides and steps are copies, which the row
// stores cannot alias.
template <HasAttributes Shader, size_t N>
EdgePoint<N> walkRows(const RowArrays& rows, RowRange drawn, EdgePoint<N> side1, const EdgeStep<N> step1,
	EdgePoint<N> side2, const EdgeStep<N> step2, int32 from, int32 to)
{
	if (to <= from)
		return side2;
	const int32 first = std::clamp(drawn.first, from, to);
	const int32 end = std::clamp(drawn.end, first, to);
	side1.advance(step1, first - from);
	side2.advance(step2, first - from);
	for (int32 row = first; row < end; row++) {
		storeRow<Shader>(rows, row, side1, side2);
		side1.advance(step1, 1);
		side2.advance(step2, 1);
	}
	side2.advance(step2, to - end);
	return side2;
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

// Walks the edges of a triangle set up, storing its rows inside the range
// drawn, and calls drawRow(row) for each of them, top to bottom; the range
// lies inside the image.
template <HasAttributes Shader, size_t N, class DrawRow>
void drawTriangleFromSetup(const RowArrays& rows, RowRange drawn, const TriangleSetup<N>& setup, DrawRow drawRow)
{
	const auto side2 = walkRows<Shader>(rows, drawn, setup.top, setup.topToMiddle, setup.top, setup.topToBottom,
		setup.topRow, setup.middleRow);
	walkRows<Shader>(rows, drawn, setup.middle, setup.middleToBottom, side2, setup.topToBottom, setup.middleRow,
		setup.endRow);

	const int32 end = std::min(setup.endRow, drawn.end);
	for (int32 row = std::max(setup.topRow, drawn.first); row < end; row++)
		drawRow(row);
}

// Sets up one triangle, its nodes sorted by row, and calls drawRow(row) for
// each of its rows inside the range drawn, top to bottom; the range lies
// inside the image.
template <GivesNodeValues Shader, class DrawRow>
void drawSortedTriangle(const RowArrays& rows, RowRange drawn, const SortedNodes& sorted, const Shader& shader,
	DrawRow drawRow)
{
	drawTriangleFromSetup<Shader>(rows, drawn, setUpTriangle(sorted.nodes, shader), drawRow);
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
// the depth test, then the shader's colour for the pixel's values. The
// reference of the vector loop and of the span rules. The steps and the
// shader are copies, which the buffer stores cannot alias.
template <Lookups From, class Shader, size_t N>
__attribute__((always_inline)) inline void referenceLoop(int32* colours, int32* depths, int32 count,
	SpanValues<N> running, const SpanValues<N> step, const Shader shader)
{
	for (int32 i = 0; i < count; i++) {
		if (velmor::inrange(running.z, velmor::kNearDepth, depths[i])) {
			colours[i] = shader.template colourAt<From>(running.values);
			depths[i] = running.z;
		}
		running.advance(step, 1);
	}
}

// The same loop with a span's own rule for the colour (SpanRules), and
// without the near limit when no depth of the span is nearer.
template <bool NearTest, size_t N, class Colour>
__attribute__((always_inline)) inline void ruleLoop(int32* colours, int32* depths, int32 count,
	SpanValues<N> running, const SpanValues<N> step, const Colour colour)
{
	for (int32 i = 0; i < count; i++) {
		if (NearTest ? velmor::inrange(running.z, velmor::kNearDepth, depths[i]) : running.z < depths[i]) {
			colours[i] = colour(running.values);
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
// are on, else the reference.
template <Lookups From, class Shader, size_t N>
__attribute__((always_inline)) inline void spanLoop(int32* colours, int32* depths, int32 count,
	SpanValues<N> running, const SpanValues<N> step, const Shader shader)
{
	if (count <= 0)
		return;
	if (count <= 2 || !spanRulesEnabled()) {
		referenceLoop<From>(colours, depths, count, running, step, shader);
		return;
	}
	const bool nearTest = !SpanRange(count).holds(running.z, step.z, velmor::kNearDepth, INT32_MAX);
	shader.template forSpan<From>(running.values, step.values, count, [&](auto colour, const Values<N>& start)
		VELMOR_ALWAYS_INLINE {
		const SpanValues<N> first{running.z, start};
		if (nearTest)
			ruleLoop<true>(colours, depths, count, first, step, colour);
		else
			ruleLoop<false>(colours, depths, count, first, step, colour);
	});
}

// The span's count pixels, eight at a time where the mode and the processor
// allow, the rest one by one; the row holds room >= count pixels from the
// span's first.
template <Lookups From, class Shader, size_t N>
__attribute__((always_inline)) inline void fillSpan(int32* colours, int32* depths, int32 count, [[maybe_unused]] int32 room,
	SpanValues<N> running, const SpanValues<N>& step, const Shader& shader)
{
	int32 done = 0;
#if VELMOR_SIMD
	if constexpr (Shader::template vectorised<From>) {
		if (count >= simd::kShortestSpan && simd::enabled()) {
			done = simd::spanLoop8<From>(colours, depths, count, room, running.z, running.values.data(), step.z,
				step.values.data(), shader);
			running.advance(step, done);
		}
	}
#endif
	spanLoop<From>(colours + done, depths + done, count - done, running, step, shader);
}

// Fills the columns L <= x < R of a row set up last, L and R being the
// smaller and the larger of its two sides, clipped to the image. Inlined,
// so that only the row arrays it reads are looked up.
template <SpanShader Shader, size_t N = attributeCount<Shader>>
__attribute__((always_inline)) inline void drawSpan(velmor& engine, const RowArrays& rows, int32 row, const Shader& shader)
{
	if (!velmor::inrange(row, 0, engine.height))
		return;
	int32 left = rows[X1][row];
	int32 right = rows[X2][row];
	if (left == right)
		return;
	auto leftEnd = readSpanEnd<Shader, N>(rows, row, Z1, &Attribute::side1);
	auto rightEnd = readSpanEnd<Shader, N>(rows, row, Z2, &Attribute::side2);
	if (left > right) {
		std::swap(left, right);
		std::swap(leftEnd, rightEnd);
	}

	const int32 columns = wrap_sub(right, left);
	SpanValues<N> step{wrap_div(wrap_sub(rightEnd.z, leftEnd.z), columns), {}};
	for (size_t a = 0; a < N; a++)
		step.values[a] = wrap_div(wrap_sub(rightEnd.values[a], leftEnd.values[a]), columns);

	// A span left of the image starts at column 0 with its steps taken; one
	// right of it draws nothing. The right end is exclusive.
	const int32 first = std::max(left, 0);
	const int32 end = std::min(right, engine.width);
	if (first >= end)
		return;
	auto running = leftEnd;
	running.advance(step, wrap_sub(first, left));

	const size_t offset = size_t(row) * size_t(engine.width) + size_t(first);
	int32* colours = engine.doubleBuffer + offset;
	int32* depths = engine.zBuffer + offset;
	const int32 room = engine.width - first;
	if (engine.staticMode)
		fillSpan<Lookups::frozen>(colours, depths, end - first, room, running, step, shader);
	else
		fillSpan<Lookups::live>(colours, depths, end - first, room, running, step, shader);
}

} // namespace raster
