// Drawing a frame by bands of whole rows, on one thread or several.
//
// The frame's triangles are listed once, in drawing order, with the mode
// each is drawn in. Every band then draws the whole list on its own rows,
// right after clearing them when the frame is a whole one, so each pixel
// receives the same writes in the same order as when the image is cleared
// and then drawn in one pass; and the band's rows are still in the cache
// when the triangles reach them. On several threads each thread draws
// through row arrays of its own, and the bands are handed out to the
// threads as they become free.
#pragma once

#include <atomic>
#include <memory>
#include <semaphore>
#include <thread>
#include <vector>

#include "d_modes.h"
#include "d_rows.h"
#include "velmor.h"

namespace raster {

// The frame's front-facing triangles in drawing order.
class FrameList {
public:
	// The list starts empty; triangles are added in drawing order.
	void start() { entries.clear(); }
	void add(velmor& engine, int32 object, velmor_triangle* triangle, int32 mode);
	// Clears the band's rows when clearing is set, then draws every listed
	// triangle that reaches them, in list order.
	void drawBand(velmor& engine, const Band& band, bool clearing) const;

private:
	// Each triangle as its mode set it up when it was listed.
	std::vector<PreparedTriangle> entries;
};

// The rows of a band drawn on one thread: as many as keep the band's
// colours, depths and background within the processor's cache, or
// forcedRows when that is positive.
int32 oneThreadBandRows(const velmor& engine, int32 forcedRows);

// The threads worth waking for a frame of the engine's size, of threads
// at hand: one per pixelsPerThread pixels (kPixelsPerThread when 0), at
// least one. Waking a thread costs about as much as drawing a small image.
constexpr int32 kPixelsPerThread = 320 * 240;
int32 frameThreads(const velmor& engine, int32 threads, int32 pixelsPerThread);

class RenderBands {
public:
	RenderBands(velmor& engine, int32 threads);
	~RenderBands();
	RenderBands(const RenderBands&) = delete;
	RenderBands& operator=(const RenderBands&) = delete;

	int32 threads() const { return int32(workers.size()) + 1; }

	// Draws the list on every band with the calling thread and
	// participants - 1 of the workers, 2 <= participants <= threads(), and
	// returns when all bands are done.
	void draw(const FrameList& list, bool clearing, int32 participants);

private:
	velmor& engine;
	const FrameList* list = nullptr;
	std::vector<std::thread> workers;
	// Worker t - 1 waits on starts[t - 1] for a frame or the end.
	std::vector<std::unique_ptr<std::binary_semaphore>> starts;
	// Each thread's row arrays, one image height each.
	std::vector<std::vector<int32>> rowStorage;
	std::vector<RowArrays> threadRows;
	int32 bandHeight = 1;
	int32 bandCount = 0;
	bool clearing = false;
	// draw writes list, the row storage, the band sizes and clearing before
	// it releases the workers' starts; a worker reads them after acquiring
	// its own.

	std::binary_semaphore frameDone{0};     // released by the last worker to finish
	std::atomic<int32> workersBusy{0};      // the workers drawing the frame
	std::atomic<bool> stopping{false};
	std::atomic<int32> nextBand{0};

	void fitToImage(int32 participants);
	void work(int32 thread);
	void drawBands(int32 thread);
};

} // namespace raster
