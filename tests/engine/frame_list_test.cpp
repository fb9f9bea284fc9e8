// The parts a frame drawn by bands is made of: a piece of the triangle list,
// which keeps records of several sizes and bins them to the bands their
// rows reach, and the render threads' run of steps, each of which sees all
// that the steps before it wrote.
#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "r_bands.h"
#include "r_piece.h"

namespace {

using raster::RowRange;

// What the records drawn so far left: the band's first row and the
// record's id, in the order drawn.
std::vector<std::pair<int32, int32>> drawn;

// A record of one slot and one of many, with the rows it is kept for and
// the bytes it carries, which must come back as they went in.
struct SmallRecord {
	int32 id;
	RowRange range;

	RowRange rows() const { return range; }
};

struct LargeRecord {
	int32 id;
	RowRange range;
	std::array<int32, 40> payload;

	RowRange rows() const { return range; }
};

void drawSmall(velmor&, const raster::Band& band, const SmallRecord& record)
{
	drawn.emplace_back(band.range.first, record.id);
}

void drawLarge(velmor&, const raster::Band& band, const LargeRecord& record)
{
	for (size_t i = 0; i < record.payload.size(); i++)
		if (record.payload[i] != record.id * 1000 + int32(i)) {
			drawn.emplace_back(band.range.first, -record.id);
			return;
		}
	drawn.emplace_back(band.range.first, record.id);
}

void keepRecord(raster::ListPiece& piece, int32 id, RowRange rows, bool large)
{
	if (!large) {
		piece.keep<drawSmall>([&] { return SmallRecord{id, rows}; });
		return;
	}
	piece.keep<drawLarge>([&] {
		LargeRecord record{id, rows, {}};
		for (size_t i = 0; i < record.payload.size(); i++)
			record.payload[i] = id * 1000 + int32(i);
		return record;
	});
}

// Every band's records in the order kept: (band's first row, id).
std::vector<std::pair<int32, int32>> drawAllBands(const raster::ListPiece& piece, const raster::BandLayout& layout)
{
	velmor engine(4, layout.height);
	drawn.clear();
	for (int32 b = 0; b < layout.count; b++)
		piece.drawBand(engine, layout.band(b), b);
	return drawn;
}

// An image of 10 rows in bands of 4: rows 0-3, 4-7 and 8-9.
TEST(ListPiece, KeepsRecordsOfEverySizeForTheBandsTheyReach)
{
	const raster::BandLayout layout = raster::BandLayout::of(10, 4);
	ASSERT_EQ(layout.count, 3);
	struct Case {
		const char* name;
		RowRange rows;
		std::vector<int32> bands;  // the first rows of the bands that draw it
	};
	const Case cases[] = {
		{"within one band", {1, 3}, {0}},
		{"on a band's last row", {3, 4}, {0}},
		{"across two bands", {3, 5}, {0, 4}},
		{"over every band", {0, 10}, {0, 4, 8}},
		{"from above the image", {-50, 2}, {0}},
		{"to below the image", {9, 400}, {8}},
		{"wholly above", {-5, 0}, {}},
		{"wholly below", {10, 12}, {}},
	};
	for (const bool large : {false, true}) {
		raster::ListPiece piece;
		piece.start(layout);
		int32 id = 1;
		for (const Case& c : cases)
			keepRecord(piece, id++, c.rows, large);
		std::vector<std::pair<int32, int32>> expected;
		for (const int32 band : {0, 4, 8}) {
			id = 1;
			for (const Case& c : cases) {
				for (const int32 first : c.bands)
					if (first == band)
						expected.emplace_back(band, id);
				id++;
			}
		}
		EXPECT_EQ(drawAllBands(piece, layout), expected) << (large ? "large records" : "small records");
	}
}

// Records of both sizes, mixed and many, so that the piece grows while
// keeping them; a new start drops them and keeps the room.
TEST(ListPiece, MixedSizesInOrderAcrossGrowthAndStarts)
{
	const raster::BandLayout layout = raster::BandLayout::of(6, 3);
	raster::ListPiece piece;
	for (const int32 records : {5000, 3}) {
		piece.start(layout);
		std::vector<std::pair<int32, int32>> expected[2];
		for (int32 id = 1; id <= records; id++) {
			const int32 band = id % 2;
			keepRecord(piece, id, {band * 3, band * 3 + 3}, id % 3 == 0);
			expected[band].emplace_back(band * 3, id);
		}
		std::vector<std::pair<int32, int32>> all = expected[0];
		all.insert(all.end(), expected[1].begin(), expected[1].end());
		EXPECT_EQ(drawAllBands(piece, layout), all) << records << " records";
	}
}

// Pieces whose records reach given rows of an image of 9 rows in bands of
// 3: whether the later half of the pieces reaches higher bands on average
// than the earlier half. A record counts once for every band it reaches; an
// odd middle piece belongs to the later half.
TEST(FrameList, LaterHalfRisesHigher)
{
	const raster::BandLayout layout = raster::BandLayout::of(9, 3);
	struct Case {
		const char* name;
		std::vector<std::vector<RowRange>> pieces;  // each piece's records' rows
		bool rises;
	};
	const Case cases[] = {
		{"no pieces", {}, false},
		{"no records", {{}, {}}, false},
		{"later half lower", {{{0, 1}}, {{7, 8}}}, false},
		{"later half higher", {{{7, 8}}, {{0, 1}}}, true},
		{"both halves alike", {{{4, 5}}, {{4, 5}}}, false},
		{"the average, not the count, decides", {{{6, 7}}, {{3, 4}, {3, 4}, {6, 7}}}, true},
		{"a tall record counts in every band it reaches", {{{7, 8}}, {{0, 9}}}, true},
		{"a tall record's lower bands count too", {{{0, 1}}, {{0, 9}}}, false},
		{"the middle piece belongs to the later half", {{{6, 7}}, {{0, 1}}, {{6, 7}}}, true},
		{"only the earlier half has records", {{{0, 1}}, {}}, false},
	};
	for (const Case& c : cases) {
		raster::FrameList list;
		list.start(layout, int32(c.pieces.size()));
		int32 id = 1;
		for (size_t r = 0; r < c.pieces.size(); r++)
			for (const RowRange rows : c.pieces[r])
				keepRecord(list.piece(int32(r)), id++, rows, false);
		EXPECT_EQ(list.laterHalfRisesHigher(), c.rises) << c.name;
	}
}

// Steps of items, some with none: each item of a step reads what every
// item of the steps before it wrote, with plain memory, so that a missing
// wait shows as a wrong sum here and as a race under ThreadSanitizer.
TEST(RenderBandsRun, EachStepSeesAllTheStepsBeforeIt)
{
	constexpr int32 kItems = 64;
	velmor engine(16, 12);
	for (const int32 threads : {2, 3, 8}) {
		raster::RenderBands bands(engine, threads, 1);
		for (int32 participants = 2; participants <= threads; participants++)
			for (int32 round = 0; round < 20; round++) {
				std::vector<int32> first(kItems, 0), second(kItems, 0), calls(kItems * 2, 0);
				const auto fill = [&](int32 item) {
					first[size_t(item)] = item + 1;
					calls[size_t(item)]++;
				};
				const auto sum = [&](int32 item) {
					int32 total = 0;
					for (const int32 value : first)
						total += value;
					second[size_t(item)] = total + item;
					calls[size_t(kItems + item)]++;
				};
				const auto never = [&](int32) { ADD_FAILURE() << "an item of a step of none"; };
				const int32 expectedSum = kItems * (kItems + 1) / 2;
				int32 checked = 0;
				const auto check = [&](int32) {
					for (int32 item = 0; item < kItems; item++)
						checked += second[size_t(item)] == expectedSum + item ? 1 : 0;
				};
				using raster::ItemJob;
				const raster::FrameStep steps[] = {{ItemJob::of(never), 0}, {ItemJob::of(fill), kItems},
					{ItemJob::of(never), 0}, {ItemJob::of(sum), kItems}, {ItemJob::of(check), 1}};
				bands.run(steps, participants);
				EXPECT_EQ(checked, kItems) << threads << " threads, " << participants << " participants";
				EXPECT_EQ(calls, std::vector<int32>(kItems * 2, 1)) << "every item once";
			}
	}
}

} // namespace
