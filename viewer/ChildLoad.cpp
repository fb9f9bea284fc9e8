#include "ChildLoad.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

[[noreturn]] void childReads(int fd, const ModelSource& source, const ChildLimits& limits)
{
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

// Everything the child writes until it closes the pipe; false when the
// deadline passes first.
bool readUntilClosed(int fd, std::string& answer, std::chrono::steady_clock::time_point deadline)
{
	char chunk[1 << 16];
	for (;;) {
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
		if (left.count() <= 0)
			return false;
		pollfd ready{fd, POLLIN, 0};
		if (poll(&ready, 1, int(left.count())) <= 0)
			continue;
		const ssize_t got = read(fd, chunk, sizeof chunk);
		if (got <= 0)
			return true;
		answer.append(chunk, size_t(got));
	}
}

std::optional<LoadError> endOfChild(pid_t child, bool finished, int32 seconds)
{
	if (!finished)
		kill(child, SIGKILL);
	int status = 0;
	waitpid(child, &status, 0);
	if (!finished)
		return LoadError{"reading it did not end within " + std::to_string(seconds) + " s; given up"};
	if (WIFSIGNALED(status))
		return LoadError{"the importer crashed on it (" + std::string(strsignal(WTERMSIG(status))) + ")"};
	return std::nullopt;
}

} // namespace

std::optional<LoadError> load_model_in_child(const ModelSource& source, Model& model, const ChildLimits& limits,
	long* childPeakKilobytes)
{
	int fds[2];
	if (pipe(fds) != 0)
		return LoadError{"no pipe for the reading process"};
	const pid_t child = fork();
	if (child < 0) {
		close(fds[0]);
		close(fds[1]);
		return LoadError{"no process for the reading"};
	}
	if (child == 0) {
		close(fds[0]);
		childReads(fds[1], source, limits);
	}
	close(fds[1]);
	std::string answer;
	const bool finished =
		readUntilClosed(fds[0], answer, std::chrono::steady_clock::now() + std::chrono::seconds(limits.seconds));
	close(fds[0]);
	auto wrong = endOfChild(child, finished, limits.seconds);
	rusage children{};
	if (childPeakKilobytes != nullptr && getrusage(RUSAGE_CHILDREN, &children) == 0)
		*childPeakKilobytes = children.ru_maxrss;
	if (wrong)
		return wrong;
	return model_from_bytes(answer.data(), answer.size(), model);
}

} // namespace viewer
