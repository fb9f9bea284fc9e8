// The demo's scene on a renderer: two objects, two lights and the settings
// they are shown with. The window builds it on its render thread; the
// benchmarks, tools and tests build the very same scene from here.
#pragma once

#include <Bitmap.h>

#include "velmor.h"

namespace demo_scene {

// The pictures, each handed to the renderer and then deleted; a null one
// (a picture that did not load) is skipped. The environment map and the
// background are resampled when their size is not the one the renderer
// reads: 256 x 256, and the renderer's own size.
void use_environment(velmor* renderer, BBitmap* picture);
void use_texture(velmor* renderer, BBitmap* picture);
void use_background(velmor* renderer, BBitmap* picture);

// Object 1, a fan of eight triangles, and object 2, a solid of revolution.
void add_objects(velmor* renderer);
// Two directional lights.
void add_lights(velmor* renderer);
// Ambient light, highlight width, reflectivity, frozen lighting, and the
// world's starting pose. Comes after the images, objects and lights.
void apply_settings(velmor* renderer);
// One frame's turn: object 1 about its own axes, the world about its origin.
void turn(velmor* renderer);

// A copy of a 32-bit bitmap resampled (nearest pixel) to width x height, so
// an image of another size still fills what the renderer reads. Null when
// the source is not a readable 32-bit bitmap.
BBitmap* scaled_copy(const BBitmap* source, int32 width, int32 height);

} // namespace demo_scene
