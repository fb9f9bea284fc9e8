// Generated geometry: solids of revolution and smooth node normals.
#include "velmor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// 2 pi as the nearest float; the step between rings is held in double.
constexpr float kTwoPi = 6.2831855f;

// Profile node j of ring i turned about the y axis, from +x toward -z.
velmor_node* turnedNode(const velmor_vector* p, double theta)
{
	const double c = std::cos(theta);
	const double s = std::sin(theta);
	return new velmor_node(float(double(p->x) * c + double(p->z) * s), p->y,
		float(double(p->z) * c - double(p->x) * s));
}

// (i - 1) / (s - 1) and the like; a single ring or node sits at 0.
float fraction(int32 numerator, int32 denominator)
{
	return denominator == 0 ? 0.0f : float(double(numerator) / double(denominator));
}

} // namespace

void velmor::generateRotationObject(int32 object, int32 steps)
{
	if (steps <= 0)
		return;
	velmor_object* o = objects[object];
	const int32 count = o->nodeCount;
	const double step = double(kTwoPi) / steps;

	for (int32 i = 1; i < steps; i++) {
		for (int32 j = 1; j <= count; j++) {
			velmor_node* node = turnedNode(o->nodes[j]->v, i * step);
			node->tx = fraction(i - 1, steps - 1);
			node->ty = fraction(j - 1, count - 1);
			addNode(object, node);
		}
	}

	for (int32 i = 0; i < steps; i++) {
		const int32 ring = i * count;
		const int32 next = (i + 1) % steps * count;
		for (int32 j = 1; j < count; j++) {
			addTriangle(object, ring + j, next + j, ring + j + 1);
			addTriangle(object, ring + j + 1, next + j, next + j + 1);
		}
	}
}

namespace {

bool sameNormal(const velmor_vector& a, const velmor_vector& b)
{
	return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace

// A node's normal is the normalised mean of the distinct non-zero face
// normals of the triangles that use it: a direction shared by coplanar
// triangles counts once.
void velmor::generateNodeNormals(int32 object)
{
	velmor_object* o = objects[object];
	std::vector<velmor_vector> seen;
	seen.reserve(size_t(o->triangleCount));
	const velmor_vector zero(0, 0, 0);

	for (int32 i = 1; i <= o->nodeCount; i++) {
		seen.clear();
		velmor_vector sum(0, 0, 0);
		uint16 count = 0;
		for (int32 t = 1; t <= o->triangleCount; t++) {
			const velmor_triangle* triangle = o->triangles[t];
			if (triangle->p1 != i && triangle->p2 != i && triangle->p3 != i)
				continue;
			const velmor_vector& normal = *triangle->n;
			const auto same = [&](const velmor_vector& v) { return sameNormal(v, normal); };
			if (sameNormal(normal, zero) || std::any_of(seen.begin(), seen.end(), same))
				continue;
			sum.setValues(sum.x + normal.x, sum.y + normal.y, sum.z + normal.z);
			count++;
			seen.push_back(normal);
		}
		velmor_vector* n = o->nodes[i]->n;
		if (count > 0)
			n->setValues(float(double(sum.x) / count), float(double(sum.y) / count),
				float(double(sum.z) / count));
		else
			n->setValues(0, 0, 1);
		n->normalize();
	}
}
