// The growable 1-based pointer arrays of the scene.
#pragma once

#include <algorithm>
#include <cstddef>
#include <unordered_map>

#include <SupportDefs.h>

// The slots the arrays that the engine allocated hold, by the address of
// the field that holds each. The capacity a caller sees follows the rule of
// appendElement exactly; the slots behind it grow geometrically, so that
// appending n elements copies O(n) pointers in all. An array that is not
// the one recorded for its field (a caller put another there) is taken to
// hold exactly capacity + 1 slots, as the rule has it.
class ArrayRoom {
public:
	size_t slotsOf(const void* field, const void* array, int32 capacity) const
	{
		const auto held = rooms.find(field);
		if (held != rooms.end() && held->second.array == array)
			return held->second.slots;
		return array == nullptr ? 0 : size_t(capacity) + 1;
	}
	void record(const void* field, const void* array, size_t slots) { rooms[field] = {array, slots}; }

private:
	struct Room {
		const void* array;
		size_t slots;
	};
	std::unordered_map<const void*, Room> rooms;
};

// Appends element at index ++count. The array has capacity + 1 slots or
// more; capacity starts at firstCapacity and grows by 10 as soon as the
// count reaches it, and each growth leaves, as a fresh array of capacity +
// 1 slots would, slots 0 ... count - 1 as they were and the slots after the
// new element null. Slot 0 is unused.
template <typename T>
void appendElement(T**& array, int32& count, int32& capacity, T* element, int32 firstCapacity, ArrayRoom& room)
{
	count++;
	if (count >= capacity) {
		const int32 grown = array == nullptr ? firstCapacity : capacity + 10;
		const size_t slots = room.slotsOf(&array, array, capacity);
		if (size_t(grown) + 1 > slots) {
			const size_t bigger = std::max(size_t(grown) + 1, slots * 2);
			T** moved = new T*[bigger]();
			if (array != nullptr)
				std::copy(array, array + count, moved);
			delete[] array;
			array = moved;
			room.record(&array, array, bigger);
		} else
			std::fill(array + count, array + size_t(grown) + 1, nullptr);
		capacity = grown;
	}
	array[count] = element;
}

// Deletes elements 1 ... count and the array itself.
template <typename T>
void releaseElements(T**& array, int32 count)
{
	if (array != nullptr)
		for (int32 i = 1; i <= count; i++)
			delete array[i];
	delete[] array;
	array = nullptr;
}
