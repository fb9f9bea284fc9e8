// What a filled render mode supplies to the one triangle set-up and span
// frame (d_raster.h), checked by the compiler: a mode that lacks a piece, or
// gives it the wrong type, fails to compile with the piece named.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <type_traits>

#include "d_rows.h"
#include "d_simd.h"
#include "l_lookup.h"
#include "velmor.h"

namespace raster {

// The attribute values of one point, each in its mode's scale.
template <size_t N>
using Values = std::array<int32, N>;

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
// still gives the running values, colourAt8<From>(values, drawn) the colours
// of the drawn lanes.
template <class S, Lookups From>
concept ColoursEightPixels = !S::template vectorised<From>
	|| requires(const S s, const simd::Lanes* lanes, simd::Lanes drawn) {
		   { s.vectorHolds(lanes, drawn) } -> std::same_as<bool>;
		   takesLanes(s.template colourAt8<From>(lanes, drawn));
	   };

// Where vectorised<From> holds, intensity8<From>(values, drawn) gives eight.
template <class L, Lookups From>
concept LightsEightPixels = !L::template vectorised<From>
	|| requires(const L l, const simd::Lanes* lanes, simd::Lanes drawn) {
		   takesLanes(l.template intensity8<From>(lanes, drawn));
	   };
#else
// Without the vector path there is nothing more to provide.
template <class S, Lookups From>
concept ColoursEightPixels = true;
template <class L, Lookups From>
concept LightsEightPixels = true;
#endif

// A span shader. colourAt<From>(values): the colour of a pixel that passed
// the depth test, from the running attribute values, which it may rewrite;
// and the same for eight pixels (ColoursEightPixels).
template <class S, Lookups From>
concept ColoursPixels = GivesNodeValues<S> && DeclaresVectorised<S, From>
	&& requires(const S s, Values<attributeCount<S>>& values) {
		   { s.template colourAt<From>(values) } -> std::same_as<int32>;
	   }
	&& ColoursEightPixels<S, From>;

template <class S>
concept SpanShader = ColoursPixels<S, Lookups::live> && ColoursPixels<S, Lookups::frozen>;

// A lighting rule: the intensity 0 ... 255 of a pixel. intensity<From>(values)
// reads the running values of its attributes; engine is the engine lit.
template <class L, Lookups From>
concept LightsPixels = GivesNodeValues<L> && DeclaresVectorised<L, From>
	&& requires(const L l, const int32* values) {
		   { l.template intensity<From>(values) } -> std::same_as<int32>;
		   { l.engine } -> std::convertible_to<const velmor&>;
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
