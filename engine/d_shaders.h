// The span shaders of the filled render modes: each mode's pixel rule, in
// one place (the protocol: d_concepts.h).
//
// A mode's colour is a base colour shaded by an intensity: the lighting
// rules give the intensity, Solid and Textured the base colour. Each rule is
// written once, as rule<From, Exact>(), over the words of a pixel form
// (d_simd.h): From says which tables the lookups read, Exact drops the crops
// that exactOver found to change nothing over the span. From it the raster
// loops (d_raster.h) take the reference (the rule that crops, evaluated
// pixel by pixel), the one-pixel span loops and the eight-pixel loop.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>

#include "d_concepts.h"
#include "d_raster.h"
#include "d_rows.h"
#include "d_simd.h"
#include "fixed.h"
#include "l_lookup.h"
#include "r_cache.h"
#include "velmor.h"

namespace raster {

#if VELMOR_SIMD
using simd::Eight;
using simd::EightPixels;
#endif

// Mode 2: the triangle's one colour, lit once through its face normal.
struct FlatShader {
	static constexpr std::array<Attribute, 0> attributes{};
	template <Lookups From>
	static constexpr bool vectorised = true;
	static constexpr size_t choices = 1;
	int32 colour;

	// The face normal, transformed like a node normal.
	static FlatShader forTriangle(velmor& engine, const velmor_object& object, const velmor_triangle& triangle)
	{
		velmor_vector normal;
		normal.matrixvectorproduct(object.matrix2, triangle.n);
		normal.normalize();
		return {engine.getColor(object.color, engine.getIntensity(&normal))};
	}
	static FlatShader forColour(velmor&, int32 colour) { return {colour}; }

	std::array<Values<0>, 3> nodeValues(NodeList) const { return {}; }
	size_t choice() const { return 0; }
	template <Lookups From>
	bool exactOver(const int32*, const int32*, int32, int32*) const
	{
		return true;
	}

	// The triangle's colour at every pixel.
	template <Lookups From, bool Exact, size_t>
	auto rule() const
	{
		return [colour = colour](const auto& pixels, auto) VELMOR_ALWAYS_INLINE { return pixels.all(colour); };
	}
#if VELMOR_SIMD
	VELMOR_AVX2 bool vectorHolds(const EightPixels&, const Eight*) const { return true; }
#endif
};

// The intensity looked up at each node and interpolated as intensity * 256.
struct NodeIntensity {
	static constexpr std::array<Attribute, 1> attributes{{{I1, I2}}};
	template <Lookups From>
	static constexpr bool vectorised = true;
	velmor& engine;

	// Each node's value as the frame drawn by bands lit it, where it did.
	std::array<Values<1>, 3> nodeValues(NodeList nodes) const
	{
		const uint32 frame = FrameCache::of(engine).litFrame;
		return {{{at(nodes[0], frame)}, {at(nodes[1], frame)}, {at(nodes[2], frame)}}};
	}
	int32 at(const velmor_node* node, uint32 frame) const
	{
		return frame != 0 && node->litFrame == frame ? node->lit : of(engine, node);
	}
	// The crop changes no intensity; it keeps an entry written by hand into
	// StaticLightMap from overflowing the scale.
	static int32 of(velmor& engine, const velmor_node* node)
	{
		return velmor::crop(lookup::intensity(engine, *node->n2), 0, 256) << 8;
	}

	// Where the span's intensities stay within 0 ... 254 the crop changes
	// nothing.
	template <Lookups From>
	VELMOR_ALWAYS_INLINE bool exactOver(const int32* first, const int32* step, int32 count, int32*) const
	{
		return SpanRange(count).holds(first[0], step[0], 0, 255 * 256 - 1);
	}

	// The intensity * 256 shifted down. Wrapped rows can carry a running
	// value past its end points; the crop keeps the ramp read inside
	// ColorMap.
	template <Lookups From, bool Exact>
	auto rule() const
	{
		return [](const auto&, auto values) VELMOR_ALWAYS_INLINE {
			if constexpr (Exact)
				return values[0] >> 8;
			else
				return clamp(values[0] >> 8, 0, 254);
		};
	}
};

struct LightLookup {
	static int32 live(const velmor& engine, int32 x, int32 y) { return lookup::liveIntensity(engine, x, y); }
	static const int32* frozenTable(const velmor& engine) { return engine.StaticLightMap; }
};

struct EnvironmentLookup {
	static int32 live(const velmor& engine, int32 x, int32 y) { return lookup::liveEnvironment(engine, x, y); }
	static const int32* frozenTable(const velmor& engine) { return engine.StaticEnvMap; }
};

// The normal's x and y interpolated in 16.16 and looked up at every pixel,
// at about 256 times the component. Eight at a time only from the static
// tables.
template <NormalLookup Lookup>
struct PixelNormal {
	static constexpr std::array<Attribute, 2> attributes{{{NX1, NX2}, {NY1, NY2}}};
	template <Lookups From>
	static constexpr bool vectorised = From == Lookups::frozen;
	velmor& engine;

	std::array<Values<2>, 3> nodeValues(NodeList nodes) const
	{
		return {at(nodes[0]), at(nodes[1]), at(nodes[2])};
	}
	static Values<2> at(const velmor_node* node)
	{
		return {trunc_to_int32(double(node->n2->x) * FRACUNIT), trunc_to_int32(double(node->n2->y) * FRACUNIT)};
	}

	// The components of 16.16 normals whose table coordinate c / 512,
	// truncated, lies in 0 ... 128, and in -127 ... 0.
	static constexpr int64 kHighestPositive = 128 * 512 + 511;
	static constexpr int64 kLowestNegative = -(127 * 512 + 511);
	// Those whose lookup coordinate c / 256 lies in -255 ... 257.
	static constexpr int64 kLowestLive = -(255 * 256 + 255);
	static constexpr int64 kHighestLive = 257 * 256 + 255;

	// A component's table coordinate, trunc(c / 512) + 127, is one shift
	// of the component raised by offset where it keeps one sign over the span
	// (offset holds the 127 and, for the negative, the 511 that rounds toward
	// zero) and the coordinate stays inside the table, so that the crop
	// changes nothing.
	static VELMOR_ALWAYS_INLINE bool halvesByShift(int32 first, int32 step, int32 count, int32& offset)
	{
		const int64 last = int64(first) + int64(step) * int64(count - 1);
		if (first >= 0 && last >= 0) {
			offset = 127 * 512;
			return first <= kHighestPositive && last <= kHighestPositive;
		}
		offset = 127 * 512 + 511;
		return first <= 0 && last <= 0 && first >= kLowestNegative && last >= kLowestNegative;
	}

	// From the static tables: where both components halve by a shift, the
	// pixel's table index is two shifts and an add of the values raised by
	// the offsets. From the lights: where the coordinates stay inside the
	// tables, the crops change nothing.
	template <Lookups From>
	VELMOR_ALWAYS_INLINE bool exactOver(const int32* first, const int32* step, int32 count, int32* offsets) const
	{
		if constexpr (From == Lookups::frozen)
			return halvesByShift(first[0], step[0], count, offsets[0])
				&& halvesByShift(first[1], step[1], count, offsets[1]);
		const SpanRange span(count);
		return span.holds(first[0], step[0], kLowestLive, kHighestLive)
			&& span.holds(first[1], step[1], kLowestLive, kHighestLive);
	}

	// The intensity at the normal. Live: the lookup at NX / 256 and NY / 256,
	// one pixel at a time. Static: the entry that setStatic froze from it,
	// at table row and column tableCoordinate of NX and NY. A component of
	// -1.0 gives -256, and wrapped rows can give more: the crops keep the
	// lookups inside the tables.
	template <Lookups From, bool Exact>
	auto rule() const
	{
		if constexpr (From == Lookups::frozen)
			return [lit = &engine](const auto& pixels, auto values) VELMOR_ALWAYS_INLINE {
				const auto index = (tableCoordinate<Exact>(values[0]) << 8) + tableCoordinate<Exact>(values[1]);
				// setStatic fills the tables with 0 ... 254, which the low byte
				// keeps; an entry written by hand beyond 0 ... 255 cannot read
				// outside the colour ramps. One mask, where a crop would cost
				// several.
				return pixels.read(Lookup::frozenTable(*lit), index) & 255;
			};
		else
			return [lit = &engine](const OnePixel&, const int32* values) VELMOR_ALWAYS_INLINE {
				return Lookup::live(*lit, lookupCoordinate<Exact>(values[0]), lookupCoordinate<Exact>(values[1]));
			};
	}
	template <bool Exact>
	static VELMOR_ALWAYS_INLINE int32 lookupCoordinate(int32 component)
	{
		const int32 coordinate = divide_toward_zero<lookup::kLookupShift>(component);
		return Exact ? coordinate : lookup::cropCoordinate(coordinate);
	}
	// The table coordinate of a component, lookupCoordinate / 2 + 127, in one
	// step: trunc(trunc(c / 256) / 2) is trunc(c / 512), and cropping the
	// lookup coordinate to -255 ... 257 before halving is cropping its half
	// to -127 ... 128 after. On an exact span, one shift: its offsets
	// (halvesByShift) hold the 127 and the rounding toward zero.
	template <bool Exact, class V>
	static VELMOR_ALWAYS_INLINE V tableCoordinate(const V& component)
	{
		if constexpr (Exact)
			return shiftRightUnsigned(component, lookup::kTableShift);
		else
			return clamp(divide_toward_zero<lookup::kTableShift>(component), -127, 128) + 127;
	}
};

// Modes 3 to 5: the object's colour, shaded; through the colour's ramp when
// the frame being painted has one.
template <LightingRule Lighting>
struct Solid {
	static constexpr auto attributes = Lighting::attributes;
	template <Lookups From>
	static constexpr bool vectorised = Lighting::template vectorised<From>;
	// Through the colour's ramp (1) or through ColorMap (0).
	static constexpr size_t choices = 2;
	Lighting lighting;
	int32 colour;
	const int32* ramp;

	Solid(Lighting lighting, int32 colour)
		: lighting(lighting), colour(colour), ramp(FrameCache::of(lighting.engine).ramps.find(colour))
	{
	}
	static Solid forTriangle(velmor& engine, const velmor_object& object, const velmor_triangle&)
	{
		return forColour(engine, object.color);
	}
	static Solid forColour(velmor& engine, int32 colour) { return Solid({engine}, colour); }

	auto nodeValues(NodeList nodes) const { return lighting.nodeValues(nodes); }
	size_t choice() const { return ramp != nullptr; }
	template <Lookups From>
	VELMOR_ALWAYS_INLINE bool exactOver(const int32* first, const int32* step, int32 count, int32* offsets) const
	{
		return lighting.template exactOver<From>(first, step, count, offsets);
	}

	// The colour at the lighting's intensity: the ramp's entry, or getColor.
	template <Lookups From, bool Exact, size_t ThroughRamp>
	auto rule() const
	{
		const auto intensity = lighting.template rule<From, Exact>();
		if constexpr (ThroughRamp)
			return [ramp = ramp, intensity](const auto& pixels, auto values) VELMOR_ALWAYS_INLINE {
				return pixels.read(ramp, intensity(pixels, values));
			};
		else
			return [lit = &lighting.engine, colour = colour, intensity](const auto& pixels,
					   auto values) VELMOR_ALWAYS_INLINE {
				return pixels.shade(*lit, nullptr, pixels.all(colour), intensity(pixels, values));
			};
	}
#if VELMOR_SIMD
	VELMOR_AVX2 bool vectorHolds(const EightPixels&, const Eight*) const { return true; }
#endif
};

// The texture an object names, or null when it names none that can be drawn.
inline const velmor_texture* textureAt(const velmor& engine, int32 index)
{
	if (!velmor::inrange(index, 1, engine.textureCount + 1))
		return nullptr;
	const velmor_texture* texture = engine.textures[index];
	if (texture == nullptr || texture->pixels == nullptr || texture->width < 1 || texture->height < 1)
		return nullptr;
	return texture;
}

template <typename T, size_t A, size_t B>
constexpr std::array<T, A + B> concat(const std::array<T, A>& a, const std::array<T, B>& b)
{
	std::array<T, A + B> joined{};
	std::copy(a.begin(), a.end(), joined.begin());
	std::copy(b.begin(), b.end(), joined.begin() + A);
	return joined;
}

// Modes 6 to 8: a texel, shaded. The texel column u and row v ride in 16.16
// after the lighting's attributes. An object that names no texture is drawn
// by Untextured, which is what a 1 x 1 texture of the object's colour gives.
template <LightingRule Lighting>
struct Textured {
	using Untextured = Solid<Lighting>;
	static constexpr size_t kU = Lighting::attributes.size();
	static constexpr size_t kV = kU + 1;
	static constexpr auto attributes =
		concat(Lighting::attributes, std::array<Attribute, 2>{{{TX1, TX2}, {TY1, TY2}}});
	static constexpr size_t N = attributes.size();
	template <Lookups From>
	static constexpr bool vectorised = Lighting::template vectorised<From>;
	static constexpr size_t choices = 1;

	// What the rule reads of the texture.
	struct Texels {
		const int32* texels;
		uint32 width;
		uint32 height;
		float inverseWidth;   // 1 / width, for the eight-pixel remainders
		float inverseHeight;  // 1 / height
	};

	Lighting lighting;
	Texels texture;
	// The rule that gives ColorMap this frame, for the eight-pixel form; null
	// when the table must be read (BuiltColorMap).
	const lookup::ColourRule* colourRule;

	Textured(velmor& engine, const velmor_texture& texture)
		: lighting{engine},
		  texture{texture.pixels, uint32(texture.width), uint32(texture.height), 1.0f / float(texture.width),
			  1.0f / float(texture.height)},
		  colourRule(ruleForEightPixels(engine))
	{
	}

	static const lookup::ColourRule* ruleForEightPixels([[maybe_unused]] velmor& engine)
	{
#if VELMOR_SIMD
		if (simd::enabled())
			return FrameCache::of(engine).builtColorMap.ruleOf(engine);
#endif
		return nullptr;
	}

	// u = tx * width in 16.16, v = ty * height in 16.16, truncated.
	std::array<Values<N>, 3> nodeValues(NodeList nodes) const
	{
		const float widthScale = float(texture.width * double(FRACUNIT));
		const float heightScale = float(texture.height * double(FRACUNIT));
		const auto lit = lighting.nodeValues(nodes);
		std::array<Values<N>, 3> values;
		for (int32 i = 0; i < 3; i++)
			values[i] = concat(lit[i],
				Values<2>{trunc_to_int32(double(widthScale) * double(nodes[i]->tx)),
					trunc_to_int32(double(heightScale) * double(nodes[i]->ty))});
		return values;
	}
	size_t choice() const { return 0; }

	// Where the lighting's values are exact and u and v stay inside the
	// texture, neither absolute value nor remainder changes them.
	template <Lookups From>
	VELMOR_ALWAYS_INLINE bool exactOver(const int32* first, const int32* step, int32 count, int32* offsets) const
	{
		const SpanRange span(count);
		return span.holds(first[kU], step[kU], 0, (int64(texture.width) << FRACBITS) - 1)
			&& span.holds(first[kV], step[kV], 0, (int64(texture.height) << FRACBITS) - 1)
			&& lighting.template exactOver<From>(first, step, count, offsets);
	}

	// The texel at u and v, shaded by the lighting's intensity.
	template <Lookups From, bool Exact, size_t>
	auto rule() const
	{
		return [texture = texture, lit = &lighting.engine, colourRule = colourRule,
				   intensity = lighting.template rule<From, Exact>()](const auto& pixels,
				   auto values) VELMOR_ALWAYS_INLINE {
			const auto column = texelCoordinate<Exact>(pixels, values[kU], texture.width, texture.inverseWidth);
			const auto row = texelCoordinate<Exact>(pixels, values[kV], texture.height, texture.inverseHeight);
			const auto texel = pixels.texel(texture.texels, column, row, texture.width);
			return pixels.shade(*lit, colourRule, texel, intensity(pixels, values));
		};
	}
	// A texel column or row from u or v: the whole part of its absolute
	// value, which replaces the running value, wrapped by a remainder. On an
	// exact span u and v lie inside the texture as they are.
	template <bool Exact>
	static VELMOR_ALWAYS_INLINE auto texelCoordinate(const auto& pixels, auto& value, uint32 side, float inverse)
	{
		if constexpr (Exact)
			return shiftRightUnsigned(value, FRACBITS);
		else
			return wrap(shiftRightUnsigned(pixels.magnitude(value), FRACBITS), side, inverse);
	}

#if VELMOR_SIMD
	// While the drawn pixels' u and v are not negative, taking their
	// absolute values changes nothing and the closed form holds.
	VELMOR_AVX2 bool vectorHolds(const EightPixels& pixels, const Eight* values) const
	{
		const simd::Lanes signs = _mm256_and_si256(_mm256_or_si256(values[kU].lanes, values[kV].lanes), pixels.drawn);
		return _mm256_movemask_ps(_mm256_castsi256_ps(signs)) == 0;
	}
#endif
};

// Whether the shader's set-up reads each node's lighting as NodeIntensity
// gives it.
template <class Shader>
constexpr bool litAtNodes = requires { requires std::same_as<decltype(Shader::lighting), NodeIntensity>; };

using GouraudShader = Solid<NodeIntensity>;
using PhongShader = Solid<PixelNormal<LightLookup>>;
using EnvmappedShader = Solid<PixelNormal<EnvironmentLookup>>;
using GouraudTextureShader = Textured<NodeIntensity>;
using PhongTextureShader = Textured<PixelNormal<LightLookup>>;
using EnvmappedTextureShader = Textured<PixelNormal<EnvironmentLookup>>;

static_assert(ObjectShader<FlatShader> && ObjectShader<GouraudShader> && ObjectShader<PhongShader>
	&& ObjectShader<EnvmappedShader> && TextureShader<GouraudTextureShader> && TextureShader<PhongTextureShader>
	&& TextureShader<EnvmappedTextureShader>);

} // namespace raster
