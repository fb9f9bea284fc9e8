// Scratch files for the storage and translation tests.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <SupportDefs.h>

typedef std::vector<uint8> Bytes;

// A fresh directory for one test, removed with everything in it.
class ScratchDir {
public:
	ScratchDir()
	{
		std::string pattern = testing::TempDir() + "velmor-XXXXXX";
		// mkdtemp replaces the X's in place, so pattern then holds the real name.
		if (mkdtemp(pattern.data()) == nullptr)
			ADD_FAILURE() << "cannot make a scratch directory from " << pattern;
		// Resolves links in the temporary directory's own path, so that tests can compare
		// canonical paths with it.
		fPath = std::filesystem::canonical(pattern);
	}
	~ScratchDir()
	{
		// With an error code, a failed removal is ignored instead of thrown from the destructor.
		std::error_code ignored;
		std::filesystem::remove_all(fPath, ignored);
	}
	// A copy would remove the directory while the other object still uses it.
	ScratchDir(const ScratchDir&) = delete;
	ScratchDir& operator=(const ScratchDir&) = delete;

	const std::filesystem::path& Path() const { return fPath; }
	std::string File(const char* name) const { return (fPath / name).string(); }

	std::string Write(const char* name, const Bytes& bytes) const
	{
		const std::string path = File(name);
		// The temporary stream is closed at the end of the statement, so the file is complete
		// before its path is returned.
		std::ofstream(path, std::ios::binary)
			.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
		return path;
	}

private:
	std::filesystem::path fPath;
};
