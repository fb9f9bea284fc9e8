// The demo application: it opens the demo's one window when it is ready.
#pragma once

#include <Application.h>

inline constexpr char APP_SIGNATURE[] = "application/x-pellaq.velmor";

class Demo : public BApplication {
public:
	Demo() : BApplication(APP_SIGNATURE) {}
	~Demo() override = default;
	void ReadyToRun() override;
	void AboutRequested() override;
};
