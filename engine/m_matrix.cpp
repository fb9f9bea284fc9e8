// velmor_matrix and the whole-degree angle tables.
#include "velmor.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "fixed.h"

float sinus[360];
float cosinus[360];

velmor_matrix::velmor_matrix()
	: m00(1), m01(0), m02(0), m03(0),
	  m10(0), m11(1), m12(0), m13(0),
	  m20(0), m21(0), m22(1), m23(0),
	  m30(0), m31(0), m32(0), m33(1)
{
}

namespace {

typedef float Elements[4][4];

void toElements(const velmor_matrix* m, Elements& e) { std::memcpy(e, &m->m00, sizeof e); }

} // namespace

void velmor_matrix::crossproduct(velmor_matrix* a, velmor_matrix* b)
{
	Elements ea, eb, ed;
	toElements(a, ea);
	toElements(b, eb);
	for (int i = 0; i < 3; i++)
		for (int j = 0; j < 4; j++)
			ed[i][j] = float(double(ea[i][0]) * eb[0][j] + double(ea[i][1]) * eb[1][j]
				+ double(ea[i][2]) * eb[2][j] + double(ea[i][3]) * eb[3][j]);
	// Row 3 of the destination is never written.
	std::memcpy(&m00, ed, 3 * sizeof ed[0]);
}

void velmor_matrix::init(velmor_matrix* src)
{
	*this = *src;
}

void velmor_matrix::shiftMatrix(float x, float y, float z)
{
	*this = velmor_matrix();
	m03 = x;
	m13 = y;
	m23 = z;
}

void velmor_matrix::scaleMatrix(float x, float y, float z)
{
	*this = velmor_matrix();
	m00 = x;
	m11 = y;
	m22 = z;
	m33 = 0;
}

namespace {

// The table entry of an angle: whole degrees cut toward zero, then a true
// modulo, so angles of any sign and size land in 0 ... 359.
int32 angleIndex(float degrees)
{
	const int32 whole = trunc_to_int32(degrees);
	const int32 index = whole % 360;
	return index < 0 ? index + 360 : index;
}

// r = factor x r, through a temporary since the product needs a third matrix.
void multiplyLeft(velmor_matrix* factor, velmor_matrix* r)
{
	velmor_matrix product;
	product.crossproduct(factor, r);
	r->init(&product);
}

} // namespace

void velmor_matrix::rotateMatrix(float ax, float ay, float az)
{
	velmor_matrix r;
	if (ax != 0) {
		const int32 i = angleIndex(ax);
		velmor_matrix x;
		x.m11 = cosinus[i];
		x.m12 = sinus[i];
		x.m21 = -sinus[i];
		x.m22 = cosinus[i];
		multiplyLeft(&x, &r);
	}
	if (ay != 0) {
		const int32 i = angleIndex(ay);
		velmor_matrix y;
		y.m00 = cosinus[i];
		y.m02 = sinus[i];
		y.m20 = -sinus[i];
		y.m22 = cosinus[i];
		multiplyLeft(&y, &r);
	}
	if (az != 0) {
		const int32 i = angleIndex(az);
		velmor_matrix z;
		z.m00 = cosinus[i];
		z.m01 = sinus[i];
		z.m10 = -sinus[i];
		z.m11 = cosinus[i];
		multiplyLeft(&z, &r);
	}
	init(&r);
}

void velmor_matrix::afficher()
{
	printf("%g %g %g\n", double(m00), double(m10), double(m20));
	printf("%g %g %g\n", double(m01), double(m11), double(m21));
	printf("%g %g %g\n", double(m02), double(m12), double(m22));
}

void velmor::init_TrigTables()
{
	const float deg2rad = 0.017453292f;
	for (int32 i = 0; i < 360; i++) {
		const double angle = double(i) * double(deg2rad);
		sinus[i] = float(std::sin(angle));
		cosinus[i] = float(std::cos(angle));
	}
}
