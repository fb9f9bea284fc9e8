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

RenderBands::RenderBands(velmor& engine, int32 threads) : engine(engine), rowStorage(size_t(threads)),
	threadRows(size_t(threads))
{
	fitToImage();
	for (int32 t = 1; t < threads; t++)
		workers.emplace_back([this, t] { work(t); });
}

RenderBands::~RenderBands()
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		stopping = true;
	}
	frameStarted.notify_all();
	for (std::thread& worker : workers)
		worker.join();
}

// Row arrays and bands for the engine's current height.
void RenderBands::fitToImage()
{
	const int32 height = std::max(engine.height, 0);
	for (size_t t = 0; t < rowStorage.size(); t++) {
		if (rowStorage[t].size() != kRowArrayCount * size_t(height)) {
			rowStorage[t].assign(kRowArrayCount * size_t(height), 0);
			threadRows[t] = rowArraysIn(rowStorage[t], height);
		}
	}
	bandHeight = std::max(1, height / (threads() * kBandsPerThread));
	bandCount = (height + bandHeight - 1) / bandHeight;
}

void RenderBands::draw(const FrameList& list, bool clearing)
{
	fitToImage();
	{
		std::lock_guard<std::mutex> lock(mutex);
		this->list = &list;
		this->clearing = clearing;
		nextBand.store(0, std::memory_order_relaxed);
		workersBusy = int32(workers.size());
		frame++;
	}
	frameStarted.notify_all();
	drawBands(0);
	std::unique_lock<std::mutex> lock(mutex);
	frameDone.wait(lock, [this] { return workersBusy == 0; });
}

void RenderBands::work(int32 thread)
{
	uint64 framesSeen = 0;
	for (;;) {
		{
			std::unique_lock<std::mutex> lock(mutex);
			frameStarted.wait(lock, [&] { return stopping || frame != framesSeen; });
			if (stopping)
				return;
			framesSeen = frame;
		}
		drawBands(thread);
		std::lock_guard<std::mutex> lock(mutex);
		if (--workersBusy == 0)
			frameDone.notify_one();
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
