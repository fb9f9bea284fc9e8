#include "FileClaims.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace viewer {

ModelBytes::ModelBytes(const void* data, size_t size) : data(static_cast<const char*>(data)), length(size) {}

ModelBytes::ModelBytes(const std::string& path) : file(path, std::ios::binary)
{
	std::error_code code;
	const auto size = std::filesystem::file_size(path, code);
	length = code || !file.is_open() ? 0 : size_t(size);
}

std::string ModelBytes::read(size_t offset, size_t count) const
{
	if (offset >= length)
		return {};
	count = std::min(count, length - offset);
	if (data != nullptr)
		return std::string(data + offset, count);
	std::string bytes(count, '\0');
	file.clear();
	file.seekg(std::streamoff(offset));
	file.read(bytes.data(), std::streamsize(count));
	bytes.resize(size_t(file.gcount()));
	return bytes;
}

namespace {

using Check = std::optional<std::string>;

// A sum or product beyond what a size holds is more than any file holds.
size_t plus(size_t a, size_t b)
{
	size_t sum = 0;
	return __builtin_add_overflow(a, b, &sum) ? SIZE_MAX : sum;
}

// The bytes one after another, a block at a time.
class Scanner {
public:
	Scanner(const ModelBytes& bytes, size_t offset) : bytes(bytes), blockStart(offset) {}

	// The next byte, or -1 at the end.
	int next()
	{
		if (at == block.size() && !refill())
			return -1;
		return static_cast<unsigned char>(block[at++]);
	}

	// The bytes not yet passed in the block at hand, the next block's once
	// those are passed; empty at the end. A text is walked a stretch at a
	// time, not a byte.
	std::string_view ahead()
	{
		if (at == block.size())
			refill();
		return std::string_view(block).substr(at);
	}

	// Passes count of the bytes ahead() gave.
	void pass(size_t count) { at += count; }

	// False when the file ends within them.
	bool skip(size_t count)
	{
		const size_t target = plus(position(), count);
		if (target > bytes.size())
			return false;
		if (target - blockStart <= block.size()) {
			at = target - blockStart;
			return true;
		}
		blockStart = target;
		block.clear();
		at = 0;
		return true;
	}

	size_t position() const { return blockStart + at; }

private:
	bool refill()
	{
		blockStart += block.size();
		block = bytes.read(blockStart, kBlock);
		at = 0;
		return !block.empty();
	}

	static constexpr size_t kBlock = 1 << 16;
	const ModelBytes& bytes;
	size_t blockStart;
	std::string block;
	size_t at = 0;
};

uint64_t littleEndian(const std::string& bytes, size_t offset, size_t size)
{
	uint64_t value = 0;
	for (size_t i = size; i-- > 0;)
		value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
	return value;
}

size_t times(size_t a, size_t b)
{
	size_t product = 0;
	return __builtin_mul_overflow(a, b, &product) ? SIZE_MAX : product;
}

// The chunks of binary glTF's second version, each its length and type
// before its bytes.
Check checkGlbChunks(const ModelBytes& bytes, size_t total)
{
	for (size_t offset = 12; offset + 8 <= total;) {
		const size_t chunk = size_t(littleEndian(bytes.read(offset, 4), 0, 4));
		if (chunk > total - offset - 8)
			return kClaimsTooMuch;
		offset += 8 + chunk;
	}
	return std::nullopt;
}

// Binary glTF: the header's length, then the first version's length of the
// scene's text after a header of 20 bytes, or the later one's chunks. A
// header cut short is the importer's to refuse.
Check checkGlb(const ModelBytes& bytes)
{
	const std::string header = bytes.read(0, 20);
	if (header.size() < 12)
		return std::nullopt;
	const size_t total = size_t(littleEndian(header, 8, 4));
	if (total > bytes.size())
		return kClaimsTooMuch;
	if (littleEndian(header, 4, 4) != 1)
		return checkGlbChunks(bytes, total);
	const bool textBeyond = header.size() == 20 && 20 + size_t(littleEndian(header, 12, 4)) > total;
	return textBeyond ? Check(kClaimsTooMuch) : std::nullopt;
}

enum class PlyFormat { ascii, littleEndian, bigEndian };

struct PlyProperty {
	size_t size;       // the scalar's, or a list item's, in the binary forms
	size_t countSize;  // a list's count's; 0: a scalar
};

struct PlyElement {
	size_t count;
	std::vector<PlyProperty> properties;
};

struct PlyHeader {
	PlyFormat format = PlyFormat::ascii;
	std::vector<PlyElement> elements;
};

std::optional<size_t> plyTypeSize(std::string_view name)
{
	static constexpr std::pair<std::string_view, size_t> kTypes[] = {{"char", 1}, {"int8", 1}, {"uchar", 1},
		{"uint8", 1}, {"short", 2}, {"int16", 2}, {"ushort", 2}, {"uint16", 2}, {"int", 4}, {"int32", 4},
		{"uint", 4}, {"uint32", 4}, {"float", 4}, {"float32", 4}, {"double", 8}, {"float64", 8}};
	for (const auto& [type, size] : kTypes)
		if (type == name)
			return size;
	return std::nullopt;
}

std::vector<std::string_view> words(std::string_view line)
{
	std::vector<std::string_view> result;
	for (size_t at = 0; at < line.size();) {
		const size_t start = line.find_first_not_of(" \t\r\n", at);
		if (start == std::string_view::npos)
			break;
		const size_t end = std::min(line.find_first_of(" \t\r\n", start), line.size());
		result.push_back(line.substr(start, end - start));
		at = end;
	}
	return result;
}

std::optional<size_t> number(std::string_view text)
{
	size_t value = 0;
	const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
	return error == std::errc() && end == text.data() + text.size() ? std::optional(value) : std::nullopt;
}

// One header line into the header; false for a line it does not know.
bool addPlyLine(const std::vector<std::string_view>& line, PlyHeader& header)
{
	if (line.empty() || line[0] == "comment" || line[0] == "obj_info" || line[0] == "ply")
		return true;
	if (line[0] == "format" && line.size() >= 2) {
		constexpr std::pair<std::string_view, PlyFormat> kFormats[] = {{"ascii", PlyFormat::ascii},
			{"binary_little_endian", PlyFormat::littleEndian}, {"binary_big_endian", PlyFormat::bigEndian}};
		for (const auto& [name, format] : kFormats)
			if (line[1] == name)
				return header.format = format, true;
		return false;
	}
	if (line[0] == "element" && line.size() == 3) {
		const auto count = number(line[2]);
		if (count)
			header.elements.push_back({*count, {}});
		return count.has_value();
	}
	if (line[0] != "property" || header.elements.empty())
		return false;
	auto& properties = header.elements.back().properties;
	const bool list = line.size() == 5 && line[1] == "list";
	const auto size = plyTypeSize(list ? line[3] : line.size() == 3 ? line[1] : std::string_view());
	const auto countSize = list ? plyTypeSize(line[2]) : std::optional<size_t>(0);
	if (size && countSize)
		properties.push_back({*size, *countSize});
	return size && countSize;
}

enum class HeaderEnd { complete, cut, unknown };

// The longest header line kept: longer ones are no line of a header.
constexpr size_t kLongestHeaderLine = 4096;

// The header up to its end_header line, after which in stands at the body.
// One without that line is cut, whatever it holds.
HeaderEnd readPlyHeader(Scanner& in, PlyHeader& header)
{
	std::string line;
	bool known = true;
	for (int c = in.next();; c = in.next()) {
		if (c != '\n' && c != -1) {
			if (line.size() <= kLongestHeaderLine)
				line += char(c);
			continue;
		}
		const auto lineWords = words(line);
		if (lineWords.size() == 1 && lineWords[0] == "end_header")
			return known ? HeaderEnd::complete : HeaderEnd::unknown;
		if (c == -1)
			return HeaderEnd::cut;
		known = known && line.size() <= kLongestHeaderLine && addPlyLine(lineWords, header);
		line.clear();
	}
}

// The fewest bytes the elements take: in text, each value a character and
// a space; in binary, each scalar its size and each list its count.
size_t leastPlyBody(const PlyHeader& header)
{
	size_t least = 0;
	for (const PlyElement& element : header.elements) {
		size_t each = 0;
		for (const PlyProperty& property : element.properties)
			each += header.format == PlyFormat::ascii ? 2 : property.countSize > 0 ? property.countSize : property.size;
		least = plus(least, times(element.count, each));
	}
	return header.format == PlyFormat::ascii && least > 0 ? least - 1 : least;
}

bool isSpace(int c)
{
	return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

enum class Word { none, number, other };

// Passes the spaces ahead; false when the text ends first.
bool passSpaces(Scanner& in)
{
	for (std::string_view stretch = in.ahead(); !stretch.empty(); stretch = in.ahead()) {
		size_t n = 0;
		while (n < stretch.size() && isSpace(static_cast<unsigned char>(stretch[n])))
			n++;
		in.pass(n);
		if (n < stretch.size())
			return true;
	}
	return false;
}

// Passes the next value in text: none at the end; a number, with its value,
// when it is a whole one.
Word passWord(Scanner& in, size_t& value)
{
	if (!passSpaces(in))
		return Word::none;
	bool digits = true;
	size_t number = 0;
	for (std::string_view stretch = in.ahead(); !stretch.empty(); stretch = in.ahead()) {
		size_t n = 0;
		for (; n < stretch.size() && !isSpace(static_cast<unsigned char>(stretch[n])); n++) {
			const auto digit = size_t(static_cast<unsigned char>(stretch[n])) - '0';
			digits = digits && digit <= 9 && number <= (SIZE_MAX - 9) / 10;
			number = number * 10 + digit;
		}
		in.pass(n);
		if (n < stretch.size())
			break;
	}
	value = digits ? number : 0;
	return digits ? Word::number : Word::other;
}

enum class BodyEnd { complete, cut, unknown };

// Passes the bytes ahead that are not spaces: the rest of a word.
void passRestOfWord(Scanner& in)
{
	for (std::string_view stretch = in.ahead(); !stretch.empty(); stretch = in.ahead()) {
		size_t n = 0;
		while (n < stretch.size() && !isSpace(static_cast<unsigned char>(stretch[n])))
			n++;
		in.pass(n);
		if (n < stretch.size())
			return;
	}
}

// Passes count words of text, from the space after a word or the body's
// start: only where each word starts is looked for. False when the text
// ends first.
bool passWords(Scanner& in, size_t count)
{
	size_t started = 0;
	bool inWord = false;
	for (std::string_view stretch = in.ahead(); started < count && !stretch.empty(); stretch = in.ahead()) {
		size_t n = 0;
		for (; n < stretch.size() && started < count; n++) {
			const bool word = !isSpace(static_cast<unsigned char>(stretch[n]));
			started += size_t(word && !inWord);
			inWord = word;
		}
		in.pass(n);
	}
	if (started < count)
		return false;
	passRestOfWord(in);
	return true;
}

bool scalarsOnly(const PlyElement& element)
{
	return std::all_of(element.properties.begin(), element.properties.end(),
		[](const PlyProperty& p) { return p.countSize == 0; });
}

// An element of scalars only is passed as its count of words at once.
BodyEnd walkAsciiPly(Scanner& in, const PlyHeader& header)
{
	for (const PlyElement& element : header.elements) {
		if (scalarsOnly(element)) {
			if (!passWords(in, times(element.count, element.properties.size())))
				return BodyEnd::cut;
			continue;
		}
		for (size_t i = 0; i < element.count; i++)
			for (const PlyProperty& property : element.properties) {
				size_t items = 1;
				if (property.countSize > 0) {
					const Word word = passWord(in, items);
					if (word == Word::none)
						return BodyEnd::cut;
					if (word != Word::number)
						return BodyEnd::unknown;
				}
				if (!passWords(in, items))
					return BodyEnd::cut;
			}
	}
	return BodyEnd::complete;
}

std::optional<uint64_t> binaryCount(Scanner& in, size_t size, PlyFormat format)
{
	std::string bytes;
	for (size_t i = 0; i < size; i++) {
		const int c = in.next();
		if (c == -1)
			return std::nullopt;
		bytes += char(c);
	}
	if (format == PlyFormat::bigEndian)
		std::reverse(bytes.begin(), bytes.end());
	return littleEndian(bytes, 0, size);
}

bool walkBinaryElement(Scanner& in, const PlyElement& element, PlyFormat format)
{
	for (const PlyProperty& property : element.properties) {
		if (property.countSize == 0) {
			if (!in.skip(property.size))
				return false;
			continue;
		}
		const auto items = binaryCount(in, property.countSize, format);
		if (!items || !in.skip(times(size_t(*items), property.size)))
			return false;
	}
	return true;
}

BodyEnd walkBinaryPly(Scanner& in, const PlyHeader& header)
{
	for (const PlyElement& element : header.elements) {
		if (scalarsOnly(element)) {
			size_t each = 0;
			for (const PlyProperty& property : element.properties)
				each += property.size;
			if (!in.skip(times(element.count, each)))
				return BodyEnd::cut;
			continue;
		}
		for (size_t i = 0; i < element.count; i++)
			if (!walkBinaryElement(in, element, header.format))
				return BodyEnd::cut;
	}
	return BodyEnd::complete;
}

// PLY: the header's counts against the bytes after it, then every element
// the header declares looked for.
Check checkPly(const ModelBytes& bytes)
{
	Scanner in(bytes, 0);
	PlyHeader header;
	const HeaderEnd headerEnd = readPlyHeader(in, header);
	if (headerEnd != HeaderEnd::complete)
		return headerEnd == HeaderEnd::cut ? Check(kEndsEarly) : std::nullopt;
	if (leastPlyBody(header) > bytes.size() - in.position())
		return kClaimsTooMuch;
	const BodyEnd bodyEnd = header.format == PlyFormat::ascii ? walkAsciiPly(in, header) : walkBinaryPly(in, header);
	return bodyEnd == BodyEnd::cut ? Check(kEndsEarly) : std::nullopt;
}

constexpr size_t kStlHeader = 84;
constexpr size_t kStlFacet = 50;

// The binary form's facet count, when the file is long enough to have one.
std::optional<size_t> stlFacets(const ModelBytes& bytes)
{
	if (bytes.size() < kStlHeader)
		return std::nullopt;
	return size_t(littleEndian(bytes.read(80, 4), 0, 4));
}

// As the importer tells them: text starts with "solid", has no byte beyond
// ASCII at its start, and is not exactly as long as a binary file of its
// count.
bool asciiStl(const ModelBytes& bytes)
{
	const auto facets = stlFacets(bytes);
	if (facets && plus(kStlHeader, times(*facets, kStlFacet)) == bytes.size())
		return false;
	const std::string start = bytes.read(0, 500);
	const size_t first = start.find_first_not_of(" \t\r\n");
	return first != std::string::npos && start.compare(first, 5, "solid") == 0
		&& std::none_of(start.begin(), start.end(), [](char c) { return static_cast<unsigned char>(c) > 127; });
}

// The last line that is not blank, from the file's last kilobytes.
std::string lastLine(const ModelBytes& bytes)
{
	constexpr size_t kTail = 4096;
	const size_t from = bytes.size() > kTail ? bytes.size() - kTail : 0;
	std::string tail = bytes.read(from, kTail);
	tail.erase(tail.find_last_not_of(" \t\r\n") + 1);
	const size_t lineStart = tail.find_last_of('\n');
	return tail.substr(lineStart == std::string::npos ? 0 : lineStart + 1);
}

// STL: text ends with endsolid; the binary form's facets fit the file.
Check checkStl(const ModelBytes& bytes)
{
	if (asciiStl(bytes)) {
		const auto line = words(lastLine(bytes));
		return !line.empty() && line[0] == "endsolid" ? std::nullopt : Check(kEndsEarly);
	}
	const auto facets = stlFacets(bytes);
	return facets && plus(kStlHeader, times(*facets, kStlFacet)) > bytes.size() ? Check(kClaimsTooMuch)
																				  : std::nullopt;
}

// OFF's mark: what its file holds besides positions, then OFF. One with a
// dimension of its own (nOFF) is not checked.
bool offMark(std::string_view word)
{
	for (const std::string_view feature : {"ST", "C", "N", "4"})
		if (word.starts_with(feature))
			word.remove_prefix(feature.size());
	return word == "OFF";
}

// OFF: its counts of vertices and faces against the bytes after them; a
// vertex takes a line of at least three values, a face at least its count.
Check checkOff(const ModelBytes& bytes)
{
	constexpr size_t kStart = 4096;
	const std::string start = bytes.read(0, kStart);
	const auto tokens = words(start);
	// A fourth word: the counts are whole, not cut where the start ends.
	if (tokens.size() < 4 || !offMark(tokens[0]))
		return std::nullopt;
	const auto vertices = number(tokens[1]), faces = number(tokens[2]);
	if (!vertices || !faces)
		return std::nullopt;
	const size_t after = size_t(tokens[2].data() + tokens[2].size() - start.data());
	const size_t least = plus(times(*vertices, 6), times(*faces, 2));
	return least > bytes.size() - after + 1 ? Check(kClaimsTooMuch) : std::nullopt;
}

bool startsWith(const ModelBytes& bytes, std::string_view mark)
{
	return bytes.read(0, mark.size()) == mark;
}

bool plyMark(const ModelBytes& bytes)
{
	const std::string start = bytes.read(0, 4);
	return start.size() == 4 && start.starts_with("ply") && std::isspace(static_cast<unsigned char>(start[3]));
}

std::string lowered(std::string text)
{
	std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
	return text;
}

} // namespace

std::optional<std::string> check_claims(const ModelBytes& bytes, const std::string& extension)
{
	if (startsWith(bytes, "glTF"))
		return checkGlb(bytes);
	if (plyMark(bytes))
		return checkPly(bytes);
	if (lowered(extension) == "stl")
		return checkStl(bytes);
	return checkOff(bytes);
}

} // namespace viewer
