// The shader policies of the filled render modes (see d_raster.h).
//
// A mode's colour is a base colour shaded by an intensity: the lighting
// policies give the intensity, Solid and Textured the base colour. Each rule
// is written twice, for one pixel and for eight (d_vector.h); the one-pixel
// form is the reference.
#pragma once

#include <array>

#include "d_raster.h"
#include "d_vector.h"
#include "fixed.h"
#include "l_lookup.h"
#include "velmor.h"

namespace raster {

using NodeList = const velmor_node* const (&)[3];
using vector::Lanes;

// Mode 2: the triangle's one colour.
struct FlatShader {
	static constexpr std::array<EdgeArrays, 0> attributes{};
	template <bool Static>
	static constexpr bool vectorised = true;
	int32 colour;

	std::array<Values<0>, 3> nodeValues(NodeList) const { return {}; }
	template <bool Static>
	int32 colourAt(Values<0>&) const
	{
		return colour;
	}

	VELMOR_AVX2 bool vectorHolds(const Lanes*, Lanes) const { return true; }
	template <bool Static>
	VELMOR_AVX2 Lanes colourAt8(const Lanes*, Lanes) const
	{
		return _mm256_set1_epi32(colour);
	}
};

// The intensity looked up at each node and interpolated as intensity * 256.
struct NodeIntensity {
	static constexpr std::array<EdgeArrays, 1> attributes{{{&RowArrays::i1, &RowArrays::i2}}};
	template <bool Static>
	static constexpr bool vectorised = true;
	velmor& engine;

	std::array<Values<1>, 3> nodeValues(NodeList nodes) const
	{
		return {{{at(nodes[0])}, {at(nodes[1])}, {at(nodes[2])}}};
	}
	int32 at(const velmor_node* node) const { return engine.getIntensity(node->n2) << 8; }

	// Wrapped rows can carry a running value past its end points; the crop
	// keeps the ramp read inside ColorMap.
	template <bool Static>
	int32 intensity(const int32* values) const
	{
		return velmor::crop(values[0] >> 8, 0, 255);
	}
	template <bool Static>
	VELMOR_AVX2 Lanes intensity8(const Lanes* values, Lanes) const
	{
		return vector::clamp(_mm256_srai_epi32(values[0], 8), 0, 254);
	}
};

struct LightLookup {
	static int32 live(const velmor& engine, int32 x, int32 y) { return lookup::liveIntensity(engine, x, y); }
	static const uint8* staticTable(const velmor& engine) { return engine.staticLightBytes(); }
};

struct EnvironmentLookup {
	static int32 live(const velmor& engine, int32 x, int32 y) { return lookup::liveEnvironment(engine, x, y); }
	static const uint8* staticTable(const velmor& engine) { return engine.staticEnvBytes(); }
};

// The normal's x and y interpolated in 16.16 and looked up at every pixel,
// at about 256 times the component. Eight at a time only from the static
// tables.
template <class Lookup>
struct PixelNormal {
	static constexpr std::array<EdgeArrays, 2> attributes{
		{{&RowArrays::nx1, &RowArrays::nx2}, {&RowArrays::ny1, &RowArrays::ny2}}};
	template <bool Static>
	static constexpr bool vectorised = Static;
	velmor& engine;

	std::array<Values<2>, 3> nodeValues(NodeList nodes) const
	{
		return {at(nodes[0]), at(nodes[1]), at(nodes[2])};
	}
	static Values<2> at(const velmor_node* node)
	{
		return {trunc_to_int32(double(node->n2->x) * 65536), trunc_to_int32(double(node->n2->y) * 65536)};
	}

	// A component of -1.0 gives -256, and wrapped rows can give more: the
	// crop keeps the table read inside the tables.
	template <bool Static>
	int32 intensity(const int32* values) const
	{
		if constexpr (Static)
			return Lookup::staticTable(engine)[lookup::componentCoordinate(values[0]) * 256
				+ lookup::componentCoordinate(values[1])];
		else
			return Lookup::live(engine, lookup::cropCoordinate(div256(values[0])),
				lookup::cropCoordinate(div256(values[1])));
	}
	template <bool Static>
	VELMOR_AVX2 Lanes intensity8(const Lanes* values, Lanes drawn) const
	{
		const Lanes x = componentCoordinates(values[0]);
		const Lanes y = componentCoordinates(values[1]);
		return vector::gatherBytes(Lookup::staticTable(engine), _mm256_add_epi32(_mm256_slli_epi32(x, 8), y), drawn);
	}
	// lookup::componentCoordinate of eight components.
	static VELMOR_AVX2 Lanes componentCoordinates(Lanes component)
	{
		const Lanes half = vector::clamp(vector::divideTowardZero<9>(component), -127, 128);
		return _mm256_add_epi32(half, _mm256_set1_epi32(127));
	}
};

// Modes 3 to 5: the object's colour, shaded; through the colour's ramp
// when the frame has one (velmor::colourRamp).
template <class Lighting>
struct Solid {
	static constexpr auto attributes = Lighting::attributes;
	template <bool Static>
	static constexpr bool vectorised = Lighting::template vectorised<Static>;
	Lighting lighting;
	int32 colour;
	const int32* ramp;

	Solid(Lighting lighting, int32 colour)
		: lighting(lighting), colour(colour), ramp(lighting.engine.colourRamp(colour))
	{
	}

	auto nodeValues(NodeList nodes) const { return lighting.nodeValues(nodes); }
	template <bool Static, size_t N>
	int32 colourAt(Values<N>& values) const
	{
		const int32 intensity = lighting.template intensity<Static>(values.data());
		return ramp != nullptr ? ramp[intensity] : lookup::shade(lighting.engine, colour, intensity);
	}

	VELMOR_AVX2 bool vectorHolds(const Lanes*, Lanes) const { return true; }
	template <bool Static>
	VELMOR_AVX2 Lanes colourAt8(const Lanes* values, Lanes drawn) const
	{
		const Lanes intensities = lighting.template intensity8<Static>(values, drawn);
		if (ramp != nullptr)
			return vector::gather(ramp, intensities, drawn);
		return vector::shade8(lighting.engine, _mm256_set1_epi32(colour), intensities, drawn);
	}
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

inline bool isPowerOfTwo(uint32 v)
{
	return (v & (v - 1)) == 0;
}

// c rem divisor; a power of two needs no division.
inline uint32 wrapTexel(uint32 c, uint32 divisor)
{
	return isPowerOfTwo(divisor) ? c & (divisor - 1) : c % divisor;
}

// Modes 6 to 8: a texel, shaded. The texel column u and row v ride in 16.16
// after the lighting's attributes.
template <class Lighting>
struct Textured {
	static constexpr size_t kU = Lighting::attributes.size();
	static constexpr size_t kV = kU + 1;
	static constexpr auto attributes = concat(Lighting::attributes,
		std::array<EdgeArrays, 2>{{{&RowArrays::tx1, &RowArrays::tx2}, {&RowArrays::ty1, &RowArrays::ty2}}});
	static constexpr size_t N = attributes.size();
	template <bool Static>
	static constexpr bool vectorised = Lighting::template vectorised<Static>;

	Lighting lighting;
	const int32* pixels;
	uint32 width;
	uint32 height;
	float inverseWidth;
	float inverseHeight;

	Textured(Lighting lighting, const velmor_texture& texture)
		: lighting(lighting), pixels(texture.pixels), width(uint32(texture.width)), height(uint32(texture.height)),
		  inverseWidth(1.0f / float(texture.width)), inverseHeight(1.0f / float(texture.height))
	{
	}

	// u = tx * width * 65536, v = ty * height * 65536, truncated.
	std::array<Values<N>, 3> nodeValues(NodeList nodes) const
	{
		const float widthScale = float(width * 65536.0);
		const float heightScale = float(height * 65536.0);
		const auto lit = lighting.nodeValues(nodes);
		std::array<Values<N>, 3> values;
		for (int32 i = 0; i < 3; i++)
			values[i] = concat(lit[i],
				Values<2>{trunc_to_int32(double(widthScale) * double(nodes[i]->tx)),
					trunc_to_int32(double(heightScale) * double(nodes[i]->ty))});
		return values;
	}

	template <bool Static>
	int32 colourAt(Values<N>& values) const
	{
		const int32 texel = sampleTexel(values[kU], values[kV]);
		return lookup::shade(lighting.engine, texel, lighting.template intensity<Static>(values.data()));
	}

	// The texel at |u|, |v|, wrapped by remainders; the absolute values
	// replace the running ones, and the walk goes on from them. As unsigned
	// magnitudes even the most negative value has one.
	int32 sampleTexel(int32& u, int32& v) const
	{
		const uint32 column = magnitude(u);
		const uint32 row = magnitude(v);
		u = int32(column);
		v = int32(row);
		return pixels[wrapTexel(column >> 16, width) + size_t(wrapTexel(row >> 16, height)) * width];
	}

	// While the drawn pixels' u and v are not negative, taking their
	// absolute values changes nothing and the closed form holds.
	VELMOR_AVX2 bool vectorHolds(const Lanes* values, Lanes drawn) const
	{
		const Lanes signs = _mm256_and_si256(_mm256_or_si256(values[kU], values[kV]), drawn);
		return _mm256_movemask_ps(_mm256_castsi256_ps(signs)) == 0;
	}
	template <bool Static>
	VELMOR_AVX2 Lanes colourAt8(const Lanes* values, Lanes drawn) const
	{
		const Lanes column = wrapTexels(_mm256_srli_epi32(values[kU], 16), width, inverseWidth);
		const Lanes row = wrapTexels(_mm256_srli_epi32(values[kV], 16), height, inverseHeight);
		const Lanes texelIndex = _mm256_add_epi32(column, _mm256_mullo_epi32(row, _mm256_set1_epi32(int32(width))));
		const Lanes texels = vector::gather(pixels, texelIndex, drawn);
		return vector::shade8(lighting.engine, texels, lighting.template intensity8<Static>(values, drawn), drawn);
	}
	static VELMOR_AVX2 Lanes wrapTexels(Lanes c, uint32 divisor, float inverse)
	{
		if (isPowerOfTwo(divisor))
			return _mm256_and_si256(c, _mm256_set1_epi32(int32(divisor - 1)));
		return vector::remainder(c, int32(divisor), inverse);
	}
};

using GouraudShader = Solid<NodeIntensity>;
using PhongShader = Solid<PixelNormal<LightLookup>>;
using EnvmappedShader = Solid<PixelNormal<EnvironmentLookup>>;
using GouraudTextureShader = Textured<NodeIntensity>;
using PhongTextureShader = Textured<PixelNormal<LightLookup>>;
using EnvmappedTextureShader = Textured<PixelNormal<EnvironmentLookup>>;

} // namespace raster
