#include "r_bands.h"

#include <algorithm>
#include <climits>

#include "d_raster.h"

namespace raster {

namespace {

// Several bands per thread, so that a thread that finishes early takes
// another band instead of waiting for the busiest one.
constexpr int32 kBandsPerThread = 4;

RowArrays rowArraysIn(std::vector<int32>& storage, int32 height)
{
	RowArrays rows;
	for (size_t a = 0; a < kRowArrayCount; a++)
		rows.arrays[a] = storage.data() + a * size_t(height);
	return rows;
}

} // namespace

// A triangle whose rows all lie outside the image is not listed.
void FrameList::add(velmor& engine, int32 object, velmor_triangle* triangle, int32 mode)
{
	const RenderMode* drawn = renderMode(mode);
	if (drawn == nullptr)
		return;
	PreparedTriangle& prepared = entries.emplace_back();
	drawn->prepare(engine, object, triangle, prepared);
	if (prepared.draw == nullptr || prepared.rows.end <= 0 || prepared.rows.first >= engine.height)
		entries.pop_back();
}

void FrameList::drawBand(velmor& engine, const Band& band, bool clearing) const
{
	if (clearing)
		clearRows(engine, band.range);
	for (const PreparedTriangle& entry : entries)
		if (entry.rows.first < band.range.end && entry.rows.end > band.range.first)
			entry.draw(engine, band, entry);
}

int32 oneThreadBandRows(const velmor& engine, int32 forcedRows)
{
	if (forcedRows > 0)
		return forcedRows;
	// The colour, depth and background of a row; the band is kept within
	// about half of a second-level cache. Measured at 1920 x 1080 on one
	// thread, bands of 256 KiB to 1 MiB drew 1.4 to 1.7 times as fast as one
	// pass; at 640 x 480 they neither paid nor cost.
	constexpr size_t kBandBytes = 512 * 1024;
	const size_t rowBytes = size_t(std::max(engine.width, 1)) * 3 * sizeof(int32);
	return int32(std::max<size_t>(1, std::min<size_t>(kBandBytes / rowBytes, size_t(INT32_MAX))));
}

int32 frameThreads(const velmor& engine, int32 threads, int32 pixelsPerThread)
{
	const int64 pixels = int64(std::max(engine.width, 0)) * int64(std::max(engine.height, 0));
	const int64 worth = pixels / (pixelsPerThread > 0 ? pixelsPerThread : kPixelsPerThread);
	return int32(std::clamp<int64>(worth, 1, std::max(threads, 1)));
}

RenderBands::RenderBands(velmor& engine, int32 threads) : engine(engine), rowStorage(size_t(threads)),
	threadRows(size_t(threads))
{
	// Every semaphore is in place before any worker looks for its own.
	for (int32 t = 1; t < threads; t++)
		starts.push_back(std::make_unique<std::binary_semaphore>(0));
	for (int32 t = 1; t < threads; t++)
		workers.emplace_back([this, t] { work(t); });
}

RenderBands::~RenderBands()
{
	stopping.store(true);
	for (auto& start : starts)
		start->release();
	for (std::thread& worker : workers)
		worker.join();
}

// Row arrays and bands for the engine's current height.
void RenderBands::fitToImage(int32 participants)
{
	const int32 height = std::max(engine.height, 0);
	for (size_t t = 0; t < rowStorage.size(); t++) {
		if (rowStorage[t].size() != kRowArrayCount * size_t(height)) {
			rowStorage[t].assign(kRowArrayCount * size_t(height), 0);
			threadRows[t] = rowArraysIn(rowStorage[t], height);
		}
	}
	bandHeight = std::max(1, height / (participants * kBandsPerThread));
	bandCount = (height + bandHeight - 1) / bandHeight;
}

void RenderBands::draw(const FrameList& list, bool clearing, int32 participants)
{
	fitToImage(participants);
	this->list = &list;
	this->clearing = clearing;
	nextBand.store(0, std::memory_order_relaxed);
	workersBusy.store(participants - 1, std::memory_order_relaxed);
	for (int32 t = 1; t < participants; t++)
		starts[size_t(t - 1)]->release();
	drawBands(0);
	frameDone.acquire();
}

void RenderBands::work(int32 thread)
{
	for (;;) {
		starts[size_t(thread - 1)]->acquire();
		if (stopping.load())
			return;
		drawBands(thread);
		// The last one out has seen every other worker's rows (the count's
		// changes form one chain) and hands them on with the release.
		if (workersBusy.fetch_sub(1, std::memory_order_acq_rel) == 1)
			frameDone.release();
	}
}

void RenderBands::drawBands(int32 thread)
{
	for (int32 b = nextBand.fetch_add(1, std::memory_order_relaxed); b < bandCount;
		 b = nextBand.fetch_add(1, std::memory_order_relaxed)) {
		const int32 first = b * bandHeight;
		list->drawBand(engine, {threadRows[size_t(thread)], {first, std::min(first + bandHeight, engine.height)}},
			clearing);
	}
}

} // namespace raster
