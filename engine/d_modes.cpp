// The table of render modes and the named routines of velmor.h that read it.
//
// A filled mode's set-up routine makes the mode's shader once for the
// triangle, sets the triangle up and draws each of its rows inside the band
// exactly as the mode's scanline routine draws a row (d_raster.h).
#include "d_modes.h"

#include "d_raster.h"
#include "d_shaders.h"
#include "velmor.h"

using namespace raster;

namespace {

template <SpanShader Shader>
void drawTriangleRows(velmor& engine, const Band& band, int32 object, const velmor_triangle* triangle,
	const Shader& shader)
{
	drawSortedTriangle(band.rows, band.range, sortedNodes(engine, object, triangle), shader,
		[&](int32 row) { drawSpan(engine, band.rows, row, shader); });
}

// Modes 2 to 5: the shader made from the triangle's object.
template <SpanShader Shader>
void drawFilled(velmor& engine, const Band& band, int32 object, const velmor_triangle* triangle)
{
	drawTriangleRows(engine, band, object, triangle, Shader::forTriangle(engine, *engine.objects[object], *triangle));
}

template <SpanShader Shader>
void drawFilledRow(velmor& engine, int32 row, int32 colour)
{
	drawSpan(engine, engineRows(engine), row, Shader::forColour(engine, colour));
}

// Modes 6 to 8: the object's texture, or the untextured rule without one.
template <SpanShader Shader>
void drawTextured(velmor& engine, const Band& band, int32 object, const velmor_triangle* triangle)
{
	const velmor_texture* texture = textureAt(engine, engine.objects[object]->texture);
	if (texture == nullptr)
		drawFilled<typename Shader::Untextured>(engine, band, object, triangle);
	else
		drawTriangleRows(engine, band, object, triangle, Shader({engine}, *texture));
}

template <SpanShader Shader>
void drawTexturedRow(velmor& engine, int32 row, int32 textureIndex)
{
	if (const velmor_texture* texture = textureAt(engine, textureIndex))
		drawSpan(engine, engineRows(engine), row, Shader({engine}, *texture));
}

constexpr RenderMode kRenderModes[] = {
	{1, "wireframe", raster::drawWireframe, nullptr, RowReach::anyRow},
	{2, "flat", drawFilled<FlatShader>, drawFilledRow<FlatShader>, RowReach::betweenNodes},
	{3, "gouraud", drawFilled<GouraudShader>, drawFilledRow<GouraudShader>, RowReach::betweenNodes},
	{4, "phong", drawFilled<PhongShader>, drawFilledRow<PhongShader>, RowReach::betweenNodes},
	{5, "envmapped", drawFilled<EnvmappedShader>, drawFilledRow<EnvmappedShader>, RowReach::betweenNodes},
	{6, "gouraud-texture", drawTextured<GouraudTextureShader>, drawTexturedRow<GouraudTextureShader>,
		RowReach::betweenNodes},
	{7, "phong-texture", drawTextured<PhongTextureShader>, drawTexturedRow<PhongTextureShader>,
		RowReach::betweenNodes},
	{8, "envmapped-texture", drawTextured<EnvmappedTextureShader>, drawTexturedRow<EnvmappedTextureShader>,
		RowReach::betweenNodes},
};

constexpr bool numberedInOrder()
{
	for (size_t i = 0; i < std::size(kRenderModes); i++)
		if (kRenderModes[i].number != int32(i) + 1)
			return false;
	return true;
}
static_assert(numberedInOrder(), "mode n is entry n - 1");

void drawInImage(velmor& engine, int32 mode, int32 object, const velmor_triangle* triangle)
{
	renderMode(mode)->draw(engine, wholeImage(engine), object, triangle);
}

void drawImageRow(velmor& engine, int32 mode, int32 row, int32 colourOrTexture)
{
	renderMode(mode)->drawRow(engine, row, colourOrTexture);
}

} // namespace

std::span<const RenderMode> raster::renderModes()
{
	return kRenderModes;
}

const RenderMode* raster::renderMode(int32 number)
{
	return velmor::inrange(number, 1, int32(std::size(kRenderModes)) + 1) ? &kRenderModes[number - 1] : nullptr;
}

// The named set-up routines of modes 2 to 8, each its mode's entry.
void velmor::drawFlatshaded(int32 object, velmor_triangle* triangle) { drawInImage(*this, 2, object, triangle); }
void velmor::drawGouraud(int32 object, velmor_triangle* triangle) { drawInImage(*this, 3, object, triangle); }
void velmor::drawPhong(int32 object, velmor_triangle* triangle) { drawInImage(*this, 4, object, triangle); }
void velmor::drawEnvmapped(int32 object, velmor_triangle* triangle) { drawInImage(*this, 5, object, triangle); }
void velmor::drawGouraudTexture(int32 object, velmor_triangle* triangle) { drawInImage(*this, 6, object, triangle); }
void velmor::drawPhongTexture(int32 object, velmor_triangle* triangle) { drawInImage(*this, 7, object, triangle); }
void velmor::drawEnvmappedTexture(int32 object, velmor_triangle* triangle) { drawInImage(*this, 8, object, triangle); }

// The named scanline routines of modes 2 to 8.
void velmor::drawFlatshadedLine(int32 row, int32 colour) { drawImageRow(*this, 2, row, colour); }
void velmor::drawGouraudLine(int32 row, int32 colour) { drawImageRow(*this, 3, row, colour); }
void velmor::drawPhongLine(int32 row, int32 colour) { drawImageRow(*this, 4, row, colour); }
void velmor::drawEnvmappedLine(int32 row, int32 colour) { drawImageRow(*this, 5, row, colour); }
void velmor::drawGouraudTextureLine(int32 row, int32 texture) { drawImageRow(*this, 6, row, texture); }
void velmor::drawPhongTextureLine(int32 row, int32 texture) { drawImageRow(*this, 7, row, texture); }
void velmor::drawEnvmappedTextureLine(int32 row, int32 texture) { drawImageRow(*this, 8, row, texture); }
