// The demo program as a child process with an environment of the test's
// choosing: its standard output and error, and how it ended.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "demo_harness.h"

namespace demo_test {

// A variable to set, or with no value to unset.
using EnvChange = std::pair<std::string, std::optional<std::string>>;

struct Ended {
	bool exited = false;
	int status = -1;      // the exit status, or the signal that ended it
	std::string out;
	std::string err;
};

inline int anonymous_file()
{
	char path[] = "/tmp/velmor-child-XXXXXX";
	const int file = mkstemp(path);
	unlink(path);
	return file;
}

// Runs the program in folder (the test's own when empty); while it runs,
// during is given its process id.
inline Ended run_program(const std::vector<std::string>& args, const std::vector<EnvChange>& env,
	const std::string& folder = {}, const std::function<void(pid_t)>& during = {})
{
	const int out = anonymous_file();
	const int err = anonymous_file();
	std::vector<char*> argv;
	std::string program = VELMOR_DEMO_PROGRAM;
	argv.push_back(program.data());
	std::vector<std::string> copies(args);
	for (std::string& arg : copies)
		argv.push_back(arg.data());
	argv.push_back(nullptr);
	const pid_t child = fork();
	if (child == 0) {
		for (const auto& [name, value] : env) {
			if (value)
				setenv(name.c_str(), value->c_str(), 1);
			else
				unsetenv(name.c_str());
		}
		if (!folder.empty() && chdir(folder.c_str()) != 0)
			_exit(127);
		dup2(out, STDOUT_FILENO);
		dup2(err, STDERR_FILENO);
		execv(argv[0], argv.data());
		_exit(127);
	}
	if (during)
		during(child);
	int status = 0;
	waitpid(child, &status, 0);
	Ended ended;
	ended.exited = WIFEXITED(status);
	ended.status = ended.exited ? WEXITSTATUS(status) : WTERMSIG(status);
	ended.out = read_whole(out);
	ended.err = read_whole(err);
	::close(out);
	::close(err);
	return ended;
}

// True once the process catches SIGINT and SIGTERM, from then on they
// close it instead of killing it; waits at most ten seconds.
inline bool catches_closing_signals(pid_t child)
{
	const std::string status = "/proc/" + std::to_string(child) + "/status";
	for (int tries = 0; tries < 1000; tries++) {
		if (FILE* file = std::fopen(status.c_str(), "r")) {
			char line[256];
			unsigned long long caught = 0;
			while (std::fgets(line, sizeof(line), file) != nullptr)
				std::sscanf(line, "SigCgt: %llx", &caught);
			std::fclose(file);
			const unsigned long long wanted = (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1));
			if ((caught & wanted) == wanted)
				return true;
		}
		usleep(10000);
	}
	return false;
}

} // namespace demo_test
