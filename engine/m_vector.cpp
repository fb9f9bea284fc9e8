// velmor_vector: three floats. Every product and sum is formed in double
// precision and rounded to float once, where it is stored.
#include "velmor.h"

#include <cmath>

velmor_vector::velmor_vector() : x(0), y(0), z(1) {}

velmor_vector::velmor_vector(float x, float y, float z) : x(x), y(y), z(z) {}

velmor_vector::~velmor_vector() = default;

void velmor_vector::setValues(float x, float y, float z)
{
	this->x = x;
	this->y = y;
	this->z = z;
}

void velmor_vector::vectordist(velmor_vector* a, velmor_vector* b)
{
	x = float(double(a->x) - double(b->x));
	y = float(double(a->y) - double(b->y));
	z = float(double(a->z) - double(b->z));
}

float velmor_vector::vectorlength()
{
	const double sum = double(x) * double(x) + double(y) * double(y) + double(z) * double(z);
	return float(std::sqrt(sum));
}

void velmor_vector::normalize(velmor_vector* src)
{
	const float length = src->vectorlength();
	// A zero vector has no direction; it stays zero rather than becoming NaN.
	if (length == 0) {
		setValues(0, 0, 0);
		return;
	}
	x = float(double(src->x) / double(length));
	y = float(double(src->y) / double(length));
	z = float(double(src->z) / double(length));
}

void velmor_vector::normalize()
{
	normalize(this);
}

void velmor_vector::getNormal(velmor_vector* a, velmor_vector* b, velmor_vector* c)
{
	velmor_vector u, w;
	u.vectordist(b, a);
	w.vectordist(c, a);
	x = float(double(u.y) * double(w.z) - double(u.z) * double(w.y));
	y = float(double(u.z) * double(w.x) - double(u.x) * double(w.z));
	z = float(double(u.x) * double(w.y) - double(u.y) * double(w.x));
	normalize();
}

void velmor_vector::matrixvectorproduct(velmor_matrix* m, velmor_vector* src)
{
	const double sx = src->x, sy = src->y, sz = src->z;
	x = float(sx * m->m00 + sy * m->m01 + sz * m->m02 + m->m03);
	y = float(sx * m->m10 + sy * m->m11 + sz * m->m12 + m->m13);
	z = float(sx * m->m20 + sy * m->m21 + sz * m->m22 + m->m23);
}
