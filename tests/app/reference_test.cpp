// The first frame of the demo scene with the committed pictures, object 2 in
// each render mode, against the reference pictures kept beside this test.
// A change in any rasterizer shows here as a picture a person can look at;
// velmor-snapshot ASSETS OUT 1 writes new ones.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <Bitmap.h>

#include "DemoScene.h"
#include "ImageLoader.h"
#include "velmor.h"

namespace {

const std::string kAssets = VELMOR_ASSETS_DIR;
const std::string kReference = VELMOR_REFERENCE_DIR;

struct ModeCase {
	int32 mode;
	const char* picture;
};

class ReferenceFrame : public testing::TestWithParam<ModeCase> {};

TEST_P(ReferenceFrame, MatchesThePicture)
{
	// The engine holds its lookup tables: too large for a stack frame.
	const auto renderer = std::make_unique<velmor>(200, 200);
	demo_scene::build(renderer.get(), demo_scene::pictures_from(kAssets, load_bitmap));
	ASSERT_EQ(renderer->textureCount, 1);
	demo_scene::set_object2_mode(renderer.get(), GetParam().mode);
	demo_scene::turn(renderer.get());
	renderer->renderScene();

	const std::unique_ptr<BBitmap> reference(load_bitmap((kReference + "/" + GetParam().picture).c_str()));
	ASSERT_NE(reference, nullptr);
	ASSERT_EQ(reference->Bounds(), BRect(0, 0, 199, 199));
	const auto* expected = static_cast<const uint32*>(reference->Bits());
	int32 differences = 0;
	for (int32 i = 0; i < 200 * 200; i++) {
		// The pictures keep the three colour channels; the fourth byte is not shown.
		const uint32 ours = uint32(renderer->doubleBuffer[i]) & 0xFFFFFF;
		const uint32 theirs = expected[i] & 0xFFFFFF;
		if (ours != theirs && differences++ == 0)
			ADD_FAILURE() << "first difference at (" << i % 200 << ", " << i / 200 << "): " << std::hex
						  << ours << " instead of " << theirs;
	}
	EXPECT_EQ(differences, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryMode, ReferenceFrame,
	testing::Values(ModeCase{1, "mode1-wireframe.png"}, ModeCase{2, "mode2-flat.png"},
		ModeCase{3, "mode3-gouraud.png"}, ModeCase{4, "mode4-phong.png"},
		ModeCase{5, "mode5-envmapped.png"}, ModeCase{6, "mode6-gouraud-texture.png"},
		ModeCase{7, "mode7-phong-texture.png"}, ModeCase{8, "mode8-envmapped-texture.png"}),
	[](const testing::TestParamInfo<ModeCase>& info) { return "Mode" + std::to_string(info.param.mode); });

} // namespace
