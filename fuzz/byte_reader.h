// Fuzz inputs read front to back as a little program: bytes, integers and
// numbers, with zeros once the data runs out. ByteWriter makes the same
// encoding, for the seeds.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include <SupportDefs.h>

namespace fuzz {

// Numbers worth hitting on purpose: zero, unit and axis values, the eye of
// the default perspective (4), the 16.16 and int32 limits, and the
// non-finite ones.
inline constexpr std::array<float, 24> kSpecialNumbers = {
	0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 2.0f, -4.0f, -4.0000005f, -3.9999998f, 4.0f, 255.0f,
	32767.0f, 32768.0f, 65536.0f, 2147483648.0f, -2147483904.0f, 1e30f, -1e30f,
	std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
	std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
	std::numeric_limits<float>::quiet_NaN(),
};

// How a number is encoded: one tag byte, then its payload.
enum NumberTag : uint8 {
	kSpecialNumber = 0,  // one byte: an index into kSpecialNumbers
	kSmallNumber = 1,    // int16 / 256
	kRawNumber = 2,      // the four bytes of the float
	kNumberTags = 3,
};

// A small number where its meaning changes (a mode, an index, a key code):
// a byte below kAnyValue, taken modulo the range; or kAnyValue and any i32.
inline constexpr uint8 kAnyValue = 240;

class ByteReader {
public:
	ByteReader(const uint8* data, size_t size) : fData(data), fSize(size) {}

	bool empty() const { return fPosition >= fSize; }

	uint8 byte() { return empty() ? 0 : fData[fPosition++]; }

	uint16 u16() { return uint16(byte() | byte() << 8); }

	uint32 u32()
	{
		uint32 value = 0;
		for (int shift = 0; shift < 32; shift += 8)
			value |= uint32(byte()) << shift;
		return value;
	}

	int32 i32() { return int32(u32()); }

	float number()
	{
		switch (byte() % kNumberTags) {
			case kSpecialNumber: return kSpecialNumbers[byte() % kSpecialNumbers.size()];
			case kSmallNumber: return float(int16(u16())) / 256.0f;
			default: return std::bit_cast<float>(u32());
		}
	}

	// 1 ... count; count must be positive.
	int32 index(int32 count) { return int32(u16() % uint32(count)) + 1; }

	// Mostly 0 ... limit - 1, sometimes any int32.
	int32 smallOrAny(int32 limit)
	{
		const uint8 choice = byte();
		return choice < kAnyValue ? choice % limit : i32();
	}

	template <typename T, size_t N>
	const T& choose(const std::array<T, N>& choices)
	{
		return choices[byte() % N];
	}

private:
	const uint8* fData;
	size_t fSize;
	size_t fPosition = 0;
};

class ByteWriter {
public:
	void byte(uint8 value) { fBytes.push_back(value); }
	void u16(uint16 value)
	{
		byte(uint8(value));
		byte(uint8(value >> 8));
	}
	void u32(uint32 value)
	{
		for (int shift = 0; shift < 32; shift += 8)
			byte(uint8(value >> shift));
	}
	void i32(int32 value) { u32(uint32(value)); }
	void number(float value)
	{
		byte(kRawNumber);
		u32(std::bit_cast<uint32>(value));
	}
	void special(size_t which)
	{
		byte(kSpecialNumber);
		byte(uint8(which));
	}
	// The index that ByteReader::index reads back as one-based i.
	void index(int32 i) { u16(uint16(i - 1)); }

	void smallOrAny(int32 value, int32 limit)
	{
		if (value >= 0 && value < limit) {
			byte(uint8(value));
		} else {
			byte(kAnyValue);
			i32(value);
		}
	}

	const std::vector<uint8>& bytes() const { return fBytes; }

private:
	std::vector<uint8> fBytes;
};

} // namespace fuzz
