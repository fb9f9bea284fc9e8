// The filled render modes 2 to 8: each set-up routine sets up the triangle
// and draws each of its rows as its own scanline routine does (d_raster.h),
// with the mode's shader made once for the whole triangle; the scanline
// routine is the span loop of its mode. A render band (r_bands.h) draws the
// same triangles into its own row arrays, on its own rows only.
#include "velmor.h"

#include "d_modes.h"
#include "d_raster.h"
#include "d_shaders.h"

using namespace raster;

namespace {

using ModeRoutine = void (*)(velmor& engine, const Band* band, int32 object, const velmor_triangle* triangle);

// Without a band, through the engine's own row arrays on every row; with one,
// through the band's on its rows.
template <class Shader>
void drawShadedTriangle(velmor& engine, const Band* band, int32 object, const velmor_triangle* triangle,
	const Shader& shader)
{
	const Band whole{engineRows(engine), allRows(engine)};
	const Band& rows = band != nullptr ? *band : whole;
	drawSortedTriangle(rows.rows, rows.range, sortedNodes(engine, object, triangle), shader,
		[&](int32 row) { drawSpan(engine, rows.rows, row, shader); });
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
	drawShadedTriangle(engine, band, object, triangle, FlatShader{colour});
}

// Modes 3 to 5: the object's colour, shaded.
template <class Shader>
void drawSolid(velmor& engine, const Band* band, int32 object, const velmor_triangle* triangle)
{
	drawShadedTriangle(engine, band, object, triangle, Shader({engine}, engine.objects[object]->color));
}

// Modes 6 to 8: the object's texture, shaded. An object that names no
// texture is drawn by the untextured counterpart, which is what a 1 x 1
// texture of the object's colour gives.
template <class Shader, ModeRoutine Untextured>
void drawTextured(velmor& engine, const Band* band, int32 object, const velmor_triangle* triangle)
{
	const velmor_texture* tex = textureAt(engine, engine.objects[object]->texture);
	if (tex == nullptr) {
		Untextured(engine, band, object, triangle);
		return;
	}
	drawShadedTriangle(engine, band, object, triangle, Shader({engine}, *tex));
}

template <class Shader>
void drawTexturedSpan(velmor& engine, int32 row, int32 texture)
{
	if (const velmor_texture* tex = textureAt(engine, texture))
		drawSpan(engine, engineRows(engine), row, Shader({engine}, *tex));
}

constexpr ModeRoutine drawGouraudMode = drawSolid<GouraudShader>;
constexpr ModeRoutine drawPhongMode = drawSolid<PhongShader>;
constexpr ModeRoutine drawEnvmappedMode = drawSolid<EnvmappedShader>;
constexpr ModeRoutine drawGouraudTextureMode = drawTextured<GouraudTextureShader, drawGouraudMode>;
constexpr ModeRoutine drawPhongTextureMode = drawTextured<PhongTextureShader, drawPhongMode>;
constexpr ModeRoutine drawEnvmappedTextureMode = drawTextured<EnvmappedTextureShader, drawEnvmappedMode>;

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
