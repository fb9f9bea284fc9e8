// What a model file says of its own size, checked against its size before
// the importer believes it: a chunk, buffer or count larger than the file
// can hold would have the importer take memory for it, and a text file cut
// short would load as the part that is left.
#pragma once

#include <cstddef>
#include <fstream>
#include <optional>
#include <string>

namespace viewer {

// A model file's bytes, read where they lie: a file is not read whole.
class ModelBytes {
public:
	ModelBytes(const void* data, size_t size);
	explicit ModelBytes(const std::string& path);

	size_t size() const { return length; }
	// Up to count bytes from offset; fewer at the end.
	std::string read(size_t offset, size_t count) const;

private:
	const char* data = nullptr;
	mutable std::ifstream file;
	size_t length = 0;
};

inline constexpr const char* kClaimsTooMuch = "claims more than the file holds";
inline constexpr const char* kEndsEarly = "the file ends early";

// What is wrong, or nothing; formats it does not know pass. The extension
// (without its dot) tells an STL file, whose binary form has no mark of its
// own.
std::optional<std::string> check_claims(const ModelBytes& bytes, const std::string& extension);

} // namespace viewer
