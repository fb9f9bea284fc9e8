// Draws the demo's three pictures into a folder: the environment map
// "env.png", the texture "map.jpg" and the background "back.png".
// Everything is computed from the pixel position alone, so every run
// writes the same pictures.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <ImageWriter.h>

namespace {

struct Colour {
	double r, g, b;
};

Colour mix(const Colour& from, const Colour& to, double t)
{
	return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t};
}

Colour scaled(const Colour& colour, double factor)
{
	return {colour.r * factor, colour.g * factor, colour.b * factor};
}

uint32 channel_byte(double value)
{
	return uint32(std::lround(std::clamp(value, 0.0, 255.0)));
}

uint32 packed(const Colour& colour)
{
	return 0xFF000000u | channel_byte(colour.r) << 16 | channel_byte(colour.g) << 8 | channel_byte(colour.b);
}

// A repeatable value in [0, 1) for a grid cell.
double cell_noise(uint32 x, uint32 y, uint32 salt)
{
	uint32 h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ salt * 0xCB1AB31Fu;
	h ^= h >> 16;
	h *= 0x7FEB352Du;
	h ^= h >> 15;
	return double(h >> 8) / double(1u << 24);
}

class Picture {
public:
	Picture(int32 width, int32 height, const std::function<Colour(int32 x, int32 y)>& colourAt)
		: fWidth(width), fHeight(height), fPixels(size_t(width) * size_t(height))
	{
		for (int32 y = 0; y < height; y++)
			for (int32 x = 0; x < width; x++)
				fPixels[size_t(y) * size_t(width) + size_t(x)] = packed(colourAt(x, y));
	}

	status_t SavePng(const std::string& path) const
	{
		return write_png(path.c_str(), fPixels.data(), fWidth, fHeight, fWidth * 4);
	}

	status_t SaveJpeg(const std::string& path, int quality) const
	{
		return write_jpeg(path.c_str(), fPixels.data(), fWidth, fHeight, fWidth * 4, quality);
	}

private:
	int32 fWidth;
	int32 fHeight;
	std::vector<uint32> fPixels;
};

// ---- env.png: sky, sun and ground as a shiny surface would mirror them.
// The renderer looks the map up by a normal's x (column) and y (row), top
// rows facing up.

constexpr int32 kEnvironmentSize = 256;
constexpr double kHorizon = 0.12;

Colour sky(double u, double v)
{
	const double height = std::clamp((kHorizon - v) / (1 + kHorizon), 0.0, 1.0);
	const Colour horizonSky = {225, 236, 250};
	const Colour zenith = {58, 112, 206};
	const Colour base = mix(horizonSky, zenith, std::sqrt(height));
	const double sunDistance = std::hypot(u + 0.38, v + 0.46);
	const double glow = std::exp(-sunDistance * 9) * 150;
	if (sunDistance < 0.11)
		return {255, 252, 236};
	return {base.r + glow, base.g + glow * 0.92, base.b + glow * 0.7};
}

// A tiled floor seen in perspective, fading into haze at the horizon.
Colour ground(double u, double v)
{
	const double below = v - kHorizon;
	const double depth = 0.35 / std::max(below, 1e-3);
	const bool lightTile = (int(std::floor(u * depth * 3)) + int(std::floor(depth * 3))) % 2 == 0;
	const Colour tile = lightTile ? Colour{132, 112, 84} : Colour{82, 68, 52};
	const Colour nearGround = scaled(tile, 0.55 + 0.45 * std::min(1.0, depth / 3));
	const double haze = std::exp(-below * 14);
	return mix(nearGround, {196, 200, 204}, haze);
}

Colour environment(int32 x, int32 y)
{
	const double u = (x + 0.5) / (kEnvironmentSize / 2.0) - 1;
	const double v = (y + 0.5) / (kEnvironmentSize / 2.0) - 1;
	return v < kHorizon ? sky(u, v) : ground(u, v);
}

// ---- map.jpg: a brick wall that repeats seamlessly.

constexpr int32 kTextureSize = 256;
constexpr int32 kBrickWidth = 64;
constexpr int32 kBrickHeight = 32;
constexpr int32 kMortar = 4;

Colour brick_wall(int32 x, int32 y)
{
	const int32 course = y / kBrickHeight;
	const int32 shifted = (x + (course % 2) * kBrickWidth / 2) % kTextureSize;
	const int32 brick = shifted / kBrickWidth;
	const bool mortar = y % kBrickHeight < kMortar || shifted % kBrickWidth < kMortar;
	const double grain = cell_noise(uint32(x), uint32(y), 3) * 0.16 + 0.92;
	if (mortar)
		return scaled({178, 172, 160}, grain);
	const double tone = cell_noise(uint32(brick), uint32(course), 1);
	const Colour brickColour = mix({176, 66, 42}, {214, 128, 64}, tone);
	// Lighter toward the top edge of each brick, as if lit from above.
	const double relief = 1.08 - 0.16 * double(y % kBrickHeight - kMortar) / (kBrickHeight - kMortar);
	return scaled(brickColour, grain * relief);
}

// ---- back.png: a dark, calm backdrop with a faint glow in the middle.

constexpr int32 kBackgroundSize = 200;

Colour backdrop(int32 x, int32 y)
{
	const double centre = kBackgroundSize / 2.0;
	const double distance = std::hypot(x + 0.5 - centre, y + 0.5 - centre * 0.8) / (centre * 1.5);
	const Colour glow = {34, 40, 66};
	const Colour edge = {6, 7, 14};
	const Colour base = mix(glow, edge, std::min(1.0, distance));
	const bool dot = x % 10 == 5 && y % 10 == 5;
	return dot ? scaled(base, 1.35) : base;
}

bool report(status_t status, const std::string& path)
{
	if (status != B_OK)
		std::fprintf(stderr, "make_assets: cannot write %s\n", path.c_str());
	return status == B_OK;
}

}

int main(int argc, char** argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: make_assets FOLDER\n");
		return 2;
	}
	const std::filesystem::path folder(argv[1]);
	const std::string env = (folder / "env.png").string();
	const std::string map = (folder / "map.jpg").string();
	const std::string back = (folder / "back.png").string();
	const bool written =
		report(Picture(kEnvironmentSize, kEnvironmentSize, environment).SavePng(env), env)
		&& report(Picture(kTextureSize, kTextureSize, brick_wall).SaveJpeg(map, 92), map)
		&& report(Picture(kBackgroundSize, kBackgroundSize, backdrop).SavePng(back), back);
	return written ? 0 : 1;
}
