// Something that messages can be handed to.
#pragma once

#include <string>

#include <SupportDefs.h>

class BMessage;

class BHandler {
public:
	explicit BHandler(const char* name = nullptr) : fName(name != nullptr ? name : "") {}
	virtual ~BHandler() = default;
	BHandler(const BHandler&) = delete;
	BHandler& operator=(const BHandler&) = delete;

	// Messages that no one else understood end here; the default drops them.
	virtual void MessageReceived(BMessage* message);

	const char* Name() const { return fName.c_str(); }

private:
	std::string fName;
};
