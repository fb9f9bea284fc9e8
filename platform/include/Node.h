// A file system node held open by descriptor.
#pragma once

#include <SupportDefs.h>

class BNode {
public:
	BNode() = default;
	virtual ~BNode();
	BNode(const BNode&) = delete;
	BNode& operator=(const BNode&) = delete;

	status_t InitCheck() const { return fStatus; }
	// Closes the node; InitCheck() reports B_NO_INIT afterwards.
	void Unset();

protected:
	int fDescriptor = -1;
	status_t fStatus = B_NO_INIT;
};
