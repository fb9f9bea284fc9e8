#include "ModelBytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

namespace viewer {

namespace {

// The files not read, then a byte that says which follows, then the error's
// message or the meshes, each array as its length and its elements. Lengths
// are 64 bits whatever the size of size_t, so that a 32-bit reader and a
// 64-bit writer agree.
constexpr char kModelFollows = 'M';
constexpr char kErrorFollows = 'E';

// The least a mesh takes: four empty arrays, its colour, two empty texts.
constexpr uint64 kSmallestMesh = 4 * sizeof(uint64) + sizeof(int32) + 2 * sizeof(uint64);

const LoadError kBroken{"the reading process gave a broken answer"};
const LoadError kNoAnswer{"the reading process gave no answer"};

// A mesh's fields in the order its bytes hold them, each given to part.
template <class SomeMesh, class Part>
bool eachField(SomeMesh& mesh, Part&& part)
{
	return part(mesh.positions) && part(mesh.normals) && part(mesh.textureCoordinates) && part(mesh.indices)
		&& part(mesh.colour) && part(mesh.texturePath) && part(mesh.textureBytes);
}

class Writer {
public:
	explicit Writer(const ByteSink& sink) : sink(sink) {}

	// An empty array's data may be null, which no sink need see.
	bool bytes(const void* data, size_t size) const { return size == 0 || sink(data, size); }

	template <class T>
	bool value(const T& v) const
	{
		static_assert(std::is_trivially_copyable_v<T>);
		return bytes(&v, sizeof v);
	}

	template <class T>
	bool array(const std::vector<T>& items) const
	{
		return value(uint64(items.size())) && bytes(items.data(), items.size() * sizeof(T));
	}

	bool text(const std::string& s) const { return value(uint64(s.size())) && bytes(s.data(), s.size()); }

	bool texts(const std::vector<std::string>& items) const
	{
		return value(uint64(items.size()))
			&& std::all_of(items.begin(), items.end(), [&](const std::string& item) { return text(item); });
	}

	bool field(int32 v) const { return value(v); }
	bool field(const std::string& s) const { return text(s); }
	template <class T>
	bool field(const std::vector<T>& items) const
	{
		return array(items);
	}

	bool mesh(const Mesh& mesh) const
	{
		return eachField(mesh, [this](const auto& part) { return field(part); });
	}

private:
	const ByteSink& sink;
};

class Reader {
public:
	explicit Reader(ByteSource& source) : source(source) {}

	template <class T>
	bool value(T& v)
	{
		return source.read(&v, sizeof v);
	}

	// A count of items of at least unit bytes each, no more than the bytes
	// left may hold.
	bool count(size_t& items, uint64 unit)
	{
		uint64 claimed = 0;
		if (!value(claimed) || claimed > source.left() / unit)
			return false;
		items = size_t(claimed);
		return true;
	}

	template <class T>
	bool array(std::vector<T>& items)
	{
		size_t size = 0;
		if (!count(size, sizeof(T)))
			return false;
		items.resize(size);
		return size == 0 || source.read(items.data(), size * sizeof(T));
	}

	bool text(std::string& s)
	{
		size_t size = 0;
		if (!count(size, 1))
			return false;
		s.resize(size);
		return size == 0 || source.read(s.data(), size);
	}

	// Each at least its length's bytes long.
	bool texts(std::vector<std::string>& items)
	{
		size_t size = 0;
		if (!count(size, sizeof(uint64)))
			return false;
		items.resize(size);
		return std::all_of(items.begin(), items.end(), [&](std::string& item) { return text(item); });
	}

	bool field(int32& v) { return value(v); }
	bool field(std::string& s) { return text(s); }
	template <class T>
	bool field(std::vector<T>& items)
	{
		return array(items);
	}

	bool mesh(Mesh& mesh)
	{
		return eachField(mesh, [this](auto& part) { return field(part); });
	}

private:
	ByteSource& source;
};

// False for a number that is not one, as every comparison with it is.
bool usable(const Point3& p)
{
	return std::fabs(p.x) <= kLargestCoordinate && std::fabs(p.y) <= kLargestCoordinate
		&& std::fabs(p.z) <= kLargestCoordinate;
}

bool usable(const TexturePoint& t)
{
	return std::isfinite(t.u) && std::isfinite(t.v);
}

// What the renderer's objects are built on without a further check.
bool whole(const Mesh& mesh)
{
	const size_t nodes = mesh.positions.size();
	return mesh.normals.size() == nodes
		&& (mesh.textureCoordinates.empty() || mesh.textureCoordinates.size() == nodes)
		&& mesh.indices.size() % 3 == 0
		&& std::all_of(mesh.indices.begin(), mesh.indices.end(), [&](uint32 index) { return index < nodes; })
		&& std::all_of(mesh.positions.begin(), mesh.positions.end(), [](const Point3& p) { return usable(p); })
		&& std::all_of(mesh.normals.begin(), mesh.normals.end(), [](const Point3& n) { return usable(n); })
		&& std::all_of(mesh.textureCoordinates.begin(), mesh.textureCoordinates.end(),
			[](const TexturePoint& t) { return usable(t); });
}

std::optional<LoadError> readMeshes(Reader& in, Model& model)
{
	size_t meshes = 0;
	if (!in.count(meshes, kSmallestMesh))
		return kBroken;
	for (size_t m = 0; m < meshes; m++) {
		Mesh& mesh = model.meshes.emplace_back();
		if (!in.mesh(mesh) || !whole(mesh))
			return kBroken;
	}
	return std::nullopt;
}

std::optional<LoadError> readOutcome(Reader& in, Model& model)
{
	char kind = 0;
	if (!in.texts(model.unread) || !in.value(kind))
		return kNoAnswer;
	if (kind == kModelFollows)
		return readMeshes(in, model);
	LoadError carried;
	if (kind == kErrorFollows && in.text(carried.message))
		return carried;
	return kNoAnswer;
}

} // namespace

bool write_model_bytes(const Model& model, const std::optional<LoadError>& wrong, const ByteSink& sink)
{
	const Writer out(sink);
	if (!out.texts(model.unread))
		return false;
	if (wrong)
		return out.value(kErrorFollows) && out.text(wrong->message);
	return out.value(kModelFollows) && out.value(uint64(model.meshes.size()))
		&& std::all_of(model.meshes.begin(), model.meshes.end(), [&](const Mesh& mesh) { return out.mesh(mesh); });
}

std::string model_bytes(const Model& model, const std::optional<LoadError>& wrong)
{
	std::string bytes;
	write_model_bytes(model, wrong, [&](const void* data, size_t size) {
		bytes.append(static_cast<const char*>(data), size);
		return true;
	});
	return bytes;
}

MemoryBytes::MemoryBytes(const void* data, size_t size) : bytes(static_cast<const char*>(data)), size(size) {}

bool MemoryBytes::read(void* data, size_t count)
{
	if (count > size - at)
		return false;
	if (count > 0)
		std::memcpy(data, bytes + at, count);
	at += count;
	return true;
}

uint64 MemoryBytes::left() const
{
	return size - at;
}

std::optional<LoadError> read_model_bytes(ByteSource& source, Model& model)
{
	Reader in(source);
	auto wrong = readOutcome(in, model);
	if (wrong)
		model.meshes.clear();
	return wrong;
}

std::optional<LoadError> model_from_bytes(const void* data, size_t size, Model& model)
{
	MemoryBytes source(data, size);
	auto wrong = read_model_bytes(source, model);
	if (!wrong && source.left() > 0) {
		model.meshes.clear();
		return kBroken;
	}
	return wrong;
}

} // namespace viewer
