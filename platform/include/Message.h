// A message: a code in what and named fields. A name may hold several
// values; Find returns the first.
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <Point.h>
#include <SupportDefs.h>

class BMessage {
public:
	uint32 what = 0;

	BMessage() = default;
	explicit BMessage(uint32 code) : what(code) {}

	// Add fails with B_BAD_TYPE when the name already holds another type.
	// Find fails with B_NAME_NOT_FOUND when no field of that type has the name.
	status_t AddInt32(const char* name, int32 value);
	status_t FindInt32(const char* name, int32* value) const;
	status_t AddString(const char* name, const char* string);
	// The string lives as long as the message.
	status_t FindString(const char* name, const char** string) const;
	// The name's string at index, 0 the first; B_BAD_INDEX past its last.
	status_t FindString(const char* name, int32 index, const char** string) const;
	status_t AddPoint(const char* name, BPoint point);
	status_t FindPoint(const char* name, BPoint* point) const;
	status_t AddFloat(const char* name, float value);
	status_t FindFloat(const char* name, float* value) const;

private:
	using Value = std::variant<int32, std::string, BPoint, float>;

	template<typename T> status_t add(const char* name, T value);
	template<typename T> const T* lookup(const char* name, int32 index = 0) const;
	template<typename T, typename Out> status_t find(const char* name, Out* out, int32 index = 0) const;

	std::vector<std::pair<std::string, Value>> fFields;
};
