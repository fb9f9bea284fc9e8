// The table of render modes and the named routines of velmor.h that read it.
//
// A filled mode's set-up routine makes the mode's shader once for the
// triangle, sets the triangle up and draws each of its rows inside the band
// while its edges stand on the row, exactly as the mode's scanline routine
// draws that row from the row arrays (d_raster.h).
#include "d_modes.h"

#include <algorithm>
#include <climits>

#include "d_raster.h"
#include "d_shaders.h"
#include "velmor.h"

using namespace raster;

namespace {

template <RowStore Store, SpanShader Shader>
void drawTriangleRows(velmor& engine, const Band& band, int32 object, const velmor_triangle* triangle,
	const Shader& shader)
{
	drawSortedTriangle<Store>(engine, band.range, sortedNodes(engine, object, triangle), shader);
}

// What a filled mode's set-up leaves for drawing by bands: the shader and
// the triangle's edges.
template <SpanShader Shader>
struct SetUpTriangle {
	Shader shader;
	TriangleSetup<attributeCount<Shader>> setup;

	RowRange rows() const { return {setup.topRow, setup.endRow}; }
};

template <SpanShader Shader>
void drawSetUpTriangle(velmor& engine, const Band& band, const SetUpTriangle<Shader>& kept)
{
	// A copy, which the buffer stores cannot alias.
	const SetUpTriangle<Shader> held = kept;
	drawTriangleFromSetup<RowStore::none>(engine, band.range, held.setup, held.shader);
}

template <SpanShader Shader>
void prepareTriangleRows(velmor& engine, int32 object, const velmor_triangle* triangle, const Shader& shader,
	ListPiece& piece)
{
	piece.keep<drawSetUpTriangle<Shader>>([&] {
		return SetUpTriangle<Shader>{shader, setUpFrameTriangle(engine, sortedNodes(engine, object, triangle).nodes, shader)};
	});
}

// Modes 2 to 5: the shader made from the triangle's object.
template <ObjectShader Shader, RowStore Store>
void drawFilled(velmor& engine, const Band& band, int32 object, const velmor_triangle* triangle)
{
	drawTriangleRows<Store>(engine, band, object, triangle,
		Shader::forTriangle(engine, *engine.objects[object], *triangle));
}

template <ObjectShader Shader>
void prepareFilled(velmor& engine, int32 object, const velmor_triangle* triangle, ListPiece& piece)
{
	prepareTriangleRows(engine, object, triangle, Shader::forTriangle(engine, *engine.objects[object], *triangle),
		piece);
}

template <ObjectShader Shader>
void drawFilledRow(velmor& engine, int32 row, int32 colour)
{
	drawSpan(engine, engineRows(engine), row, Shader::forColour(engine, colour));
}

// Modes 6 to 8: the object's texture, or the untextured rule without one.
template <TextureShader Shader, RowStore Store>
void drawTextured(velmor& engine, const Band& band, int32 object, const velmor_triangle* triangle)
{
	const velmor_texture* texture = textureAt(engine, engine.objects[object]->texture);
	if (texture == nullptr)
		drawFilled<typename Shader::Untextured, Store>(engine, band, object, triangle);
	else
		drawTriangleRows<Store>(engine, band, object, triangle, Shader(engine, *texture));
}

template <TextureShader Shader>
void prepareTextured(velmor& engine, int32 object, const velmor_triangle* triangle, ListPiece& piece)
{
	const velmor_texture* texture = textureAt(engine, engine.objects[object]->texture);
	if (texture == nullptr)
		prepareFilled<typename Shader::Untextured>(engine, object, triangle, piece);
	else
		prepareTriangleRows(engine, object, triangle, Shader(engine, *texture), piece);
}

template <TextureShader Shader>
void drawTexturedRow(velmor& engine, int32 row, int32 textureIndex)
{
	if (const velmor_texture* texture = textureAt(engine, textureIndex))
		drawSpan(engine, engineRows(engine), row, Shader(engine, *texture));
}

// Mode 1 keeps the triangle: its lines find their own rows, which lie
// between the nodes' own.
struct HeldTriangle {
	int32 object;
	const velmor_triangle* triangle;
	RowRange nodeRows;

	RowRange rows() const { return nodeRows; }
};

void drawHeldWireframe(velmor& engine, const Band& band, const HeldTriangle& held)
{
	raster::drawWireframe(engine, band, held.object, held.triangle);
}

void prepareWireframe(velmor& engine, int32 object, const velmor_triangle* triangle, ListPiece& piece)
{
	const velmor_object* o = engine.objects[object];
	const int32 rows[] = {o->nodes[triangle->p1]->y, o->nodes[triangle->p2]->y, o->nodes[triangle->p3]->y};
	const auto [top, bottom] = std::minmax({rows[0], rows[1], rows[2]});
	const RowRange nodeRows{top, bottom == INT32_MAX ? INT32_MAX : bottom + 1};
	piece.keep<drawHeldWireframe>([&] { return HeldTriangle{object, triangle, nodeRows}; });
}

// A filled mode's set-up routine leaves the row arrays for its scanline
// routine; as a frame paints, it draws the same pixels without them.
template <ObjectShader Shader>
constexpr RenderMode filledMode(int32 number, const char* name)
{
	return {number, name, drawFilled<Shader, RowStore::rowArrays>, drawFilledRow<Shader>, prepareFilled<Shader>,
		drawFilled<Shader, RowStore::none>, false, litAtNodes<Shader>};
}

template <TextureShader Shader>
constexpr RenderMode texturedMode(int32 number, const char* name)
{
	return {number, name, drawTextured<Shader, RowStore::rowArrays>, drawTexturedRow<Shader>, prepareTextured<Shader>,
		drawTextured<Shader, RowStore::none>, true, litAtNodes<Shader>};
}

constexpr RenderMode kRenderModes[] = {
	{1, "wireframe", raster::drawWireframe, nullptr, prepareWireframe, raster::drawWireframe, false, false},
	filledMode<FlatShader>(2, "flat"),
	filledMode<GouraudShader>(3, "gouraud"),
	filledMode<PhongShader>(4, "phong"),
	filledMode<EnvmappedShader>(5, "envmapped"),
	texturedMode<GouraudTextureShader>(6, "gouraud-texture"),
	texturedMode<PhongTextureShader>(7, "phong-texture"),
	texturedMode<EnvmappedTextureShader>(8, "envmapped-texture"),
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

int32 velmor::modeCount()
{
	return int32(std::size(kRenderModes));
}

const char* velmor::modeName(int32 mode)
{
	const RenderMode* entry = renderMode(mode);
	return entry != nullptr ? entry->name : nullptr;
}

bool velmor::modeTextured(int32 mode)
{
	const RenderMode* entry = renderMode(mode);
	return entry != nullptr && entry->textured;
}

bool velmor::modeFilled(int32 mode)
{
	const RenderMode* entry = renderMode(mode);
	return entry != nullptr && entry->drawRow != nullptr;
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
