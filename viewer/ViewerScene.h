// A model on a renderer: one object a mesh, lit for a viewer, and shown in
// a pose that keeps the model's up axis upright on the screen.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <Bitmap.h>

#include "Model.h"
#include "velmor.h"

namespace viewer {

// Decodes a texture file into a newly made bitmap, or gives null.
using TextureLoader = std::function<BBitmap*(const char* path)>;
// The same for a picture file's bytes that the model file holds.
using TextureDecoder = std::function<BBitmap*(const std::string& bytes)>;
// Told about a texture that did not load; its mesh goes on untextured.
using TextureComplaint = std::function<void(const std::string& path)>;

// What a scene is built from besides the model.
struct SceneParts {
	BBitmap* environment;        // any size, as the demo's; may be null; not consumed
	TextureLoader loadTexture;
	TextureDecoder decodeTexture;
	TextureComplaint complain;
};

// No environment map and no textures.
SceneParts untextured();

// The file's axis that points up, in the file's own coordinates.
enum class UpAxis { plusX, minusX, plusY, minusY, plusZ, minusZ };

// "+X", "-X", ... "-Z" (case and the plus sign optional); none for anything else.
std::optional<UpAxis> up_axis_named(const std::string& name);
// "+X" ... "-Z".
const char* up_axis_name(UpAxis axis);
// The next in the order +Y, +Z, +X, -Y, -Z, -X, and round again.
UpAxis next_up_axis(UpAxis axis);

// How the model is seen: turned about its own up axis, which stays upright
// on the screen, then tilted towards the eye about the screen's horizontal.
// Whole degrees, as the renderer turns.
struct Pose {
	int32 turn = 30;           // about the model's up axis, 0 ... 359
	int32 tilt = -20;          // about the screen's x axis, -90 ... 90: negative shows the top
	float zoom = 0.8f;         // the renderer's zoom
	UpAxis up = UpAxis::plusY;
	bool turning = true;       // a step of turn every frame
};

// The objects, all in the mode given, the textures and the viewer's lights,
// placed in the starting pose with up the model's up axis.
void build_scene(velmor* renderer, const Model& model, const SceneParts& parts, int32 mode,
	UpAxis up = UpAxis::plusY);
// The same, taking the model's nodes and triangles: each array is freed as
// soon as the renderer's object holds what it held, so that the viewer never
// holds a mesh twice. The meshes keep their colours and texture names.
void build_scene(velmor* renderer, Model&& model, const SceneParts& parts, int32 mode, UpAxis up = UpAxis::plusY);

// The renderer's world matrix and zoom for the pose, with the aspect of its
// image corrected: a unit of the model is as many pixels across as down.
void place(velmor* renderer, const Pose& pose);

// Every object in mode; another thread may be drawing them meanwhile.
void set_mode(velmor* renderer, int32 mode);

// The colour the edges are drawn in: no shade of a grey material, and seen
// on the dark side of a model as on its lit side.
inline constexpr int32 kEdgeColour = int32(0xFF00E0FFu);

// Over the frame just drawn, the edges of every object's front faces as
// render mode 1 draws them, in kEdgeColour: an edge shows where a face it
// bounds shows, and stays hidden behind what covers it by more than a few
// pixels' depth.
void draw_edges(velmor* renderer);

// One frame's step of turn, when the pose is turning.
void advance(Pose& pose);

// A turn by dragging, dx and dy in pixels: across turns about the model's
// up axis, down tilts, never beyond looking straight down or up.
void drag(Pose& pose, int32 dx, int32 dy);

// Closer for a positive step of the wheel, farther for a negative one.
void zoom(Pose& pose, float steps);

} // namespace viewer
