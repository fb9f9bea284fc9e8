// Lighting, colour ramp and environment tables, and the lookups through them.
#include "velmor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fixed.h"
#include "l_lookup.h"
#include "r_cache.h"
#include "s_bitmap.h"

namespace {

constexpr int32 kTableSide = 256;

// The highlight band must be at least one level wide, and no wider than the
// ramp, for init_ColorMap to divide and to stay inside ColorMap.
int32 validPhong(int32 phong)
{
	return velmor::crop(phong, 1, 256);
}

} // namespace

// A cone of height 1 - sqrt(a^2 + b^2) over the normal's screen-plane
// components a and b, scaled to 0 ... 254.
void velmor::init_LightMap()
{
	for (int32 u = 0; u < kTableSide; u++) {
		const float a = float((u - 127) / 127.0);
		for (int32 v = 0; v < kTableSide; v++) {
			const float b = float((v - 127) / 127.0);
			const float s = float(1.0 - std::sqrt(double(a) * a + double(b) * b));
			LightMap[u * kTableSide + v] = crop(int32(double(s) * 255), 0, 255);
		}
	}
}

// Row k scales a channel c linearly up to c at k = 255 - phong, then blends
// it toward white over the top phong levels.
// The frame cache keeps a copy of the table as built, to know whether the
// rule still gives it.
void velmor::init_ColorMap()
{
	const int32 band = validPhong(phong);
	const int32 count = 255 - band;
	for (int32 c = 0; c < kTableSide; c++) {
		for (int32 k = 0; k < count; k++)
			ColorMap[k * kTableSide + c] = (c * k) / count;
		for (int32 k = count; k < kTableSide; k++)
			ColorMap[k * kTableSide + c] = k + ((255 - k) * (c - count)) / band;
	}
	cache->builtColorMap.record(ColorMap, band);
}

void velmor::setPhong(int32 phong)
{
	this->phong = validPhong(phong);
	init_ColorMap();
}

// EnvMap is the image transposed: its row is the image column, so the
// normal's x picks the column. What the bitmap holds beyond 256 x 256 is not
// read; the rest of the table stays black.
void velmor::setEnvironment(BBitmap* bitmap)
{
	std::fill(EnvMap, EnvMap + kTableSize, 0);
	const HeldPixels held = heldPixels(*bitmap);
	const int32 columns = std::min(held.columns, kTableSide);
	for (int32 v = 0; v < std::min(held.rows, kTableSide); v++) {
		int32 row[kTableSide];
		std::memcpy(row, held.row(v), size_t(columns) * 4);
		for (int32 u = 0; u < columns; u++)
			EnvMap[u * kTableSide + v] = getGray(row[u]);
	}
}

// Samples both lookups over the whole normal plane, as they stand now.
void velmor::setStatic()
{
	for (int32 v = 0; v < kTableSide; v++) {
		for (int32 u = 0; u < kTableSide; u++) {
			const int32 i = u * kTableSide + v;
			StaticLightMap[i] = getIntensity(2 * u - 255, 2 * v - 255);
			StaticEnvMap[i] = getEnvironment(2 * u - 255, 2 * v - 255);
		}
	}
	staticMode = true;
}

int32 lookup::liveIntensity(const velmor& engine, int32 x, int32 y)
{
	const int32 height = engine.LightMap[tableIndex(x, y)];
	int32 sum = engine.ambient;
	for (int32 k = 1; k <= engine.lightCount; k++) {
		const velmor_light* light = engine.lights[k];
		if (light->mode != 1)
			continue;
		const int32 d = wrap_add(wrap_add(wrap_mul(x, light->x), wrap_mul(y, light->y)),
			wrap_mul(height, light->z));
		// The absolute value lights both sides of a surface.
		const int32 share = fixed_to_int(wrap_mul(int32(magnitude(d)), light->intensity));
		sum = wrap_add(sum, velmor::crop(share, 0, 255));
	}
	return velmor::crop(sum, 0, 255);
}

int32 lookup::liveEnvironment(const velmor& engine, int32 x, int32 y)
{
	const int32 grey = engine.EnvMap[tableIndex(x, y)];
	const int32 weighted = wrap_mul(wrap_mul(liveIntensity(engine, x, y), grey), engine.reflectivity);
	return velmor::crop(wrap_add(divide_toward_zero<FRACBITS>(weighted), engine.ambient), 0, 255);
}

int32 velmor::getIntensity(int32 x, int32 y)
{
	return lookup::intensity(*this, x, y);
}

int32 velmor::getIntensity(velmor_vector* normal)
{
	return lookup::intensity(*this, *normal);
}

int32 velmor::getEnvironment(int32 x, int32 y)
{
	x = lookup::cropCoordinate(x);
	y = lookup::cropCoordinate(y);
	return staticMode ? StaticEnvMap[lookup::tableIndex(x, y)] : lookup::liveEnvironment(*this, x, y);
}

int32 velmor::getGray(int32 colour)
{
	const uint32 c = uint32(colour);
	return int32((((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255)) / 3);
}

// An intensity outside 0 ... 255 would read outside ColorMap.
int32 velmor::getColor(int32 color, int32 intensity)
{
	return lookup::shade(*this, color, crop(intensity, 0, 256));
}
