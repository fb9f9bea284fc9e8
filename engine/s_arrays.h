// The growable 1-based pointer arrays of the scene.
#pragma once

#include <algorithm>

#include <SupportDefs.h>

// Appends element at index ++count. The array has capacity + 1 slots and
// grows by 10 as soon as the count reaches the capacity; slot 0 is unused.
template <typename T>
void appendElement(T**& array, int32& count, int32& capacity, T* element, int32 firstCapacity)
{
	count++;
	if (count >= capacity) {
		if (array == nullptr) {
			capacity = firstCapacity;
			array = new T*[capacity + 1]();
		} else {
			capacity += 10;
			T** grown = new T*[capacity + 1]();
			std::copy(array, array + count, grown);
			delete[] array;
			array = grown;
		}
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
