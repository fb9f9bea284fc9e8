// The render modes, in one table: what a frame, a render band and the
// named set-up and scanline routines of velmor.h look up by mode number.
#pragma once

#include <span>

#include "d_rows.h"
#include "r_piece.h"
#include "velmor.h"

namespace raster {

// Sets up one triangle of an object and draws its rows inside the band.
using DrawTriangle = void (*)(velmor& engine, const Band& band, int32 object, const velmor_triangle* triangle);
// Draws one row that a set-up left in the engine's row arrays, in a colour
// (modes 2 to 5) or from a 1-based texture index (modes 6 to 8).
using DrawRow = void (*)(velmor& engine, int32 row, int32 colourOrTexture);

// Sets up one triangle of an object for drawing by bands, kept in the piece
// of the frame's list when it reaches the image's rows.
using PrepareTriangle = void (*)(velmor& engine, int32 object, const velmor_triangle* triangle, ListPiece& piece);

struct RenderMode {
	int32 number;        // the value of velmor_object::mode
	const char* name;    // for files and reports, such as "envmapped-texture"
	DrawTriangle draw;   // the set-up routine; it leaves the row arrays for drawRow
	DrawRow drawRow;     // the scanline routine; null for the wireframe
	PrepareTriangle prepare;  // draw's set-up, kept for drawing by bands
	DrawTriangle paint;  // draw as a frame draws: the same pixels, the row arrays untouched
	bool textured;       // reads the object's texture (modes 6 to 8)
	bool litAtNodes;     // the set-up reads each node's lighting (velmor_node::lit)
};

// Modes 1 to 8 in order.
std::span<const RenderMode> renderModes();
// The mode of that number, or null when there is none.
const RenderMode* renderMode(int32 number);

// Mode 1 on the band's rows: an object's triangle as three lines.
void drawWireframe(velmor& engine, const Band& band, int32 object, const velmor_triangle* triangle);
// A z-buffered line on the rows of the range.
void drawLine(velmor& engine, const velmor_node* a, const velmor_node* b, int32 color, RowRange rows);
// The background copied into doubleBuffer and the depth reset, on the rows
// of the range.
void clearRows(velmor& engine, RowRange rows);

} // namespace raster
