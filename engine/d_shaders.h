// The shader policies of the filled render modes (see d_raster.h).
//
// A mode's colour is a base colour shaded by an intensity: the lighting
// policies give the intensity, Solid and Textured the base colour.
#pragma once

#include <array>

#include "d_raster.h"
#include "fixed.h"
#include "l_lookup.h"
#include "velmor.h"

namespace raster {

using NodeList = const velmor_node* const (&)[3];

// Mode 2: the triangle's one colour.
struct FlatShader {
	static constexpr std::array<EdgeArrays, 0> attributes{};
	int32 colour;

	std::array<Values<0>, 3> nodeValues(NodeList) const { return {}; }
	template <bool Static>
	int32 colourAt(Values<0>&) const
	{
		return colour;
	}
};

// The intensity looked up at each node and interpolated as intensity * 256.
struct NodeIntensity {
	static constexpr std::array<EdgeArrays, 1> attributes{{{&velmor::i1, &velmor::i2}}};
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
};

struct LightLookup {
	template <bool Static>
	static int32 at(const velmor& engine, int32 x, int32 y)
	{
		if constexpr (Static)
			return engine.StaticLightMap[lookup::tableIndex(x, y)];
		else
			return lookup::liveIntensity(engine, x, y);
	}
};

struct EnvironmentLookup {
	template <bool Static>
	static int32 at(const velmor& engine, int32 x, int32 y)
	{
		if constexpr (Static)
			return engine.StaticEnvMap[lookup::tableIndex(x, y)];
		else
			return lookup::liveEnvironment(engine, x, y);
	}
};

// The normal's x and y interpolated in 16.16 and looked up at every pixel,
// at about 256 times the component.
template <class Lookup>
struct PixelNormal {
	static constexpr std::array<EdgeArrays, 2> attributes{
		{{&velmor::nx1, &velmor::nx2}, {&velmor::ny1, &velmor::ny2}}};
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
		return Lookup::template at<Static>(engine, lookup::cropCoordinate(div256(values[0])),
			lookup::cropCoordinate(div256(values[1])));
	}
};

// Modes 3 to 5: the object's colour, shaded.
template <class Lighting>
struct Solid {
	static constexpr auto attributes = Lighting::attributes;
	Lighting lighting;
	int32 colour;

	auto nodeValues(NodeList nodes) const { return lighting.nodeValues(nodes); }
	template <bool Static, size_t N>
	int32 colourAt(Values<N>& values) const
	{
		return lookup::shade(lighting.engine, colour, lighting.template intensity<Static>(values.data()));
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

inline uint32 magnitude(int32 v)
{
	return v < 0 ? 0u - uint32(v) : uint32(v);
}

// Modes 6 to 8: a texel, shaded. The texel column u and row v ride in 16.16
// after the lighting's attributes.
template <class Lighting>
struct Textured {
	static constexpr size_t kU = Lighting::attributes.size();
	static constexpr size_t kV = kU + 1;
	static constexpr auto attributes = concat(Lighting::attributes,
		std::array<EdgeArrays, 2>{{{&velmor::tx1, &velmor::tx2}, {&velmor::ty1, &velmor::ty2}}});
	static constexpr size_t N = attributes.size();

	Lighting lighting;
	const int32* pixels;
	uint32 width;
	uint32 height;

	Textured(Lighting lighting, const velmor_texture& texture)
		: lighting(lighting), pixels(texture.pixels), width(uint32(texture.width)), height(uint32(texture.height))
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
		return pixels[(column >> 16) % width + size_t((row >> 16) % height) * width];
	}
};

using GouraudShader = Solid<NodeIntensity>;
using PhongShader = Solid<PixelNormal<LightLookup>>;
using EnvmappedShader = Solid<PixelNormal<EnvironmentLookup>>;
using GouraudTextureShader = Textured<NodeIntensity>;
using PhongTextureShader = Textured<PixelNormal<LightLookup>>;
using EnvmappedTextureShader = Textured<PixelNormal<EnvironmentLookup>>;

} // namespace raster
