// 16.16 fixed point and the 32-bit wrapping arithmetic of the rasterizers.
//
// Screen positions, texture coordinates and normal components cross a
// triangle as 16.16 values in int32. Their sums and products wrap like
// two's-complement hardware; they are written through uint32 so that the
// wrap is defined and the bits are the same.
#pragma once

#include <SupportDefs.h>

typedef int32 fixed_t;

constexpr int32 FRACBITS = 16;
constexpr fixed_t FRACUNIT = 1 << FRACBITS;

constexpr int32 wrap_add(int32 a, int32 b) { return int32(uint32(a) + uint32(b)); }
constexpr int32 wrap_sub(int32 a, int32 b) { return int32(uint32(a) - uint32(b)); }
constexpr int32 wrap_mul(int32 a, int32 b) { return int32(uint32(a) * uint32(b)); }

// |v| as unsigned, so that even the most negative value has one.
constexpr uint32 magnitude(int32 v) { return v < 0 ? 0u - uint32(v) : uint32(v); }

// a / b truncated toward zero; the one quotient that overflows,
// INT32_MIN / -1, wraps to INT32_MIN. b must not be 0.
constexpr int32 wrap_div(int32 a, int32 b) { return b == -1 ? wrap_sub(0, a) : a / b; }

// An integer as 16.16, wrapping for values outside -32768 ... 32767.
constexpr fixed_t int_to_fixed(int32 v) { return int32(uint32(v) << FRACBITS); }
// The integer part, rounding toward minus infinity (arithmetic shift).
constexpr int32 fixed_to_int(fixed_t v) { return v >> FRACBITS; }

// v / 2^Shift truncated toward zero: an arithmetic shift rounds toward minus
// infinity, so a negative v is first raised by 2^Shift - 1.
template <int32 Shift>
constexpr int32 divide_toward_zero(int32 v)
{
	static_assert(Shift > 0 && Shift < 31);
	return wrap_add(v, (v >> 31) & ((1 << Shift) - 1)) >> Shift;
}

// Converts a finite double that may not fit int32, truncating toward zero;
// NaN gives 0 and values beyond the range saturate.
constexpr int32 trunc_to_int32(double v)
{
	if (!(v == v))
		return 0;
	if (v >= 2147483647.0)
		return INT32_MAX;
	if (v <= -2147483648.0)
		return INT32_MIN;
	return int32(v);
}
