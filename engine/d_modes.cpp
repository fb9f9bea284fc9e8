// The filled render modes 2 to 8: each set-up routine sets up the triangle
// and calls its own scanline routine once per row (d_raster.h); the scanline
// routine is the span loop of its mode.
#include "velmor.h"

#include "d_raster.h"
#include "d_shaders.h"

using namespace raster;

namespace {

using SetUpRoutine = void (velmor::*)(int32 object, velmor_triangle* triangle);
using ScanlineRoutine = void (velmor::*)(int32 row, int32 value);

// Modes 3 to 5: the scanline routine takes the object's colour.
template <class Shader>
void drawSolidTriangle(velmor& engine, int32 object, velmor_triangle* triangle, ScanlineRoutine scanline)
{
	const int32 colour = engine.objects[object]->color;
	drawTriangle(engine, object, triangle, Shader{{engine}, colour},
		[&](int32 row) { (engine.*scanline)(row, colour); });
}

// Modes 6 to 8: the scanline routine takes the object's texture. An object
// that names no texture is drawn by the untextured counterpart, which is what
// a 1 x 1 texture of the object's colour gives.
template <class Shader>
void drawTexturedTriangle(velmor& engine, int32 object, velmor_triangle* triangle, SetUpRoutine untextured,
	ScanlineRoutine scanline)
{
	const int32 texture = engine.objects[object]->texture;
	const velmor_texture* tex = textureAt(engine, texture);
	if (tex == nullptr) {
		(engine.*untextured)(object, triangle);
		return;
	}
	drawTriangle(engine, object, triangle, Shader({engine}, *tex),
		[&](int32 row) { (engine.*scanline)(row, texture); });
}

template <class Shader>
void drawTexturedSpan(velmor& engine, int32 row, int32 texture)
{
	if (const velmor_texture* tex = textureAt(engine, texture))
		drawSpan(engine, row, Shader({engine}, *tex));
}

} // namespace

// Mode 2: the face normal, transformed like a node normal, lights the
// whole triangle once.
void velmor::drawFlatshaded(int32 object, velmor_triangle* triangle)
{
	velmor_object* o = objects[object];
	velmor_vector normal;
	normal.matrixvectorproduct(o->matrix2, triangle->n);
	normal.normalize();
	const int32 colour = getColor(o->color, getIntensity(&normal));
	drawTriangle(*this, object, triangle, FlatShader{colour}, [&](int32 row) { drawFlatshadedLine(row, colour); });
}

void velmor::drawFlatshadedLine(int32 row, int32 colour)
{
	drawSpan(*this, row, FlatShader{colour});
}

// Mode 3.
void velmor::drawGouraud(int32 object, velmor_triangle* triangle)
{
	drawSolidTriangle<GouraudShader>(*this, object, triangle, &velmor::drawGouraudLine);
}

void velmor::drawGouraudLine(int32 row, int32 colour)
{
	drawSpan(*this, row, GouraudShader{{*this}, colour});
}

// Mode 4.
void velmor::drawPhong(int32 object, velmor_triangle* triangle)
{
	drawSolidTriangle<PhongShader>(*this, object, triangle, &velmor::drawPhongLine);
}

void velmor::drawPhongLine(int32 row, int32 colour)
{
	drawSpan(*this, row, PhongShader{{*this}, colour});
}

// Mode 5.
void velmor::drawEnvmapped(int32 object, velmor_triangle* triangle)
{
	drawSolidTriangle<EnvmappedShader>(*this, object, triangle, &velmor::drawEnvmappedLine);
}

void velmor::drawEnvmappedLine(int32 row, int32 colour)
{
	drawSpan(*this, row, EnvmappedShader{{*this}, colour});
}

// Mode 6.
void velmor::drawGouraudTexture(int32 object, velmor_triangle* triangle)
{
	drawTexturedTriangle<GouraudTextureShader>(*this, object, triangle, &velmor::drawGouraud,
		&velmor::drawGouraudTextureLine);
}

void velmor::drawGouraudTextureLine(int32 row, int32 texture)
{
	drawTexturedSpan<GouraudTextureShader>(*this, row, texture);
}

// Mode 7.
void velmor::drawPhongTexture(int32 object, velmor_triangle* triangle)
{
	drawTexturedTriangle<PhongTextureShader>(*this, object, triangle, &velmor::drawPhong,
		&velmor::drawPhongTextureLine);
}

void velmor::drawPhongTextureLine(int32 row, int32 texture)
{
	drawTexturedSpan<PhongTextureShader>(*this, row, texture);
}

// Mode 8.
void velmor::drawEnvmappedTexture(int32 object, velmor_triangle* triangle)
{
	drawTexturedTriangle<EnvmappedTextureShader>(*this, object, triangle, &velmor::drawEnvmapped,
		&velmor::drawEnvmappedTextureLine);
}

void velmor::drawEnvmappedTextureLine(int32 row, int32 texture)
{
	drawTexturedSpan<EnvmappedTextureShader>(*this, row, texture);
}
