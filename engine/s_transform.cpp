// Object and world transforms. Each builds one factor X and multiplies it
// into the stored matrix M: on the left (X x M: acts after what M does, in
// the frame M maps into) or on the right (M x X: acts first, in the
// object's own frame). Row 3 of M is never written.
#include "velmor.h"

namespace {

enum class Side { left, right };

void multiplyInto(velmor_matrix* m, velmor_matrix* factor, Side side)
{
	velmor_matrix copy;
	copy.init(m);
	if (side == Side::left)
		m->crossproduct(factor, &copy);
	else
		m->crossproduct(&copy, factor);
}

void shiftInto(velmor_matrix* m, float x, float y, float z)
{
	velmor_matrix factor;
	factor.shiftMatrix(x, y, z);
	multiplyInto(m, &factor, Side::left);
}

void scaleInto(velmor_matrix* m, float x, float y, float z)
{
	velmor_matrix factor;
	factor.scaleMatrix(x, y, z);
	multiplyInto(m, &factor, Side::left);
}

void rotateInto(velmor_matrix* m, float ax, float ay, float az, Side side)
{
	velmor_matrix factor;
	factor.rotateMatrix(ax, ay, az);
	multiplyInto(m, &factor, side);
}

} // namespace

void velmor::shiftObject(int32 object, float x, float y, float z)
{
	shiftInto(objects[object]->matrix, x, y, z);
}

void velmor::scaleObject(int32 object, float x, float y, float z)
{
	scaleInto(objects[object]->matrix, x, y, z);
}

void velmor::scaleObject(int32 object, float factor)
{
	scaleObject(object, factor, factor, factor);
}

void velmor::rotateObject(int32 object, float ax, float ay, float az)
{
	rotateInto(objects[object]->matrix, ax, ay, az, Side::right);
}

void velmor::rotateObjectWorld(int32 object, float ax, float ay, float az)
{
	rotateInto(objects[object]->matrix, ax, ay, az, Side::left);
}

void velmor::rotateObject(int32 object, float px, float py, float pz, float ax, float ay, float az)
{
	shiftObject(object, -px, -py, -pz);
	rotateObjectWorld(object, ax, ay, az);
	shiftObject(object, px, py, pz);
}

void velmor::shiftWorld(float x, float y, float z)
{
	shiftInto(&worldMatrix, x, y, z);
}

void velmor::scaleWorld(float x, float y, float z)
{
	scaleInto(&worldMatrix, x, y, z);
}

void velmor::scaleWorld(float factor)
{
	scaleWorld(factor, factor, factor);
}

void velmor::rotateWorld(float ax, float ay, float az)
{
	rotateInto(&worldMatrix, ax, ay, az, Side::left);
}
