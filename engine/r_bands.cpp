#include "r_bands.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#ifdef __linux__
#include <sched.h>
#endif

#include "d_raster.h"

namespace raster {

namespace {

// Several bands per thread, so that a thread that finishes early takes
// another band instead of waiting for the busiest one.
constexpr int32 kBandsPerThread = 4;

// The rows of ForcedBandRows, 0 while none lives; frames on any thread read it.
std::atomic<int32> forcedBandRows{0};

// The CPUs of the calling thread's affinity mask, or 0 where the system has
// no such mask (the browser build) or does not give it. The mask is asked
// for in sizes that double until the system's fits.
int32 affinityCpus()
{
#ifdef __linux__
	for (int cpus = CPU_SETSIZE; cpus <= (1 << 22); cpus *= 2) {
		const std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> mask(CPU_ALLOC(cpus), [](cpu_set_t* m) { CPU_FREE(m); });
		if (mask == nullptr)
			return 0;
		const size_t bytes = CPU_ALLOC_SIZE(cpus);
		if (sched_getaffinity(0, bytes, mask.get()) == 0)
			return CPU_COUNT_S(bytes, mask.get());
		if (errno != EINVAL)
			return 0;
	}
#endif
	return 0;
}

} // namespace

BandLayout BandLayout::of(int32 height, int32 bandRows)
{
	const int32 rows = std::max(bandRows, 1);
	return {height, rows, int32((int64(height) + rows - 1) / rows)};
}

Band BandLayout::band(int32 b) const
{
	const int32 first = b * bandRows;
	return {{first, first + std::min(bandRows, height - first)}};
}

void appendRuns(std::vector<ObjectRun>& runs, int32 object, int32 items, int32 runItems)
{
	for (int32 last = items; last >= 1; last -= runItems)
		runs.push_back({object, std::max(1, last - runItems + 1), last});
}

void ListPiece::start(const BandLayout& layout)
{
	this->layout = layout;
	used = 0;
	bins.resize(size_t(layout.count));
	for (std::vector<uint32>& bin : bins)
		bin.clear();
}

void ListPiece::grow(uint32 count)
{
	// A piece holds a run of a few thousand triangles, each of a few dozen
	// slots, so the count stays far below the limit of its type.
	const uint32 larger = std::max({capacity * 2, used + count, uint32(1024)});
	std::unique_ptr<Slot[]> moved(new Slot[larger]);
	std::copy(slots.get(), slots.get() + used, moved.get());
	slots = std::move(moved);
	capacity = larger;
}

void ListPiece::bin(uint32 entry, RowRange rows)
{
	// One division: most triangles reach a single band, whose end is found
	// by a product.
	const int64 end = std::min(rows.end, layout.height);
	int32 b = std::max(rows.first, 0) / layout.bandRows;
	for (int64 bandEnd = int64(b + 1) * layout.bandRows;; bandEnd += layout.bandRows) {
		bins[size_t(b)].push_back(entry);
		if (end <= bandEnd)
			return;
		b++;
	}
}

void ListPiece::drawBand(velmor& engine, const Band& band, int32 b) const
{
	for (const uint32 entry : bins[size_t(b)]) {
		const Slot* at = slots.get() + entry;
		(*std::launder(reinterpret_cast<const EntryDraw*>(at)))(engine, band, at + 1);
	}
}

ListPiece::Reach ListPiece::reach() const
{
	Reach reach;
	for (size_t b = 0; b < bins.size(); b++) {
		reach.bands += int64(bins[b].size());
		reach.bandSum += int64(b) * int64(bins[b].size());
	}
	return reach;
}

bool FrameList::laterHalfRisesHigher() const
{
	ListPiece::Reach halves[2];
	for (int32 r = 0; r < used; r++) {
		const ListPiece::Reach reach = pieces[size_t(r)].reach();
		ListPiece::Reach& half = halves[r < used / 2 ? 0 : 1];
		half.bands += reach.bands;
		half.bandSum += reach.bandSum;
	}
	// The averages compared without a division: bandSum / bands of each.
	return halves[1].bandSum * halves[0].bands < halves[0].bandSum * halves[1].bands;
}

void FrameList::start(const BandLayout& layout, int32 runs)
{
	bands = layout;
	used = runs;
	if (pieces.size() < size_t(runs))
		pieces.resize(size_t(runs));
	for (int32 r = 0; r < runs; r++)
		pieces[size_t(r)].start(layout);
}

void FrameList::drawBand(velmor& engine, int32 b, bool clearing) const
{
	const Band band = bands.band(b);
	if (clearing)
		clearRows(engine, band.range);
	for (int32 r = 0; r < used; r++)
		pieces[size_t(r)].drawBand(engine, band, b);
}

BandLayout frameBands(const velmor& engine, int32 participants)
{
	const int32 height = std::max(engine.height, 0);
	if (participants <= 1)
		return BandLayout::of(height, oneThreadBandRows(engine));
	// Bands that fit the cache draw faster on several threads too: at
	// 3840 x 2160 on five, a frame that draws nothing took 10% less time
	// and one that draws the demo 15% less than with bands of 108 rows.
	return BandLayout::of(height, std::min(height / (participants * kBandsPerThread), cachedBandRows(engine)));
}

int32 cachedBandRows(const velmor& engine)
{
	// The colour, depth and background of a row; the band is kept within
	// about half of a second-level cache. Measured at 1920 x 1080 on one
	// thread, bands of 256 KiB to 1 MiB drew 1.4 to 1.7 times as fast as one
	// pass; at 640 x 480 they neither paid nor cost.
	constexpr size_t kBandBytes = 512 * 1024;
	const size_t rowBytes = size_t(std::max(engine.width, 1)) * 3 * sizeof(int32);
	return int32(std::max<size_t>(1, std::min<size_t>(kBandBytes / rowBytes, size_t(INT32_MAX))));
}

int64 frameTriangles(const velmor& engine)
{
	int64 triangles = 0;
	for (int32 i = 1; i <= engine.objectCount; i++)
		triangles += engine.objects[i]->triangleCount;
	return triangles;
}

bool drawsInOnePass(const velmor& engine)
{
	const int64 pixels = int64(std::max(engine.width, 0)) * int64(std::max(engine.height, 0));
	return engine.height > 0 && pixels <= frameTriangles(engine) * kMostPixelsPerTriangleInOnePass;
}

int32 oneThreadBandRows(const velmor& engine)
{
	const int32 forced = forcedBandRows.load(std::memory_order_relaxed);
	if (forced > 0)
		return forced;
	return drawsInOnePass(engine) ? engine.height : cachedBandRows(engine);
}

ForcedBandRows::ForcedBandRows(int32 rows) : previous(forcedBandRows.exchange(std::max(rows, 1))) {}

ForcedBandRows::~ForcedBandRows()
{
	forcedBandRows.store(previous);
}

int32 frameThreads(const velmor& engine, int32 threads, int32 pixelsPerThread)
{
	const int64 pixels = int64(std::max(engine.width, 0)) * int64(std::max(engine.height, 0));
	const int64 worth = std::max(pixels / std::max(pixelsPerThread, 1), frameTriangles(engine) / kTrianglesPerThread);
	return int32(std::clamp<int64>(worth, 1, std::max(threads, 1)));
}

int32 usableCpus()
{
	const int32 cpus = affinityCpus();
	return cpus > 0 ? cpus : int32(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, INT32_MAX));
}

RenderBands::RenderBands(velmor& engine, int32 threads, int32 pixelsPerThread)
	: engine(engine), pixelsPerThread(pixelsPerThread)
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

void RenderBands::run(std::span<const FrameStep> steps, int32 participants)
{
	this->steps = steps;
	shareOut(participants);
	doneItems.store(0, std::memory_order_relaxed);
	workersBusy.store(participants - 1, std::memory_order_relaxed);
	for (int32 t = 1; t < participants; t++)
		starts[size_t(t - 1)]->release();
	doItems(0);
	runDone.acquire();
}

// Each step's items cut into one run of neighbours per participant.
void RenderBands::shareOut(int32 participants)
{
	participating = participants;
	const size_t count = steps.size() * size_t(participants);
	if (shareRoom < count) {
		shares = std::make_unique<Share[]>(count);
		shareRoom = count;
	}
	for (size_t s = 0; s < steps.size(); s++)
		for (int32 p = 0; p < participants; p++) {
			Share& share = shares[s * size_t(participants) + size_t(p)];
			const int64 items = steps[s].items;
			share.next.store(int32(items * p / participants), std::memory_order_relaxed);
			share.end = int32(items * (p + 1) / participants);
		}
}

void RenderBands::work(int32 thread)
{
	for (;;) {
		starts[size_t(thread - 1)]->acquire();
		if (stopping.load())
			return;
		doItems(thread);
		// The last one out has seen every other worker's writes (the
		// count's changes form one chain) and hands them on with the release.
		if (workersBusy.fetch_sub(1, std::memory_order_acq_rel) == 1)
			runDone.release();
	}
}

void RenderBands::doItems(int32 participant)
{
	int32 stepFirst = 0;  // the count of the items of the steps before
	for (size_t s = 0; s < steps.size(); stepFirst += steps[s++].items)
		for (int32 k = 0; k < participating; k++) {
			Share& share = shares[s * size_t(participating) + size_t((participant + k) % participating)];
			for (int32 item = share.next.fetch_add(1, std::memory_order_relaxed); item < share.end;
				 item = share.next.fetch_add(1, std::memory_order_relaxed)) {
				awaitDone(stepFirst);
				steps[s].job.call(steps[s].job.context, item);
				// Every item's count is a release, so that one who sees the
				// count has seen what the items counted wrote. Only a step's
				// end is waited for, so only the item that ends the step
				// wakes the waiting.
				if (doneItems.fetch_add(1, std::memory_order_release) + 1 == stepFirst + steps[s].items)
					doneItems.notify_all();
			}
		}
}

void RenderBands::awaitDone(int32 first)
{
	for (int32 done = doneItems.load(std::memory_order_acquire); done < first;
		 done = doneItems.load(std::memory_order_acquire))
		doneItems.wait(done, std::memory_order_acquire);
}

void runSteps(RenderBands* bands, int32 participants, std::span<const FrameStep> steps)
{
	if (bands != nullptr && participants > 1) {
		bands->run(steps, participants);
		return;
	}
	for (const FrameStep& step : steps)
		for (int32 item = 0; item < step.items; item++)
			step.job.call(step.job.context, item);
}

} // namespace raster
