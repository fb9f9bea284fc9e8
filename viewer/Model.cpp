#include "Model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "FileClaims.h"
#include "ModelFolder.h"

namespace viewer {

size_t Model::triangleCount() const
{
	size_t count = 0;
	for (const Mesh& mesh : meshes)
		count += mesh.triangleCount();
	return count;
}

namespace {

// What the viewer has no use for goes before anything is checked: a file's
// animations, cameras, lights and bones may be wrong in ways that do not
// touch its shape.
constexpr unsigned kUnusedParts = aiComponent_ANIMATIONS | aiComponent_CAMERAS | aiComponent_LIGHTS
	| aiComponent_BONEWEIGHTS;
// Then the file as it is, only its structure checked: what the checks below
// refuse with a clear word would otherwise be dropped without one.
constexpr unsigned kReadSteps = aiProcess_ValidateDataStructure;
// Then triangles only, with normals and texture coordinates from the top
// left; invalid data and degenerate triangles go before anything reaches the
// renderer. The importer's steps run in a fixed order; they are called in
// two parts, with the triangles of too small an area taken out between them
// (removeSmallTriangles) where the importer's own check would, at a third of
// its cost. Identical vertices are joined in the conversion (VertexJoin), as
// the importer's step would join them last, at a small part of its time and
// memory. The importer checks the structure at the start of a call only, on
// the scene as it is then: once, above, is enough.
constexpr unsigned kTriangleSteps = aiProcess_FlipUVs | aiProcess_PreTransformVertices | aiProcess_Triangulate
	| aiProcess_FindDegenerates;
constexpr unsigned kSurfaceSteps = aiProcess_SortByPType | aiProcess_FindInvalidData | aiProcess_GenSmoothNormals;

LoadError error(std::string message)
{
	return LoadError{std::move(message)};
}

LoadError noTriangles()
{
	return error("the model has no triangles");
}

std::optional<LoadError> checkFile(const std::string& path)
{
	std::error_code code;
	const auto status = std::filesystem::status(path, code);
	if (!std::filesystem::exists(status))
		return error("no such file");
	if (std::filesystem::is_directory(status))
		return error("is a folder, not a model file");
	if (!std::ifstream(path, std::ios::binary).is_open())
		return error("cannot be opened for reading");
	if (std::filesystem::file_size(path, code) == 0)
		return error("the file is empty");
	return std::nullopt;
}

std::string extensionOf(const std::string& path)
{
	const std::string dotted = std::filesystem::path(path).extension().string();
	return dotted.empty() ? dotted : dotted.substr(1);
}

std::optional<LoadError> checkClaims(const ModelSource& source)
{
	const bool inMemory = source.bytes != nullptr;
	const ModelBytes bytes = inMemory ? ModelBytes(source.bytes, source.size) : ModelBytes(source.path);
	if (auto wrong = check_claims(bytes, inMemory ? source.formatHint : extensionOf(source.path)))
		return error(*wrong);
	return std::nullopt;
}

const aiScene* import(Assimp::Importer& importer, const ModelSource& source)
{
	importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
	importer.SetPropertyBool(AI_CONFIG_PP_FD_REMOVE, true);
	importer.SetPropertyBool(AI_CONFIG_PP_FD_CHECKAREA, false);
	importer.SetPropertyInteger(AI_CONFIG_PP_RVC_FLAGS, int(kUnusedParts));
	const aiScene* read = source.bytes != nullptr
		? importer.ReadFileFromMemory(source.bytes, source.size, 0, source.formatHint.c_str())
		: importer.ReadFile(source.path, 0);
	if (read == nullptr || importer.ApplyPostProcessing(aiProcess_RemoveComponent) == nullptr)
		return nullptr;
	return importer.ApplyPostProcessing(kReadSteps);
}

bool finite(const aiVector3D& v)
{
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool withinRange(const aiVector3D& v)
{
	return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}) <= kLargestCoordinate;
}

std::optional<LoadError> checkPositions(const aiMesh& mesh)
{
	for (unsigned i = 0; i < mesh.mNumVertices; i++) {
		if (!finite(mesh.mVertices[i]))
			return error("a coordinate is not a number");
		if (!withinRange(mesh.mVertices[i]))
			return error("a coordinate is too large (beyond 1e9)");
	}
	return std::nullopt;
}

std::optional<LoadError> checkIndices(const aiMesh& mesh)
{
	for (unsigned f = 0; f < mesh.mNumFaces; f++) {
		const aiFace& face = mesh.mFaces[f];
		for (unsigned k = 0; k < face.mNumIndices; k++)
			if (face.mIndices[k] >= mesh.mNumVertices)
				return error("index " + std::to_string(face.mIndices[k]) + " out of range (the mesh has "
					+ std::to_string(mesh.mNumVertices) + " vertices)");
	}
	return std::nullopt;
}

// The file's y points up and its z towards the eye; the renderer's y points
// down and its z away: a half turn about x, which keeps the handedness.
Point3 toRenderer(const aiVector3D& v)
{
	return {v.x, -v.y, -v.z};
}

Point3 unitNormal(const aiMesh& mesh, unsigned i)
{
	if (mesh.mNormals == nullptr || !finite(mesh.mNormals[i]))
		return {0, 0, -1};
	const aiVector3D n = mesh.mNormals[i];
	const float length = n.Length();
	if (!(length > 1e-12f) || !std::isfinite(length))
		return {0, 0, -1};
	return toRenderer(n / length);
}

int32 channel(float value)
{
	return int32(std::lround(std::clamp(std::isfinite(value) ? value : 0.0f, 0.0f, 1.0f) * 255));
}

int32 diffuseColour(const aiMaterial& material)
{
	aiColor4D colour(0.8f, 0.8f, 0.8f, 1);
	material.Get(AI_MATKEY_COLOR_DIFFUSE, colour);
	return int32(0xFF000000u | uint32(channel(colour.r)) << 16 | uint32(channel(colour.g)) << 8
		| uint32(channel(colour.b)));
}

bool hasDriveLetter(const std::string& name)
{
	return name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

// A name written on Windows, "C:\\Users\\me\\wood.jpg" or "maps\\wood.jpg",
// in the model's folder: a relative one where its folders say, when that
// file is there and admitted, else, like one with a drive letter, by its
// file name alone.
std::filesystem::path windowsFile(std::string name, const std::filesystem::path& folder, const ModelFolder& admitted)
{
	std::replace(name.begin(), name.end(), '\\', '/');
	const std::filesystem::path written(name), relative = folder / written;
	std::error_code code;
	if (!hasDriveLetter(name) && written.is_relative() && admitted.admits(relative.string())
		&& std::filesystem::exists(relative, code))
		return relative;
	return folder / written.filename();
}

// Where a texture the model names is looked for: beside the model, unless
// the name is absolute.
std::string filePath(const char* name, const ModelFolder& admitted)
{
	const std::filesystem::path texture(name);
	if (admitted.modelPath().empty())
		return texture.string();
	const std::filesystem::path folder = std::filesystem::path(admitted.modelPath()).parent_path();
	if (hasDriveLetter(name) || std::strchr(name, '\\') != nullptr)
		return windowsFile(name, folder, admitted).string();
	return texture.is_absolute() ? texture.string() : (folder / texture).string();
}

// The diffuse texture's file, and the picture file's bytes when the model
// file holds it (glTF's embedded images, named "*0" and so on).
void diffuseTexture(const aiScene& scene, const aiMaterial& material, const ModelFolder& folder, Mesh& mesh)
{
	aiString file;
	if (material.GetTexture(aiTextureType_DIFFUSE, 0, &file) != AI_SUCCESS || file.length == 0)
		return;
	mesh.texturePath = file.C_Str();
	if (const aiTexture* embedded = scene.GetEmbeddedTexture(file.C_Str())) {
		// A height of 0 says the texels are a compressed picture file of
		// mWidth bytes; raw texels are not read.
		if (embedded->mHeight == 0 && embedded->pcData != nullptr)
			mesh.textureBytes.assign(reinterpret_cast<const char*>(embedded->pcData), embedded->mWidth);
		return;
	}
	mesh.texturePath = filePath(file.C_Str(), folder);
}

// The importer's check of a triangle's area, computed as it computes it
// (Heron's formula in float), so that the same triangles go; it computed
// each area three times. It takes each root as a double power of one half
// rounded to float: that is the float square root of every float but minus
// infinity, where neither is below the threshold (the power is within 0.52
// of a double's last place, and a float's root lies farther than that from
// a point halfway between two floats), and the root costs a small part of
// the power's time.
float rootOf(float value)
{
	return std::sqrt(value);
}

float distance(const aiVector3D& a, const aiVector3D& b)
{
	const float x = b.x - a.x, y = b.y - a.y, z = b.z - a.z;
	return rootOf(x * x + y * y + z * z);
}

bool tooSmall(const aiMesh& mesh, const aiFace& face)
{
	const aiVector3D &p = mesh.mVertices[face.mIndices[0]], &q = mesh.mVertices[face.mIndices[1]],
					 &r = mesh.mVertices[face.mIndices[2]];
	const float a = distance(p, q), b = distance(q, r), c = distance(r, p);
	const float s = (a + b + c) / 2;
	return rootOf(s * (s - a) * (s - b) * (s - c)) < 1e-6f;
}

unsigned primitiveType(const aiFace& face)
{
	switch (face.mNumIndices) {
	case 1:
		return aiPrimitiveType_POINT;
	case 2:
		return aiPrimitiveType_LINE;
	case 3:
		return aiPrimitiveType_TRIANGLE;
	default:
		return aiPrimitiveType_POLYGON;
	}
}

// The mesh's faces but its triangles of too small an area, in order, and
// the kinds of face left; false when none is left.
bool keepLargeEnough(aiMesh& mesh)
{
	unsigned kept = 0;
	mesh.mPrimitiveTypes = 0;
	for (unsigned f = 0; f < mesh.mNumFaces; f++) {
		aiFace& face = mesh.mFaces[f];
		if (face.mNumIndices == 3 && tooSmall(mesh, face)) {
			delete[] face.mIndices;
			face.mIndices = nullptr;
			face.mNumIndices = 0;
			continue;
		}
		mesh.mPrimitiveTypes |= primitiveType(face);
		aiFace& moved = mesh.mFaces[kept++];
		if (&moved != &face) {
			moved.mNumIndices = std::exchange(face.mNumIndices, 0);
			moved.mIndices = std::exchange(face.mIndices, nullptr);
		}
	}
	mesh.mNumFaces = kept;
	return kept > 0;
}

// The nodes' references to the meshes kept, renumbered; none to those gone.
void renumberMeshes(aiNode& node, const std::vector<unsigned>& newIndex)
{
	unsigned kept = 0;
	for (unsigned i = 0; i < node.mNumMeshes; i++)
		if (newIndex[node.mMeshes[i]] != UINT32_MAX)
			node.mMeshes[kept++] = newIndex[node.mMeshes[i]];
	node.mNumMeshes = kept;
	for (unsigned c = 0; c < node.mNumChildren; c++)
		renumberMeshes(*node.mChildren[c], newIndex);
}

// Every mesh but a cloud of points loses its small triangles, and one left
// without a face goes, as the importer's check takes them out.
void removeSmallTriangles(aiScene& scene)
{
	std::vector<unsigned> newIndex(scene.mNumMeshes, UINT32_MAX);
	unsigned kept = 0;
	for (unsigned m = 0; m < scene.mNumMeshes; m++) {
		aiMesh* mesh = scene.mMeshes[m];
		if (mesh->mPrimitiveTypes != aiPrimitiveType_POINT && !keepLargeEnough(*mesh)) {
			delete mesh;
			continue;
		}
		newIndex[m] = kept;
		scene.mMeshes[kept++] = mesh;
	}
	for (unsigned m = kept; m < scene.mNumMeshes; m++)
		scene.mMeshes[m] = nullptr;
	const bool someGone = kept < scene.mNumMeshes;
	scene.mNumMeshes = kept;
	if (someGone && scene.mRootNode != nullptr)
		renumberMeshes(*scene.mRootNode, newIndex);
}

// The least power of two not below n; the browser build's library has no
// bit_ceil.
size_t powerOfTwoFrom(size_t n)
{
	size_t power = 1;
	while (power < n)
		power <<= 1;
	return power;
}

// The importer's join of identical vertices: of the vertices the faces use,
// in order, each joins the latest kept one at the same position (the same
// bits, a zero of either sign) whose every other attribute lies within 1e-5
// of its own, and the rest are kept; unused vertices go.
class VertexJoin {
public:
	explicit VertexJoin(const aiMesh& mesh) : mesh(mesh), joinedTo(mesh.mNumVertices, 0)
	{
		const std::vector<bool> used = usedVertices();
		latestAt.assign(powerOfTwoFrom(2 * size_t(mesh.mNumVertices) + 1), kNone);
		for (unsigned v = 0; v < mesh.mNumVertices; v++)
			if (used[v])
				join(v);
	}

	// The vertices kept, as the mesh numbers them, in its order.
	const std::vector<unsigned>& kept() const { return keptVertices; }
	// The kept vertex, as numbered among those kept, that a used vertex became.
	uint32 joined(unsigned vertex) const { return joinedTo[vertex]; }

private:
	static constexpr uint32 kNone = UINT32_MAX;
	static constexpr float kEpsilon = 1e-5f;
	static constexpr float kSquareEpsilon = kEpsilon * kEpsilon;

	std::vector<bool> usedVertices() const
	{
		std::vector<bool> used(mesh.mNumVertices, false);
		for (unsigned f = 0; f < mesh.mNumFaces; f++)
			for (unsigned k = 0; k < mesh.mFaces[f].mNumIndices; k++)
				used[mesh.mFaces[f].mIndices[k]] = true;
		return used;
	}

	static uint32 bitsOf(float value)
	{
		uint32 bits = 0;
		if (value != 0)
			std::memcpy(&bits, &value, sizeof bits);
		return bits;
	}

	bool samePosition(unsigned a, unsigned b) const
	{
		const aiVector3D &p = mesh.mVertices[a], &q = mesh.mVertices[b];
		return bitsOf(p.x) == bitsOf(q.x) && bitsOf(p.y) == bitsOf(q.y) && bitsOf(p.z) == bitsOf(q.z);
	}

	size_t slotOf(unsigned vertex) const
	{
		const aiVector3D& p = mesh.mVertices[vertex];
		uint64 hash = bitsOf(p.x);
		hash = (hash * 0x9E3779B97F4A7C15u) ^ bitsOf(p.y);
		hash = (hash * 0x9E3779B97F4A7C15u) ^ bitsOf(p.z);
		hash *= 0x9E3779B97F4A7C15u;
		const size_t mask = latestAt.size() - 1;
		size_t slot = size_t(hash >> 20) & mask;
		while (latestAt[slot] != kNone && !samePosition(keptVertices[latestAt[slot]], vertex))
			slot = (slot + 1) & mask;
		return slot;
	}

	// As the importer compares: a difference beyond it, not a number within.
	static bool apart(const aiVector3D& a, const aiVector3D& b) { return (a - b).SquareLength() > kSquareEpsilon; }

	static bool apart(const aiColor4D& a, const aiColor4D& b)
	{
		const aiColor4D d(a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a);
		return d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a > kSquareEpsilon;
	}

	bool alike(unsigned a, unsigned b) const
	{
		if (mesh.HasNormals() && apart(mesh.mNormals[a], mesh.mNormals[b]))
			return false;
		if (mesh.HasTangentsAndBitangents()
			&& (apart(mesh.mTangents[a], mesh.mTangents[b]) || apart(mesh.mBitangents[a], mesh.mBitangents[b])))
			return false;
		for (unsigned c = 0; mesh.HasTextureCoords(c); c++)
			if (apart(mesh.mTextureCoords[c][a], mesh.mTextureCoords[c][b]))
				return false;
		for (unsigned c = 0; mesh.HasVertexColors(c); c++)
			if (apart(mesh.mColors[c][a], mesh.mColors[c][b]))
				return false;
		return true;
	}

	void join(unsigned vertex)
	{
		const size_t slot = slotOf(vertex);
		for (uint32 k = latestAt[slot]; k != kNone; k = keptBefore[k])
			if (alike(keptVertices[k], vertex)) {
				joinedTo[vertex] = k;
				return;
			}
		joinedTo[vertex] = uint32(keptVertices.size());
		keptBefore.push_back(latestAt[slot]);
		latestAt[slot] = uint32(keptVertices.size());
		keptVertices.push_back(vertex);
	}

	const aiMesh& mesh;
	std::vector<uint32> joinedTo;
	std::vector<unsigned> keptVertices;
	std::vector<uint32> keptBefore;  // the kept vertex before each at the same position, or none
	std::vector<uint32> latestAt;    // by position: the latest kept vertex there, or none
};

// The triangle's nodes in the renderer's order: seen from the front the
// file's run counter-clockwise, the renderer's clockwise on screen.
void addTriangles(const aiMesh& from, const VertexJoin& join, Mesh& to)
{
	to.indices.reserve(size_t(from.mNumFaces) * 3);
	for (unsigned f = 0; f < from.mNumFaces; f++) {
		const aiFace& face = from.mFaces[f];
		if (face.mNumIndices != 3)
			continue;
		to.indices.insert(to.indices.end(),
			{join.joined(face.mIndices[0]), join.joined(face.mIndices[2]), join.joined(face.mIndices[1])});
	}
}

Mesh convert(const aiScene& scene, const aiMesh& from, const ModelFolder& folder)
{
	const aiMaterial& material = *scene.mMaterials[from.mMaterialIndex];
	const VertexJoin join(from);
	Mesh mesh;
	mesh.positions.reserve(join.kept().size());
	mesh.normals.reserve(join.kept().size());
	for (const unsigned i : join.kept()) {
		mesh.positions.push_back(toRenderer(from.mVertices[i]));
		mesh.normals.push_back(unitNormal(from, i));
	}
	if (from.HasTextureCoords(0)) {
		mesh.textureCoordinates.reserve(join.kept().size());
		for (const unsigned i : join.kept()) {
			const aiVector3D uv = from.mTextureCoords[0][i];
			const bool usable = std::isfinite(uv.x) && std::isfinite(uv.y);
			mesh.textureCoordinates.push_back(usable ? TexturePoint{uv.x, uv.y} : TexturePoint{0, 0});
		}
		diffuseTexture(scene, material, folder, mesh);
	}
	mesh.colour = diffuseColour(material);
	addTriangles(from, join, mesh);
	return mesh;
}

std::optional<LoadError> checkScene(const aiScene& scene)
{
	for (unsigned m = 0; m < scene.mNumMeshes; m++) {
		if (auto wrong = checkPositions(*scene.mMeshes[m]))
			return wrong;
		if (auto wrong = checkIndices(*scene.mMeshes[m]))
			return wrong;
	}
	return std::nullopt;
}

std::optional<LoadError> convertScene(const aiScene& scene, const ModelFolder& folder, Model& model)
{
	for (unsigned m = 0; m < scene.mNumMeshes; m++) {
		const aiMesh& mesh = *scene.mMeshes[m];
		if (!(mesh.mPrimitiveTypes & aiPrimitiveType_TRIANGLE))
			continue;
		Mesh converted = convert(scene, mesh, folder);
		if (converted.triangleCount() > 0)
			model.meshes.push_back(std::move(converted));
	}
	if (model.triangleCount() == 0)
		return noTriangles();
	return std::nullopt;
}

struct Bounds {
	Point3 low{HUGE_VALF, HUGE_VALF, HUGE_VALF};
	Point3 high{-HUGE_VALF, -HUGE_VALF, -HUGE_VALF};

	void add(const Point3& p)
	{
		low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
		high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
	}
};

// Only the nodes that triangles use count, a file may hold others far off;
// the join of vertices keeps no other, so each node is taken once.
Bounds usedBounds(const Model& model)
{
	Bounds bounds;
	for (const Mesh& mesh : model.meshes)
		for (const Point3& p : mesh.positions)
			bounds.add(p);
	return bounds;
}

struct Centre {
	double x, y, z;
};

double distance(const Point3& p, const Centre& c)
{
	return std::hypot(p.x - c.x, p.y - c.y, p.z - c.z);
}

double squaredDistance(const Point3& p, const Centre& c)
{
	const double x = p.x - c.x, y = p.y - c.y, z = p.z - c.z;
	return x * x + y * y + z * z;
}

// The farthest used node's distance from the centre, as hypot gives it.
// That node's square of the distance, summed in double, lies within a few
// of a double's last places of the largest such square, as hypot lies
// within a few of the true distance: only the nodes within a far wider
// margin of the largest square are measured by hypot, a few of a big
// mesh's nodes.
constexpr double kNearTheLargest = 1 - 1e-12;

double radiusAbout(const Model& model, const Centre& centre)
{
	double largest = 0;
	for (const Mesh& mesh : model.meshes)
		for (const Point3& p : mesh.positions)
			largest = std::max(largest, squaredDistance(p, centre));
	double radius = 0;
	for (const Mesh& mesh : model.meshes)
		for (const Point3& p : mesh.positions)
			if (squaredDistance(p, centre) >= largest * kNearTheLargest)
				radius = std::max(radius, distance(p, centre));
	return radius;
}

// Centred on the middle of the box and scaled so that the farthest node is
// at 1: the model fills the view however it turns.
std::optional<LoadError> frame(Model& model)
{
	const Bounds bounds = usedBounds(model);
	const Centre centre{(double(bounds.low.x) + bounds.high.x) / 2, (double(bounds.low.y) + bounds.high.y) / 2,
		(double(bounds.low.z) + bounds.high.z) / 2};
	const double radius = radiusAbout(model, centre);
	if (!(radius > 0))
		return error("the model has no extent: all its vertices are at one point");
	for (Mesh& mesh : model.meshes)
		for (Point3& p : mesh.positions)
			p = {float((p.x - centre.x) / radius), float((p.y - centre.y) / radius), float((p.z - centre.z) / radius)};
	return std::nullopt;
}

bool outOfMemory(const std::string& reason)
{
	return reason.find("bad_alloc") != std::string::npos || reason.find("bad_array_new_length") != std::string::npos;
}

// What the importer's checks say of a file that holds no faces at all.
bool saysNoFaces(const std::string& reason)
{
	for (const char* phrase : {"contains no faces", "No meshes remaining", "mNumMeshes is 0"})
		if (reason.find(phrase) != std::string::npos)
			return true;
	return false;
}

// The importer's reason in its own words: what it quotes, and the lines
// after its first, are the file's content, at any length.
std::string ownWords(const std::string& reason)
{
	const std::string line = reason.substr(0, reason.find_first_of("\r\n"));
	std::string words;
	for (size_t at = 0; at < line.size(); at++) {
		words += line[at];
		if (line[at] != '"' && line[at] != '\'')
			continue;
		const size_t closing = line.find(line[at], at + 1);
		words += closing == std::string::npos ? "..." : std::string("...") + line[at];
		at = closing == std::string::npos ? line.size() : closing;
	}
	words.erase(words.find_last_not_of(' ') + 1);
	return words.empty() ? "unknown format" : words;
}

LoadError unreadable(const std::string& reason)
{
	return error("cannot be read as a model: " + ownWords(reason));
}

// What the importer says when it gives no scene; one that failed to
// allocate has caught the failure itself.
LoadError importFailure(const Assimp::Importer& importer)
{
	const std::string reason = importer.GetErrorString();
	if (outOfMemory(reason))
		throw std::bad_alloc();
	if (saysNoFaces(reason))
		return noTriangles();
	return unreadable(reason);
}

std::optional<LoadError> importAndConvert(const ModelSource& source, Model& model)
{
	const ModelFolder folder(source.path, source.allowOutsideFiles);
	Assimp::Importer importer;
	importer.SetIOHandler(new FolderFileSystem(folder, model.unread));
	const aiScene* scene = import(importer, source);
	if (scene == nullptr)
		return importFailure(importer);
	if (auto wrong = checkScene(*scene))
		return wrong;
	scene = importer.ApplyPostProcessing(kTriangleSteps);
	if (scene == nullptr)
		return importFailure(importer);
	// The scene is the importer's to change, as its own steps do.
	removeSmallTriangles(const_cast<aiScene&>(*scene));
	scene = importer.ApplyPostProcessing(kSurfaceSteps);
	if (scene == nullptr)
		return importFailure(importer);
	if (auto wrong = convertScene(*scene, folder, model))
		return wrong;
	return frame(model);
}

LoadError outOfMemory(Model& model)
{
	model.meshes.clear();
	return error("reading it needs more memory than this run may use");
}

} // namespace

std::optional<LoadError> load_model(const ModelSource& source, Model& model)
{
	if (source.bytes == nullptr)
		if (auto wrong = checkFile(source.path))
			return wrong;
	try {
		if (auto wrong = checkClaims(source))
			return wrong;
		return importAndConvert(source, model);
	} catch (const std::bad_alloc&) {
		return outOfMemory(model);
	} catch (const std::length_error&) {
		return outOfMemory(model);
	} catch (const std::exception& e) {
		model.meshes.clear();
		return unreadable(e.what());
	}
}

} // namespace viewer
