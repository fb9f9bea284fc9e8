// Generated geometry: solids of revolution and smooth node normals.
#include "velmor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>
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

// The triangles that use each node, each once and in increasing order: for
// node i, triangles[first[i]] ... triangles[first[i + 1] - 1].
struct NodeTriangles {
	std::vector<int32> first;
	std::vector<int32> triangles;

	explicit NodeTriangles(const velmor_object& o) : first(size_t(o.nodeCount) + 2, 0)
	{
		const auto forEachNode = [&](const velmor_triangle& t, auto use) {
			use(t.p1);
			if (t.p2 != t.p1)
				use(t.p2);
			if (t.p3 != t.p1 && t.p3 != t.p2)
				use(t.p3);
		};
		const auto uses = [&](int32 node) { return node >= 1 && node <= o.nodeCount; };
		for (int32 t = 1; t <= o.triangleCount; t++)
			forEachNode(*o.triangles[t], [&](int32 node) {
				if (uses(node))
					first[size_t(node) + 1]++;
			});
		for (size_t i = 1; i < first.size(); i++)
			first[i] += first[i - 1];
		triangles.resize(size_t(first.back()));
		std::vector<int32> next(first.begin(), first.end() - 1);
		for (int32 t = 1; t <= o.triangleCount; t++)
			forEachNode(*o.triangles[t], [&](int32 node) {
				if (uses(node))
					triangles[size_t(next[size_t(node)]++)] = t;
			});
	}
};

// The distinct normals seen at one node, found as the comparison of three
// floats finds them: a linear search while they are few, a hash set when
// they are many. -0 hashes as 0, which it equals; a normal with a NaN
// equals none, so it is never looked up or kept.
class SeenNormals {
public:
	// A set that was used is dropped, not cleared: clearing keeps its
	// buckets, which every later node would then pay for.
	void clear()
	{
		list.clear();
		if (!set.empty())
			set = {};
	}
	// Whether an equal normal was seen; if not, it is now.
	bool seenBefore(const velmor_vector& normal)
	{
		if (normal.x != normal.x || normal.y != normal.y || normal.z != normal.z)
			return false;
		const Key key{normal.x, normal.y, normal.z};
		if (set.empty()) {
			for (const Key& seen : list)
				if (seen == key)
					return true;
			list.push_back(key);
			if (list.size() > kLinear)
				set.insert(list.begin(), list.end());
			return false;
		}
		return !set.insert(key).second;
	}

private:
	static constexpr size_t kLinear = 32;
	struct Key {
		float x, y, z;
		bool operator==(const Key& other) const { return x == other.x && y == other.y && z == other.z; }
	};
	struct Hash {
		size_t operator()(const Key& k) const
		{
			const auto bits = [](float v) {
				uint32 b;
				const float zeroed = v == 0 ? 0.0f : v;
				std::memcpy(&b, &zeroed, sizeof(b));
				return size_t(b);
			};
			return (bits(k.x) * 0x9E3779B97F4A7C15ull) ^ (bits(k.y) * 0xC2B2AE3D27D4EB4Full) ^ bits(k.z);
		}
	};
	std::vector<Key> list;
	std::unordered_set<Key, Hash> set;
};

} // namespace

// A node's normal is the normalised mean of the distinct non-zero face
// normals of the triangles that use it: a direction shared by coplanar
// triangles counts once. Each node visits only its own triangles, found
// once for all nodes, in the order of the triangle list, and sums their
// normals in that order as the comparison of every node with every
// triangle would; the count of distinct normals is 16-bit unsigned.
void velmor::generateNodeNormals(int32 object)
{
	velmor_object* o = objects[object];
	const NodeTriangles uses(*o);
	SeenNormals seen;
	const velmor_vector zero(0, 0, 0);

	for (int32 i = 1; i <= o->nodeCount; i++) {
		seen.clear();
		velmor_vector sum(0, 0, 0);
		uint16 count = 0;
		for (int32 u = uses.first[size_t(i)]; u < uses.first[size_t(i) + 1]; u++) {
			const velmor_vector& normal = *o->triangles[uses.triangles[size_t(u)]]->n;
			if (sameNormal(normal, zero) || seen.seenBefore(normal))
				continue;
			sum.setValues(sum.x + normal.x, sum.y + normal.y, sum.z + normal.z);
			count++;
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
