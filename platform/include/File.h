// A regular file, open for reading.
#pragma once

#include <DataIO.h>
#include <Node.h>

// Open modes. Only reading is offered.
enum : uint32 {
	B_READ_ONLY = 0,
};

class BFile : public BNode, public BPositionIO {
public:
	BFile() = default;
	BFile(const char* path, uint32 openMode);

	// InitCheck() is B_OK exactly when path names a regular file now open
	// for reading; a directory gives B_IS_A_DIRECTORY.
	status_t SetTo(const char* path, uint32 openMode);

	ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
	off_t Seek(off_t position, uint32 seekMode) override;
	off_t Position() const override;
};
