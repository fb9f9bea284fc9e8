// A small engine holding one object of one triangle whose nodes are placed
// on the screen by hand, as the projection would leave them.
#pragma once

#include <memory>
#include <vector>

#include "d_modes.h"
#include "test_bitmaps.h"
#include "velmor.h"

struct ScreenNode {
	int32 x;
	int32 y;
	int32 z = 0;
};

class TriangleScene {
public:
	static constexpr int32 kColour = 0x00C08040;

	std::unique_ptr<velmor> engine;

	explicit TriangleScene(int32 width = 16, int32 height = 12) : engine(std::make_unique<velmor>(width, height))
	{
		engine->addObject(2, kColour);
		engine->addNode(1, 0, 0, 0);
		engine->addNode(1, 1, 0, 0);
		engine->addNode(1, 0, 1, 0);
		engine->addTriangle(1, 1, 2, 3);
		engine->clearDoubleBuffer();
	}

	velmor_object* object() const { return engine->objects[1]; }
	velmor_triangle* triangle() const { return object()->triangles[1]; }
	velmor_node* node(int32 i) const { return object()->nodes[i]; }

	void place(ScreenNode p1, ScreenNode p2, ScreenNode p3)
	{
		const ScreenNode nodes[] = {p1, p2, p3};
		for (int32 i = 0; i < 3; i++) {
			node(i + 1)->x = nodes[i].x;
			node(i + 1)->y = nodes[i].y;
			node(i + 1)->z = nodes[i].z;
			node(i + 1)->projected = true;
		}
	}
	void setNormal(int32 i, float x, float y, float z) { node(i)->n2->setValues(x, y, z); }
	void setNormals(float x, float y, float z)
	{
		for (int32 i = 1; i <= 3; i++)
			setNormal(i, x, y, z);
	}
	void addLight(float x, float y, float z, int32 intensity)
	{
		velmor_vector direction(x, y, z);
		engine->addLight(&direction, 1, intensity);
	}
	// Lights, ambient, an environment and node normals under which every
	// lookup coordinate counts.
	void light()
	{
		addLight(0.6f, -0.5f, 0.6f, 180);
		addLight(-0.3f, 0.2f, -1, 90);
		engine->ambient = 12;
		engine->setEnvironment(
			make_bitmap32(256, 256, [](int32 x, int32 y) { return ((x * 7 + y * 3) & 255) * 0x010101; }).get());
		setNormal(1, 0.6f, -0.7f, 0.38f);
		setNormal(2, -0.5f, 0.1f, 0.86f);
		setNormal(3, 0.05f, 0.9f, -0.43f);
	}

	// Draws the triangle with the set-up routine of a mode.
	void draw(int32 mode) { raster::renderMode(mode)->draw(*engine, raster::wholeImage(*engine), 1, triangle()); }

	// Draws one row with the scanline routine of a filled mode.
	void drawRow(int32 mode, int32 row, int32 value) { raster::renderMode(mode)->drawRow(*engine, row, value); }

	int32 pixel(int32 x, int32 y) const { return engine->doubleBuffer[y * engine->width + x]; }
	int32 depth(int32 x, int32 y) const { return engine->zBuffer[y * engine->width + x]; }
	bool drawn(int32 x, int32 y) const { return depth(x, y) != velmor::kFarDepth; }

	std::vector<int32> drawnColumns(int32 row) const
	{
		std::vector<int32> columns;
		for (int32 x = 0; x < engine->width; x++)
			if (drawn(x, row))
				columns.push_back(x);
		return columns;
	}
	std::vector<int32> image() const { return {engine->doubleBuffer, engine->doubleBuffer + pixels()}; }
	std::vector<int32> depths() const { return {engine->zBuffer, engine->zBuffer + pixels()}; }

private:
	size_t pixels() const { return size_t(engine->width) * size_t(engine->height); }
};
