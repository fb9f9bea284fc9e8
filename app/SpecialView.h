// The demo window's one view: a click focuses it, and the function keys
// F1 to F8 then choose the render mode of object 2.
#pragma once

#include <atomic>

#include <View.h>

class velmor;

class BSpecialView : public BView {
public:
	BSpecialView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	~BSpecialView() override;

	void MouseDown(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;

	void setVelmor(velmor* renderer);
	// The render thread has finished building the scene: object 2 exists.
	void setSceneReady();

private:
	// Written on the render thread, read on the window thread.
	std::atomic<velmor*> renderer{nullptr};
	std::atomic<bool> sceneReady{false};
};
