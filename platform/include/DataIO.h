// Byte streams: sequential ones, ones with a position, and one in memory.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <vector>

#include <SupportDefs.h>

class BDataIO {
public:
	virtual ~BDataIO() = default;

	// Both return the number of bytes moved, or a negative status_t.
	virtual ssize_t Read(void* buffer, size_t size) = 0;
	virtual ssize_t Write(const void* buffer, size_t size) = 0;
};

// A stream with a current position; Read and Write work at it and move it on.
class BPositionIO : public BDataIO {
public:
	ssize_t Read(void* buffer, size_t size) override;
	ssize_t Write(const void* buffer, size_t size) override;

	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) = 0;
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) = 0;
	// seekMode is SEEK_SET, SEEK_CUR or SEEK_END; returns the new position
	// or a negative status_t.
	virtual off_t Seek(off_t position, uint32 seekMode) = 0;
	virtual off_t Position() const = 0;
};

// A growable stream held in memory.
class BMallocIO : public BPositionIO {
public:
	ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
	off_t Seek(off_t position, uint32 seekMode) override;
	off_t Position() const override { return fPosition; }

	const void* Buffer() const { return fData.data(); }
	size_t BufferLength() const { return fData.size(); }

private:
	std::vector<uint8> fData;
	off_t fPosition = 0;
};
