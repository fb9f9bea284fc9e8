// One frame: clear, then transform, project, cull and draw every object,
// on this thread or by render bands (r_bands.h).
#include "velmor.h"

#include <algorithm>
#include <thread>

#include "fixed.h"
#include "l_lookup.h"
#include "r_bands.h"

void velmor::renderScene()
{
	if (bands) {
		paintInBands(true);
		return;
	}
	clearDoubleBuffer();
	paintObjects();
}

void velmor::clearDoubleBuffer()
{
	for (int32 i = width * height - 1; i >= 0; i--) {
		doubleBuffer[i] = backgroundBuffer[i];
		zBuffer[i] = kFarDepth;
	}
}

namespace {

// Twice the signed screen area; positive when p1, p2, p3 run clockwise on
// screen (y points down). Wrapping keeps far-off nodes defined.
int32 backFaceValue(const velmor_node* p, const velmor_node* q, const velmor_node* r)
{
	return wrap_sub(wrap_mul(wrap_sub(q->x, p->x), wrap_sub(r->y, p->y)),
		wrap_mul(wrap_sub(q->y, p->y), wrap_sub(r->x, p->x)));
}

bool fitsInt32(double v)
{
	return v > -2147483649.0 && v < 2147483648.0;
}

} // namespace

template <class Draw>
void velmor::forEachFrontFace(Draw draw)
{
	for (int32 i = objectCount; i >= 1; i--) {
		velmor_object* o = objects[i];
		o->matrix2->crossproduct(&worldMatrix, o->matrix);
		for (int32 j = 1; j <= o->nodeCount; j++)
			projectNode(i, o->nodes[j]);
		for (int32 t = o->triangleCount; t >= 1; t--) {
			velmor_triangle* triangle = o->triangles[t];
			const velmor_node* p = o->nodes[triangle->p1];
			const velmor_node* q = o->nodes[triangle->p2];
			const velmor_node* r = o->nodes[triangle->p3];
			if (!(p->projected && q->projected && r->projected) || backFaceValue(p, q, r) <= 0)
				continue;
			draw(i, triangle, o->loadMode());
		}
	}
}

void velmor::paintObjects()
{
	if (bands) {
		paintInBands(false);
		return;
	}
	buildColourRamps();
	forEachFrontFace([this](int32 i, velmor_triangle* triangle, int32 mode) {
		switch (mode) {
			case 1: drawWireframe(i, triangle); break;
			case 2: drawFlatshaded(i, triangle); break;
			case 3: drawGouraud(i, triangle); break;
			case 4: drawPhong(i, triangle); break;
			case 5: drawEnvmapped(i, triangle); break;
			case 6: drawGouraudTexture(i, triangle); break;
			case 7: drawPhongTexture(i, triangle); break;
			case 8: drawEnvmappedTexture(i, triangle); break;
			default: break;
		}
	});
	rampCount = 0;
}

// The triangles are listed on this thread, each with the mode read once;
// the bands draw the list, clearing their rows first for a whole frame.
void velmor::paintInBands(bool clearing)
{
	bands->startList();
	forEachFrontFace(
		[this](int32 i, velmor_triangle* triangle, int32 mode) { bands->add(i, triangle, mode); });
	buildColourRamps();
	bands->draw(clearing);
	rampCount = 0;
}

// A pixel of one colour then reads one ramp entry instead of three
// ColorMap entries; ColorMap does not change while a frame is painted.
void velmor::buildColourRamps()
{
	rampCount = 0;
	for (int32 i = 1; i <= objectCount && rampCount < kRampCount; i++) {
		const int32 colour = objects[i]->color;
		if (colourRamp(colour) != nullptr)
			continue;
		for (int32 k = 0; k < 256; k++)
			ramps[rampCount][k] = lookup::shade(*this, colour, k);
		rampColours[rampCount++] = colour;
	}
}

void velmor::setRenderThreads(int32 count)
{
	const int32 threads = count == 0 ? int32(std::max(1u, std::thread::hardware_concurrency())) : std::max(count, 1);
	if (threads == renderThreads())
		return;
	bands.reset(threads == 1 ? nullptr : new raster::RenderBands(*this, threads));
}

int32 velmor::renderThreads() const
{
	return bands ? bands->threads() : 1;
}

void velmor::BandsDeleter::operator()(raster::RenderBands* bands) const
{
	delete bands;
}

void velmor::projectNode(int32 object, velmor_node* node)
{
	velmor_matrix* m = objects[object]->matrix2;
	velmor_vector p;
	p.matrixvectorproduct(m, node->v);
	node->n2->matrixvectorproduct(m, node->n);
	node->n2->normalize();

	const double distance = double(perspective) + double(p.z);
	const float f = float(double(perspective) / distance * double(zoom));
	const double x = double(p.x) * double(f) * double(centerX) + double(centerX);
	const double y = double(p.y) * double(f) * double(centerY) + double(centerY);
	const double z = double(p.z) * 65536.0;
	// At or behind the eye the division has no meaning (or mirrors the
	// point); far off-screen positions do not fit the integer screen.
	node->projected = distance > 0 && fitsInt32(x) && fitsInt32(y) && fitsInt32(z);
	node->x = trunc_to_int32(x);
	node->y = trunc_to_int32(y);
	node->z = trunc_to_int32(z);
}
