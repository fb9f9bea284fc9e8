// One piece of a frame's triangle list (r_bands.h): the triangles of one
// run of the drawing order as their modes set them up, and for each band of
// rows the ones that reach it.
//
// Each triangle is kept as its mode's own set-up record at the record's own
// size, behind the routine that draws it, so that setting up writes and a
// band reads no more memory than the mode needs.
#pragma once

#include <concepts>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "d_rows.h"
#include "velmor.h"

namespace raster {

// Bands of equal height over the image's rows, the last perhaps shorter.
struct BandLayout {
	int32 height = 0;    // the image's rows
	int32 bandRows = 1;  // rows of every band but perhaps the last
	int32 count = 0;     // the bands

	static BandLayout of(int32 height, int32 bandRows);
	Band band(int32 b) const;
};

// A set-up record: made in the piece's own bytes, never destroyed, and
// knowing the rows it draws on.
template <class Record>
concept KeptRecord = std::is_trivially_copyable_v<Record> && std::is_trivially_destructible_v<Record>
	&& alignof(Record) <= 8 && requires(const Record& record) {
		{ record.rows() } -> std::same_as<RowRange>;
	};

// The routine that draws a record on the rows of a band.
template <class Record>
using DrawRecord = void (*)(velmor& engine, const Band& band, const Record& record);

// Pieces are written by different threads at once; each keeps to its own
// cache lines.
class alignas(64) ListPiece {
public:
	// The piece starts empty, for bands of the layout; the room of the last
	// frame is kept.
	void start(const BandLayout& layout);

	// Keeps the record that make() returns, to be drawn by Draw on every band
	// its rows reach; one whose rows all lie outside the image is not kept.
	// The record is made where it is kept, not copied there.
	template <auto Draw, class Make, KeptRecord Record = std::invoke_result_t<const Make&>>
		requires std::is_convertible_v<decltype(Draw), DrawRecord<Record>>
	void keep(const Make& make)
	{
		Slot* at = room(1 + slotsOf<Record>);
		const RowRange rows = (new (static_cast<void*>(at + 1)) Record(make()))->rows();
		if (rows.end <= 0 || rows.first >= layout.height)
			return;
		new (static_cast<void*>(at)) EntryDraw(drawEntry<Draw, Record>);
		const uint32 entry = used;
		used += 1 + slotsOf<Record>;
		bin(entry, rows);
	}

	// Draws the kept records that reach band b, in the order kept.
	void drawBand(velmor& engine, const Band& band, int32 b) const;

	// The records' reach: a record counts once for every band it reaches.
	struct Reach {
		int64 bands = 0;       // the bands reached
		int64 bandSum = 0;     // the sum of their numbers
	};
	Reach reach() const;

private:
	// Eight bytes of an entry. An entry is the routine that draws it in one
	// slot, then its record in as many as the record fills.
	struct alignas(8) Slot {
		unsigned char bytes[8];
	};
	using EntryDraw = void (*)(velmor& engine, const Band& band, const Slot* record);

	template <class Record>
	static constexpr uint32 slotsOf = uint32((sizeof(Record) + sizeof(Slot) - 1) / sizeof(Slot));

	template <auto Draw, class Record>
	static void drawEntry(velmor& engine, const Band& band, const Slot* record)
	{
		Draw(engine, band, *std::launder(reinterpret_cast<const Record*>(record)));
	}

	// The first of count slots past the used ones, with room made for them;
	// they are left for the entry to fill, not zeroed.
	Slot* room(uint32 count)
	{
		if (capacity - used < count)
			grow(count);
		return slots.get() + used;
	}
	void grow(uint32 count);

	// Adds the entry to the bins of the bands that rows reaches.
	void bin(uint32 entry, RowRange rows);

	BandLayout layout;
	std::unique_ptr<Slot[]> slots;
	uint32 used = 0;      // the slots of the entries kept
	uint32 capacity = 0;  // the slots of slots
	std::vector<std::vector<uint32>> bins;  // bins[b]: the first slot of each entry that reaches band b
};

} // namespace raster
