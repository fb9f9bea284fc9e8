/*
 * Owns a descriptor; -1 marks none, so Unset may be repeated.
 */
#include <Node.h>

#include <unistd.h>

BNode::~BNode()
{
	Unset();
}

void BNode::Unset()
{
	if (fDescriptor >= 0)
		close(fDescriptor);
	fDescriptor = -1;
	fStatus = B_NO_INIT;
}
