// What a filled render mode supplies to the one triangle set-up and span
// frame (d_raster.h), checked by the compiler: a mode that lacks a piece, or
// gives it the wrong type, fails to compile with the piece named.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <type_traits>

#include "d_rows.h"
#include "d_simd.h"
#include "fixed.h"
#include "l_lookup.h"
#include "velmor.h"

// For the small functions and lambdas of the span loops, which the
// compiler would otherwise leave as calls.
#define VELMOR_ALWAYS_INLINE __attribute__((always_inline))

namespace raster {

// The attribute values of one point, each in its mode's scale.
template <size_t N>
using Values = std::array<int32, N>;

// The values first + i * step that a span's pixels i = 0 ... count - 1
// (count >= 1) give an attribute.
struct SpanRange {
	int32 count;

	explicit SpanRange(int32 count) : count(count) {}

	// Whether every one lies within low ... high, both included, as an exact
	// sum: then no sum wraps, the values run monotonically, and the two ends
	// bound them all.
	VELMOR_ALWAYS_INLINE bool holds(int32 first, int32 step, int64 low, int64 high) const
	{
		const int64 last = int64(first) + int64(step) * int64(count - 1);
		return uint64(int64(first) - low) <= uint64(high - low) && uint64(last - low) <= uint64(high - low);
	}
};

// The first values with a rule's offsets added to the attributes they
// belong to, which come first (exactOver).
template <size_t N, size_t M>
Values<N> withOffsets(Values<N> values, const Values<M>& offsets)
{
	static_assert(M <= N);
	for (size_t a = 0; a < M; a++)
		values[a] = wrap_add(values[a], offsets[a]);
	return values;
}

// A triangle's three nodes, sorted by row.
using NodeList = const velmor_node* const (&)[3];

template <class T>
inline constexpr bool isAttributeList = false;
template <size_t N>
inline constexpr bool isAttributeList<std::array<Attribute, N>> = true;

// The row arrays of a mode's attributes, one Attribute each, as a constant
// std::array named attributes.
template <class T>
concept HasAttributes = requires { T::attributes; } && isAttributeList<std::remove_cv_t<decltype(T::attributes)>>;

template <HasAttributes T>
constexpr size_t attributeCount = T::attributes.size();

// nodeValues(nodes): the attribute values at each of the three sorted nodes.
template <class T>
concept GivesNodeValues = HasAttributes<T> && requires(const T t, NodeList nodes) {
	{ t.nodeValues(nodes) } -> std::same_as<std::array<Values<attributeCount<T>>, 3>>;
};

// vectorised<From>: whether eight pixels at a time follow the same rule
// when the lookups read From; a constant bool.
template <class T, Lookups From>
concept DeclaresVectorised = requires {
	{ T::template vectorised<From> } -> std::convertible_to<bool>;
};

#if VELMOR_SIMD
// Accepts eight lanes: the requirements below name it where they ask for
// lanes, since template arguments drop the attributes of the lanes' type.
void takesLanes(simd::Lanes);

// Where vectorised<From> holds, the rule for eight pixels:
// vectorHolds(values, drawn) says whether the closed form start + i * step
// still gives the running values, colourAt8<From, Exact>(values, drawn) the
// colours of the drawn lanes; Exact when exactOver found the span exact and
// the values are raised by its offsets.
template <class S, Lookups From>
concept ColoursEightPixels = !S::template vectorised<From>
	|| requires(const S s, const simd::Lanes* lanes, simd::Lanes drawn) {
		   { s.vectorHolds(lanes, drawn) } -> std::same_as<bool>;
		   takesLanes(s.template colourAt8<From, false>(lanes, drawn));
		   takesLanes(s.template colourAt8<From, true>(lanes, drawn));
	   };

// Where vectorised<From> holds, intensity8<From, Exact>(values, drawn) gives
// eight, Exact as for colourAt8.
template <class L, Lookups From>
concept LightsEightPixels = !L::template vectorised<From>
	|| requires(const L l, const simd::Lanes* lanes, simd::Lanes drawn) {
		   takesLanes(l.template intensity8<From, false>(lanes, drawn));
		   takesLanes(l.template intensity8<From, true>(lanes, drawn));
	   };
#else
// Without the vector path there is nothing more to provide.
template <class S, Lookups From>
concept ColoursEightPixels = true;
template <class L, Lookups From>
concept LightsEightPixels = true;
#endif

// Stands for the loop that a colour rule is handed to.
struct TakesColourRule {
	template <class Colour>
	void operator()(Colour) const
	{
	}
};

// A span shader. colourAt<From>(values): the colour of a pixel that passed
// the depth test, from the running attribute values, which it may rewrite;
// the same for eight pixels (ColoursEightPixels).
//
// The one-pixel loop decides once per span what colourAt decides per pixel:
// exactOver<From>(first, step, count, offsets) says whether the values of a
// span of count pixels, which start at first and run by step, stay where
// the crops and corrections change nothing (exact), and sets the offsets
// (zero on entry) to add to the first values of an exact span;
// withRule<From, Exact>(use) calls use(colour) once with a rule
// colour(values) that gives colourAt's colours: over an exact span whose
// values are raised by the offsets when Exact, over any span else, with
// the choices colourAt makes per pixel (such as a colour ramp) made once.
template <class S, Lookups From>
concept ColoursPixels = GivesNodeValues<S> && DeclaresVectorised<S, From>
	&& requires(const S s, Values<attributeCount<S>>& values, int32 count, const int32* some, int32* offsets) {
		   { s.template colourAt<From>(values) } -> std::same_as<int32>;
		   { s.template exactOver<From>(some, some, count, offsets) } -> std::same_as<bool>;
		   s.template withRule<From, true>(TakesColourRule{});
		   s.template withRule<From, false>(TakesColourRule{});
	   }
	&& ColoursEightPixels<S, From>;

template <class S>
concept SpanShader = ColoursPixels<S, Lookups::live> && ColoursPixels<S, Lookups::frozen>;

// A lighting rule: the intensity 0 ... 255 of a pixel. intensity<From>(values)
// reads the running values of its attributes; engine is the engine lit.
// exactOver as for a span shader, over the rule's own attributes;
// rule<From, Exact>() the intensity rule intensity(values) for a span that
// is exact and raised by the offsets (Exact), or for any span.
template <class L, Lookups From>
concept LightsPixels = GivesNodeValues<L> && DeclaresVectorised<L, From>
	&& requires(const L l, const int32* values, int32 count, int32* offsets) {
		   { l.template intensity<From>(values) } -> std::same_as<int32>;
		   { l.engine } -> std::convertible_to<const velmor&>;
		   { l.template exactOver<From>(values, values, count, offsets) } -> std::same_as<bool>;
		   { l.template rule<From, true>()(values) } -> std::same_as<int32>;
		   { l.template rule<From, false>()(values) } -> std::same_as<int32>;
	   }
	&& LightsEightPixels<L, From>;

template <class L>
concept LightingRule = LightsPixels<L, Lookups::live> && LightsPixels<L, Lookups::frozen>;

// A per-pixel table lookup at a normal: live(engine, x, y) with the lights
// (and the environment) at cropped lookup coordinates, frozenTable(engine)
// the static table that setStatic filled from it.
template <class T>
concept NormalLookup = requires(const velmor& engine, int32 x, int32 y) {
	{ T::live(engine, x, y) } -> std::same_as<int32>;
	{ T::frozenTable(engine) } -> std::same_as<const int32*>;
};

} // namespace raster
