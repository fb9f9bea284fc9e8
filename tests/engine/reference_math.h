// Reference arithmetic for the tests: each value is formed in double from
// the float operands and rounded to float once, where the renderer stores.
#pragma once

#include <array>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "velmor.h"

namespace reference_math {

typedef std::array<float, 16> Elements;

inline Elements elements(const velmor_matrix& m)
{
	Elements e;
	std::memcpy(e.data(), &m.m00, sizeof e);
	return e;
}

inline velmor_matrix matrixOf(const Elements& e)
{
	velmor_matrix m;
	std::memcpy(&m.m00, e.data(), sizeof e);
	return m;
}

// Rows 0 to 2 of a x b, all four terms summed; row 3 is (0, 0, 0, 1).
inline velmor_matrix product(const velmor_matrix& a, const velmor_matrix& b)
{
	const Elements ea = elements(a), eb = elements(b);
	Elements d = elements(velmor_matrix());
	for (int i = 0; i < 3; i++)
		for (int j = 0; j < 4; j++) {
			double sum = 0;
			for (int k = 0; k < 4; k++)
				sum += double(ea[i * 4 + k]) * double(eb[k * 4 + j]);
			d[i * 4 + j] = float(sum);
		}
	return matrixOf(d);
}

inline velmor_matrix shift(float x, float y, float z)
{
	velmor_matrix m;
	m.m03 = x;
	m.m13 = y;
	m.m23 = z;
	return m;
}

inline velmor_matrix scale(float x, float y, float z)
{
	Elements e{};
	e[0] = x;
	e[5] = y;
	e[10] = z;
	return matrixOf(e);
}

// Z x Y x X built from the angle tables at the given entries.
inline velmor_matrix rotationFromIndices(int ix, int iy, int iz)
{
	velmor_matrix x, y, z;
	x.m11 = cosinus[ix];
	x.m12 = sinus[ix];
	x.m21 = -sinus[ix];
	x.m22 = cosinus[ix];
	y.m00 = cosinus[iy];
	y.m02 = sinus[iy];
	y.m20 = -sinus[iy];
	y.m22 = cosinus[iy];
	z.m00 = cosinus[iz];
	z.m01 = sinus[iz];
	z.m10 = -sinus[iz];
	z.m11 = cosinus[iz];
	return product(z, product(y, product(x, velmor_matrix())));
}

inline float length(float x, float y, float z)
{
	return float(std::sqrt(double(x) * x + double(y) * y + double(z) * z));
}

inline velmor_vector normalized(float x, float y, float z)
{
	const double l = length(x, y, z);
	return velmor_vector(float(x / l), float(y / l), float(z / l));
}

// normalise((b - a) x (c - a)), the differences rounded to float first.
inline velmor_vector faceNormal(const velmor_vector& a, const velmor_vector& b, const velmor_vector& c)
{
	const float ux = float(double(b.x) - a.x), uy = float(double(b.y) - a.y), uz = float(double(b.z) - a.z);
	const float wx = float(double(c.x) - a.x), wy = float(double(c.y) - a.y), wz = float(double(c.z) - a.z);
	return normalized(float(double(uy) * wz - double(uz) * wy), float(double(uz) * wx - double(ux) * wz),
		float(double(ux) * wy - double(uy) * wx));
}

inline velmor_vector transformed(const velmor_matrix& m, const velmor_vector& p)
{
	const double x = p.x, y = p.y, z = p.z;
	return velmor_vector(float(x * m.m00 + y * m.m01 + z * m.m02 + m.m03),
		float(x * m.m10 + y * m.m11 + z * m.m12 + m.m13),
		float(x * m.m20 + y * m.m21 + z * m.m22 + m.m23));
}

// The demo's profile: a closed outline in the plane z = 0.
inline const velmor_vector kDemoProfile[9] = {{0.4f, 0, 0}, {0.6f, 0.300001f, 0}, {0.8f, 0.4f, 0},
	{0.9f, 0.3f, 0}, {1, 0, 0}, {0.9f, -0.3f, 0}, {0.8f, -0.4f, 0}, {0.6f, -0.30001f, 0}, {0.4f, 0, 0}};

} // namespace reference_math

#define EXPECT_VECTOR_EQ(actual, ex, ey, ez) \
	do { \
		const velmor_vector& actual_ = (actual); \
		EXPECT_EQ(actual_.x, (ex)); \
		EXPECT_EQ(actual_.y, (ey)); \
		EXPECT_EQ(actual_.z, (ez)); \
	} while (0)

#define EXPECT_MATRIX_EQ(actual, expected) \
	EXPECT_EQ(reference_math::elements(actual), reference_math::elements(expected))
