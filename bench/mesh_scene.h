// The viewer's test sphere as the mesh benchmarks draw it: the PLY file
// velmor-make-models writes, read as velmor-view reads it, on a renderer of
// the viewer's sizes in the pose of the viewer's first frame.
#pragma once

#include <memory>
#include <string>

#include "Model.h"
#include "velmor.h"

namespace mesh_scene {

// A sphere of about that many triangles as a PLY file, written once a run
// into a folder of the process's own; empty when it could not be written.
const std::string& sphere_file(int32 triangles);

// That sphere read from its file, once a run; null when it did not load.
// Its mesh names a texture, the demo's synthetic 128 x 128 stripes, so that
// the textured modes sample a picture: the file itself names none.
const viewer::Model* textured_sphere(int32 triangles);

// The viewer's scene of the model, every mesh in mode, in the pose
// viewer::draw_frame draws in (bench_scene::current_pose reads it).
std::unique_ptr<velmor> make_scene(const viewer::Model& model, int32 width, int32 height, int32 mode);

} // namespace mesh_scene
