// Drawing a frame by bands of whole rows, on one thread or several.
//
// A frame drawn by bands goes in three steps, the threads woken once for
// all three. Each thread takes the same share of every step frame after
// frame, then helps with the others' shares as it becomes free: every node
// is projected; the triangles, cut
// into runs of the drawing order, are culled, set up and binned to the
// bands whose rows they reach; then every band draws its bins run after run,
// right after clearing its rows when the frame is a whole one. So each
// pixel receives the same writes in the same order as when the image is
// cleared and then drawn in one pass, and the band's rows are still in the
// cache when the triangles reach them. A band needs nothing of its thread
// but the list, since every row is drawn while the triangle's sides stand
// on it.
#pragma once

#include <atomic>
#include <memory>
#include <semaphore>
#include <span>
#include <thread>
#include <vector>

#include "d_modes.h"
#include "d_rows.h"
#include "r_piece.h"
#include "velmor.h"

namespace raster {

// A stretch of the drawing order: one object's items first ... last,
// drawn from last down to first (items are nodes or triangles, 1-based).
struct ObjectRun {
	int32 object;
	int32 first;
	int32 last;
};

// The object's items cut into runs of at most runItems, appended to runs in
// drawing order.
void appendRuns(std::vector<ObjectRun>& runs, int32 object, int32 items, int32 runItems);

// The frame's front-facing triangles in drawing order, as pieces.
class FrameList {
public:
	// The list starts with a piece for each run, in the bands of the layout.
	void start(const BandLayout& layout, int32 runs);
	ListPiece& piece(int32 run) { return pieces[size_t(run)]; }
	const BandLayout& layout() const { return bands; }
	// Clears the rows of band b when clearing is set, then draws the
	// triangles every piece binned to it, piece after piece.
	void drawBand(velmor& engine, int32 b, bool clearing) const;
	// Whether the later half of the pieces reaches higher bands (of smaller
	// numbers), on average, than the earlier half.
	bool laterHalfRisesHigher() const;

private:
	BandLayout bands;
	int32 used = 0;  // the pieces of this frame; those beyond keep their room
	std::vector<ListPiece> pieces;
};

// The rows of a band that keep its colours, depths and background within
// the processor's cache: fewer for a wider image, at least one.
int32 cachedBandRows(const velmor& engine);

// The triangles of the engine's objects.
int64 frameTriangles(const velmor& engine);

// The most pixels per triangle at which a frame drawn on one thread is
// drawn in one pass: with so many triangles against the pixels, setting
// each up into a record for the bands and reading it back costs more than
// the cache the bands keep saves. Measured on one thread with a sphere of
// 100,000 triangles: 8% faster in one pass at 512 x 512, as fast at
// 1024 x 1024, 2% slower at 1400 x 1400; 10% faster with 1,000,000 at
// 512 x 512.
constexpr int64 kMostPixelsPerTriangleInOnePass = 4;

// Whether a frame drawn on one thread is drawn in one pass rather than by
// bands: its image has at most kMostPixelsPerTriangleInOnePass pixels for
// each triangle of the objects, and at least one row.
bool drawsInOnePass(const velmor& engine);

// The rows of a band drawn on one thread: those of a ForcedBandRows while
// one lives, else the whole image's when drawsInOnePass, else
// cachedBandRows.
int32 oneThreadBandRows(const velmor& engine);

// The bands of a frame drawn by participants threads: of
// oneThreadBandRows on one, else several bands per thread, so that a thread
// that finishes early takes another band instead of waiting for the
// busiest one, and none of more than cachedBandRows.
BandLayout frameBands(const velmor& engine, int32 participants);

// For tests: while one lives, every frame drawn on one thread is drawn by
// bands of rows rows (rows >= 1), whatever the image's width; the one made
// before it counts again when it ends. It holds for every engine of the
// process.
class ForcedBandRows {
public:
	explicit ForcedBandRows(int32 rows);
	~ForcedBandRows();
	ForcedBandRows(const ForcedBandRows&) = delete;
	ForcedBandRows& operator=(const ForcedBandRows&) = delete;

private:
	int32 previous;
};

// The triangles that are worth waking one more thread: setting up and
// drawing so many costs about as much as waking it.
constexpr int32 kTrianglesPerThread = 16384;

// The threads worth waking for a frame of the engine's size and scene, of
// threads at hand: one per pixelsPerThread pixels (below 1 counts as 1) or
// one per kTrianglesPerThread triangles of the objects, whichever is more;
// at least one.
int32 frameThreads(const velmor& engine, int32 threads, int32 pixelsPerThread);

// The CPUs that threads made by the calling thread may run on: those of its
// affinity mask where the system has one, else the machine's; at least one.
int32 usableCpus();

// A call for each item of a step, as shared out among threads: a function
// and what it works on.
struct ItemJob {
	void (*call)(const void* context, int32 item);
	const void* context;

	template <class F>
	static ItemJob of(const F& f)
	{
		return {[](const void* context, int32 item) { (*static_cast<const F*>(context))(item); }, &f};
	}
};

// One step of a frame: the job called for each item 0 <= item < items.
struct FrameStep {
	ItemJob job;
	int32 items;
};

class RenderBands {
public:
	RenderBands(velmor& engine, int32 threads, int32 pixelsPerThread);
	~RenderBands();
	RenderBands(const RenderBands&) = delete;
	RenderBands& operator=(const RenderBands&) = delete;

	int32 threads() const { return int32(workers.size()) + 1; }
	void setPixelsPerThread(int32 pixels) { pixelsPerThread = pixels; }
	// The threads worth waking for a frame of the engine's current size.
	int32 participants() const { return frameThreads(engine, threads(), pixelsPerThread); }

	// Calls each step's job once for every item of the step, on the calling
	// thread and participants - 1 of the workers, 2 <= participants <=
	// threads(), and returns when all items are done. The steps follow one
	// another: no item of a step starts before every item of the steps
	// before it is done, and what those items wrote is seen by it. The
	// workers are woken once for all the steps.
	void run(std::span<const FrameStep> steps, int32 participants);

private:
	velmor& engine;
	int32 pixelsPerThread;
	std::vector<std::thread> workers;
	// Worker t - 1 waits on starts[t - 1] for a run or the end.
	std::vector<std::unique_ptr<std::binary_semaphore>> starts;
	// A participant's share of a step's items, next ... end - 1: taken by
	// the participant first, then by the others once their own are done.
	// The same participant takes the same share frame after frame, so that
	// what its items write and read stays in its processor's cache. On a
	// cache line of its own.
	struct alignas(64) Share {
		std::atomic<int32> next{0};
		int32 end = 0;
	};

	// run writes the steps, their shares and the participants before it
	// releases the workers' starts; a worker reads them after acquiring its
	// own. shares[s * participating + p] is participant p's share of step s;
	// the calling thread is participant 0, worker t participant t.
	std::span<const FrameStep> steps;
	std::unique_ptr<Share[]> shares;
	size_t shareRoom = 0;
	int32 participating = 0;

	// The items of all steps are counted in order, the steps' one after
	// another: written by every participant as it finishes items.
	alignas(64) std::atomic<int32> doneItems{0};
	alignas(64) std::atomic<int32> workersBusy{0};  // the workers working on the run
	std::binary_semaphore runDone{0};               // released by the last worker to finish
	std::atomic<bool> stopping{false};

	void shareOut(int32 participants);
	void work(int32 thread);
	void doItems(int32 participant);
	// Returns when the first items are all done.
	void awaitDone(int32 first);
};

// The steps on participants threads of the bands when there are several,
// else in order on the calling thread.
void runSteps(RenderBands* bands, int32 participants, std::span<const FrameStep> steps);

} // namespace raster
