// Drawing a frame on several threads, by bands of whole rows.
//
// The frame's triangles are listed once, in drawing order, with the mode
// each is drawn in. Every band then draws the whole list on its own rows,
// through row arrays of the thread that draws it, so each pixel receives
// the same writes in the same order as on one thread. The bands are handed
// out to the threads as they become free.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "d_modes.h"
#include "d_rows.h"
#include "velmor.h"

namespace raster {

class RenderBands {
public:
	RenderBands(velmor& engine, int32 threads);
	~RenderBands();
	RenderBands(const RenderBands&) = delete;
	RenderBands& operator=(const RenderBands&) = delete;

	int32 threads() const { return int32(workers.size()) + 1; }

	// The frame's list starts empty; triangles are added in drawing order.
	void startList();
	void add(int32 object, velmor_triangle* triangle, int32 mode);
	// Draws the list on every band, clearing each band's rows first when
	// clearing is set, and returns when all bands are done.
	void draw(bool clearing);

private:
	struct Entry {
		velmor_triangle* triangle;
		int32 object;
		const RenderMode* mode;
		RowRange rows;  // a range holding every row the triangle draws on
	};

	velmor& engine;
	std::vector<Entry> list;
	std::vector<std::thread> workers;
	// Each thread's row arrays, one image height each.
	std::vector<std::vector<int32>> rowStorage;
	std::vector<RowArrays> threadRows;
	int32 bandHeight = 1;
	int32 bandCount = 0;
	bool clearing = false;

	std::mutex mutex;
	std::condition_variable frameStarted;
	std::condition_variable frameDone;
	uint64 frame = 0;          // frames started, under mutex
	int32 workersBusy = 0;     // under mutex
	bool stopping = false;     // under mutex
	std::atomic<int32> nextBand{0};

	void fitToImage();
	void work(int32 thread);
	void drawBands(int32 thread);
	void drawBand(const Band& band);
};

} // namespace raster
