// The demo's scene drawn by Mesa's software OpenGL, as a GL programmer would
// draw it instead of with velmor, each step by its fastest path: the
// background uploaded once and blitted, the depth cleared by glClear, the
// geometry in buffer objects uploaded once (only the matrices change per
// frame), lit per vertex by fixed-function GL, and the frame read back in
// velmor's pixel layout. Which Mesa driver draws is chosen by the
// environment at start-up (GALLIUM_DRIVER, LP_NUM_THREADS).
#pragma once

#include <EGL/egl.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_scene.h"

namespace gl_scene {

// A desktop GL context on EGL's surfaceless platform: no window, no display
// server; frames go to a framebuffer object.
class Context {
public:
	Context();  // current on the calling thread, if current() says so
	~Context();
	Context(const Context&) = delete;
	Context& operator=(const Context&) = delete;

	bool current() const { return fCurrent; }

private:
	EGLDisplay fDisplay = EGL_NO_DISPLAY;
	EGLContext fContext = EGL_NO_CONTEXT;
	bool fCurrent = false;
};

// GL_RENDERER and GL_VERSION of the current context.
std::string renderer_name();
std::string version_name();

// What a frame draws over the background: nothing (the frame's fixed cost),
// every object lit, or lit with one object textured.
enum class Shading { none, lit, textured };

class Scene {
public:
	// The geometry, poses, lights, colours and background of a velmor
	// scene; with Shading::textured, texturedObject (1 ... objectCount) is
	// drawn with its texture.
	Scene(velmor* renderer, const std::vector<bench_scene::Pose>& poses, Shading shading, int32 texturedObject);
	~Scene();
	Scene(const Scene&) = delete;
	Scene& operator=(const Scene&) = delete;

	bool ready() const;
	// One frame in that pose, read back into frame().
	void render(size_t pose);
	size_t pose_count() const;
	// The last frame, packed as velmor's pixels, row 0 first.
	const std::vector<int32>& frame() const;
	// Whether some triangle covers each pixel of the last frame, row 0 first.
	std::vector<bool> covered_pixels() const;
	// How many it covers.
	int64 drawn_pixels() const;

private:
	struct State;
	std::unique_ptr<State> fState;
};

} // namespace gl_scene
