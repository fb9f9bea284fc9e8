#include "ChildLoad.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

#include "MemoryCap.h"
#include "ModelBytes.h"

// The sanitizers' runtime, when the program has one.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace viewer {

namespace {

bool writeAll(int fd, const void* data, size_t size)
{
	const auto* bytes = static_cast<const char*>(data);
	for (size_t done = 0; done < size;) {
		const ssize_t written = write(fd, bytes + done, size - done);
		if (written <= 0)
			return false;
		done += size_t(written);
	}
	return true;
}

// A crash of the importer ends the child by its signal, whatever handlers
// the parent has set (a fuzzer's, a sanitizer's, which would report it as
// their own finding); the parent tells it apart by the signal.
void dieOnFaults()
{
	for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
		signal(fault, SIG_DFL);
}

// What the reading process says on its own (the importer's asserts, a
// sanitizer's report) may quote the file at any length and is no line of
// the viewer's: it goes nowhere, and the process's answer or its signal
// tells how the reading ended.
void silenceOutput()
{
	const int nowhere = open("/dev/null", O_WRONLY);
	if (nowhere < 0)
		return;
	dup2(nowhere, STDOUT_FILENO);
	dup2(nowhere, STDERR_FILENO);
	close(nowhere);
}

// A sanitizer's report ends the reading process as a crash does; the
// callback a fuzzer set for its own process would keep the input as a
// finding of its own.
void noDeathCallback()
{
	if (__sanitizer_set_death_callback != nullptr)
		__sanitizer_set_death_callback(nullptr);
}

// A reading no one waits for any more ends: the parent killed by a signal
// leaves no child behind reading on. (The browser build, which has neither,
// never gets here: it has no fork.)
void endWithParent(pid_t parent)
{
#if defined(__linux__)
	if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
		_exit(1);
#else
	(void)parent;
#endif
}

[[noreturn]] void childReads(int fd, const ModelSource& source, const ChildLimits& limits, pid_t parent)
{
	endWithParent(parent);
	dieOnFaults();
	silenceOutput();
	noDeathCallback();
	Model model;
	std::optional<LoadError> wrong;
	{
		const MemoryCap cap(limits.megabytes);
		wrong = load_model(source, model);
	}
	const bool sent =
		write_model_bytes(model, wrong, [fd](const void* data, size_t size) { return writeAll(fd, data, size); });
	_exit(sent ? 0 : 1);
}

using Clock = std::chrono::steady_clock;

// How long a wait for the child goes before the stop is looked at.
constexpr std::chrono::milliseconds kStopCheck(50);

// The child's answer as it comes through the pipe, read straight into the
// arrays that keep it: no more than the child could have held within its
// cap, and nothing after the deadline or the stop.
class PipeBytes final : public ByteSource {
public:
	PipeBytes(int fd, Clock::time_point deadline, const std::atomic<bool>* stop, uint64 bound)
		: fd(fd), deadline(deadline), stop(stop), bound(bound)
	{
	}

	bool read(void* data, size_t size) override
	{
		for (auto* at = static_cast<char*>(data); size > 0;) {
			const ssize_t got = some(at, size);
			if (got <= 0)
				return false;
			at += got;
			size -= size_t(got);
			taken += uint64(got);
		}
		return true;
	}

	uint64 left() const override { return bound - taken; }

	// Whether nothing follows what was read, once the child closes the pipe.
	bool atEnd()
	{
		char more = 0;
		return some(&more, 1) == 0;
	}

	// Whether the deadline passed; whether the stop was asked for; whether
	// the child closed the pipe.
	bool late() const { return passed; }
	bool stopped() const { return halted; }
	bool closed() const { return ended; }

private:
	// What one read gives once the pipe is ready: 0 at its end (or where
	// it fails), -1 when the deadline passes or the stop comes first.
	ssize_t some(char* data, size_t size)
	{
		while (!ended) {
			const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
			passed = passed || wait.count() <= 0;
			halted = halted || (stop != nullptr && stop->load());
			if (passed || halted)
				return -1;
			pollfd ready{fd, POLLIN, 0};
			if (poll(&ready, 1, int(std::min(wait, kStopCheck).count())) <= 0)
				continue;
			const ssize_t got = ::read(fd, data, size);
			if (got > 0)
				return got;
			ended = got == 0 || errno != EINTR;
		}
		return 0;
	}

	int fd;
	Clock::time_point deadline;
	const std::atomic<bool>* stop;
	uint64 bound;
	uint64 taken = 0;
	bool passed = false, halted = false, ended = false;
};

// A child that no longer writes what is read ends at once; the deadline
// gives the message where it passed, the child's signal where it crashed.
std::optional<LoadError> endOfChild(pid_t child, const PipeBytes& answer, int32 seconds)
{
	if (!answer.closed())
		kill(child, SIGKILL);
	int status = 0;
	waitpid(child, &status, 0);
	if (answer.late())
		return LoadError{"reading it did not end within " + std::to_string(seconds) + " s; given up"};
	if (answer.stopped())
		return LoadError{kStopped};
	if (answer.closed() && WIFSIGNALED(status))
		return LoadError{"the importer crashed on it (" + std::string(strsignal(WTERMSIG(status))) + ")"};
	return std::nullopt;
}

// The answer read in full, nothing after it, then the child's end.
std::optional<LoadError> answerOf(int fd, pid_t child, const ChildLimits& limits, uint64 bound, Model& model)
{
	PipeBytes answer(fd, Clock::now() + std::chrono::seconds(limits.seconds), limits.stop, bound);
	auto wrong = read_model_bytes(answer, model);
	if (!wrong && !answer.atEnd() && !answer.late() && !answer.stopped())
		wrong = LoadError{"the reading process gave a broken answer"};
	close(fd);
	if (auto ended = endOfChild(child, answer, limits.seconds))
		wrong = ended;
	if (wrong)
		model.meshes.clear();
	return wrong;
}

} // namespace

std::optional<LoadError> load_model_in_child(const ModelSource& source, Model& model, const ChildLimits& limits,
	long* childPeakKilobytes)
{
	// The child is capped at the room measured here, and its answer, which
	// it held within that room, is read no further.
	ChildLimits capped = limits;
	capped.megabytes = (MemoryCap::room(limits.megabytes) + (1 << 20) - 1) >> 20;
	const uint64 bound = uint64(capped.megabytes) << 20;
	int fds[2];
	if (pipe(fds) != 0)
		return LoadError{"no pipe for the reading process"};
	const pid_t parent = getpid();
	const pid_t child = fork();
	if (child < 0) {
		close(fds[0]);
		close(fds[1]);
		return LoadError{"no process for the reading"};
	}
	if (child == 0) {
		close(fds[0]);
		childReads(fds[1], source, capped, parent);
	}
	close(fds[1]);
	auto wrong = answerOf(fds[0], child, capped, bound, model);
	rusage children{};
	if (childPeakKilobytes != nullptr && getrusage(RUSAGE_CHILDREN, &children) == 0)
		*childPeakKilobytes = children.ru_maxrss;
	return wrong;
}

} // namespace viewer
