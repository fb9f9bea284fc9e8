// The scene records: nodes, triangles, objects, lights and textures.
#include "velmor.h"

#include "fixed.h"
#include "s_arrays.h"

#include <cstddef>

// A node starts on 16 bytes at least, so the fields that end within its
// first 24 bytes share one cache line three times in four. The last of
// those that a frame writes as it projects and lights a node:
static_assert(offsetof(velmor_node, projected) + sizeof(bool) <= 24,
	"the fields a frame writes for each node stay at the node's start");

// The node owns all three vectors; n starts at unit length, so a node given no other normal still
// has a valid one.
velmor_node::velmor_node(float x, float y, float z)
	: v(new velmor_vector(x, y, z)), n(new velmor_vector(0, 0, 1)), n2(new velmor_vector())
{
}

velmor_node::velmor_node() : velmor_node(0, 0, 0) {}

velmor_node::~velmor_node()
{
	delete v;
	delete n;
	delete n2;
}

// Only indices are known here, so n stays (0, 0, 1) until addTriangle computes it from the nodes.
velmor_triangle::velmor_triangle(int32 p1, int32 p2, int32 p3)
	: p1(p1), p2(p2), p3(p3), n(new velmor_vector())
{
}

velmor_triangle::~velmor_triangle()
{
	delete n;
}

// Zero capacity with null arrays makes the first appendElement allocate.
velmor_object::velmor_object(int32 mode, int32 color)
	: mode(mode), color(color), triangles(nullptr), nodes(nullptr), triangleCount(0), triangleCapacity(0),
	  nodeCount(0), nodeCapacity(0), texture(0), matrix(new velmor_matrix()), matrix2(new velmor_matrix())
{
}

velmor_object::~velmor_object()
{
	releaseElements(triangles, triangleCount);
	releaseElements(nodes, nodeCount);
	delete matrix;
	delete matrix2;
}

velmor_light::velmor_light(velmor_vector* direction, int32 mode, int32 intensity)
	: x(trunc_to_int32(double(direction->x) * 255)),
	  y(trunc_to_int32(double(direction->y) * 255)),
	  z(trunc_to_int32(double(direction->z) * 255)),
	  mode(mode),
	  intensity(intensity)
{
}

velmor_texture::~velmor_texture()
{
	// Null if no pixels were allocated, which delete[] accepts.
	delete[] pixels;
}
