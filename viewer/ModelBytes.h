// A model as bytes, as one process or thread hands it to another: the
// outcome of a read (the model, or the reason it failed, with the files it
// did not read either way) written to memory or to a stream, and read back.
// The bytes may come from anyone: every count is checked against the bytes
// left before anything is made for it, and a model is taken only when every
// mesh is whole (a normal per node, texture coordinates for all nodes or
// none, whole triangles, indices in range, coordinates within range).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <SupportDefs.h>

#include "Model.h"

namespace viewer {

// Takes the next size bytes at data; false when it can take no more, which
// ends the writing.
using ByteSink = std::function<bool(const void* data, size_t size)>;

// The outcome in order, piece by piece; false when the sink stopped it.
bool write_model_bytes(const Model& model, const std::optional<LoadError>& wrong, const ByteSink& sink);

// The same in one string.
std::string model_bytes(const Model& model, const std::optional<LoadError>& wrong = std::nullopt);

// Where the bytes come from, in order.
class ByteSource {
public:
	virtual ~ByteSource() = default;
	// Exactly size bytes into data, or false when there are not as many.
	virtual bool read(void* data, size_t size) = 0;
	// The most bytes what is still to be read may hold: no count may claim
	// more.
	virtual uint64 left() const = 0;
};

// Bytes in memory, not copied; they must outlive the source.
class MemoryBytes final : public ByteSource {
public:
	MemoryBytes(const void* data, size_t size);
	bool read(void* data, size_t size) override;
	uint64 left() const override;

private:
	const char* bytes;
	size_t size;
	size_t at = 0;
};

// The model, or the failure, that the bytes carry, with model.unread filled
// either way; or what is wrong with the bytes themselves. The model's meshes
// are appended to what it holds.
std::optional<LoadError> read_model_bytes(ByteSource& source, Model& model);

// The same for bytes in memory, which must hold the outcome and nothing after.
std::optional<LoadError> model_from_bytes(const void* data, size_t size, Model& model);

} // namespace viewer
