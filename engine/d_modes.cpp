// The filled render modes 2 to 8: each set-up routine sets up the triangle
// and calls its own scanline routine once per row (d_raster.h); the scanline
// routine is the span loop of its mode. A render band (r_bands.h) draws the
// same triangles into its own row arrays, on its own rows only.
#include "velmor.h"

#include "d_modes.h"
#include "d_raster.h"
#include "d_shaders.h"

using namespace raster;

namespace {

using ScanlineRoutine = void (velmor::*)(int32 row, int32 value);
using ModeRoutine = void (*)(velmor& engine, const Band* band, int32 object, const velmor_triangle* triangle);

// Without a band, the rows go through the engine's own row arrays and its
// scanline routine, which is handed value; with one, through the band's.
template <ScanlineRoutine Scanline, class Shader>
void drawShadedTriangle(velmor& engine, const Band* band, int32 object, const velmor_triangle* triangle,
	const Shader& shader, int32 value)
{
	if (band == nullptr) {
		drawTriangle(engine, object, triangle, shader, [&](int32 row) { (engine.*Scanline)(row, value); });
		return;
	}
	drawSortedTriangle(band->rows, band->range, sortedNodes(engine, object, triangle), shader,
		[&](int32 row) { drawSpan(engine, band->rows, row, shader); });
}

// Mode 2: the face normal, transformed like a node normal, lights the
// whole triangle once.
void drawFlat(velmor& engine, const Band* band, int32 object, const velmor_triangle* triangle)
{
	velmor_object* o = engine.objects[object];
	velmor_vector normal;
	normal.matrixvectorproduct(o->matrix2, triangle->n);
	normal.normalize();
	const int32 colour = engine.getColor(o->color, engine.getIntensity(&normal));
	drawShadedTriangle<&velmor::drawFlatshadedLine>(engine, band, object, triangle, FlatShader{colour}, colour);
}

// Modes 3 to 5: the scanline routine takes the object's colour.
template <class Shader, ScanlineRoutine Scanline>
void drawSolid(velmor& engine, const Band* band, int32 object, const velmor_triangle* triangle)
{
	const int32 colour = engine.objects[object]->color;
	drawShadedTriangle<Scanline>(engine, band, object, triangle, Shader({engine}, colour), colour);
}

// Modes 6 to 8: the scanline routine takes the object's texture. An object
// that names no texture is drawn by the untextured counterpart, which is what
// a 1 x 1 texture of the object's colour gives.
template <class Shader, ModeRoutine Untextured, ScanlineRoutine Scanline>
void drawTextured(velmor& engine, const Band* band, int32 object, const velmor_triangle* triangle)
{
	const int32 texture = engine.objects[object]->texture;
	const velmor_texture* tex = textureAt(engine, texture);
	if (tex == nullptr) {
		Untextured(engine, band, object, triangle);
		return;
	}
	drawShadedTriangle<Scanline>(engine, band, object, triangle, Shader({engine}, *tex), texture);
}

template <class Shader>
void drawTexturedSpan(velmor& engine, int32 row, int32 texture)
{
	if (const velmor_texture* tex = textureAt(engine, texture))
		drawSpan(engine, engineRows(engine), row, Shader({engine}, *tex));
}

constexpr ModeRoutine drawGouraudMode = drawSolid<GouraudShader, &velmor::drawGouraudLine>;
constexpr ModeRoutine drawPhongMode = drawSolid<PhongShader, &velmor::drawPhongLine>;
constexpr ModeRoutine drawEnvmappedMode = drawSolid<EnvmappedShader, &velmor::drawEnvmappedLine>;
constexpr ModeRoutine drawGouraudTextureMode
	= drawTextured<GouraudTextureShader, drawGouraudMode, &velmor::drawGouraudTextureLine>;
constexpr ModeRoutine drawPhongTextureMode
	= drawTextured<PhongTextureShader, drawPhongMode, &velmor::drawPhongTextureLine>;
constexpr ModeRoutine drawEnvmappedTextureMode
	= drawTextured<EnvmappedTextureShader, drawEnvmappedMode, &velmor::drawEnvmappedTextureLine>;

} // namespace

void raster::drawInBand(velmor& engine, const Band& band, int32 mode, int32 object, velmor_triangle* triangle)
{
	static constexpr ModeRoutine filledModes[] = {drawFlat, drawGouraudMode, drawPhongMode, drawEnvmappedMode,
		drawGouraudTextureMode, drawPhongTextureMode, drawEnvmappedTextureMode};
	if (mode == 1) {
		engine.drawWireframe(object, triangle, band.range.first, band.range.end);
		return;
	}
	if (velmor::inrange(mode, 2, 9))
		filledModes[mode - 2](engine, &band, object, triangle);
}

void velmor::drawFlatshaded(int32 object, velmor_triangle* triangle)
{
	drawFlat(*this, nullptr, object, triangle);
}

void velmor::drawFlatshadedLine(int32 row, int32 colour)
{
	drawSpan(*this, engineRows(*this), row, FlatShader{colour});
}

void velmor::drawGouraud(int32 object, velmor_triangle* triangle)
{
	drawGouraudMode(*this, nullptr, object, triangle);
}

void velmor::drawGouraudLine(int32 row, int32 colour)
{
	drawSpan(*this, engineRows(*this), row, GouraudShader({*this}, colour));
}

void velmor::drawPhong(int32 object, velmor_triangle* triangle)
{
	drawPhongMode(*this, nullptr, object, triangle);
}

void velmor::drawPhongLine(int32 row, int32 colour)
{
	drawSpan(*this, engineRows(*this), row, PhongShader({*this}, colour));
}

void velmor::drawEnvmapped(int32 object, velmor_triangle* triangle)
{
	drawEnvmappedMode(*this, nullptr, object, triangle);
}

void velmor::drawEnvmappedLine(int32 row, int32 colour)
{
	drawSpan(*this, engineRows(*this), row, EnvmappedShader({*this}, colour));
}

void velmor::drawGouraudTexture(int32 object, velmor_triangle* triangle)
{
	drawGouraudTextureMode(*this, nullptr, object, triangle);
}

void velmor::drawGouraudTextureLine(int32 row, int32 texture)
{
	drawTexturedSpan<GouraudTextureShader>(*this, row, texture);
}

void velmor::drawPhongTexture(int32 object, velmor_triangle* triangle)
{
	drawPhongTextureMode(*this, nullptr, object, triangle);
}

void velmor::drawPhongTextureLine(int32 row, int32 texture)
{
	drawTexturedSpan<PhongTextureShader>(*this, row, texture);
}

void velmor::drawEnvmappedTexture(int32 object, velmor_triangle* triangle)
{
	drawEnvmappedTextureMode(*this, nullptr, object, triangle);
}

void velmor::drawEnvmappedTextureLine(int32 row, int32 texture)
{
	drawTexturedSpan<EnvmappedTextureShader>(*this, row, texture);
}
