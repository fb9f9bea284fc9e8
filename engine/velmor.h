// velmor: a small software renderer.
//
// One engine object holds the image size, the scene (objects made of nodes
// and triangles, lights, textures), the world transform, the shading settings,
// five 256 x 256 lookup tables, a 32-bit depth buffer and the image being
// drawn. Triangle edges are walked in 16.16 fixed point; pixels are shaded
// through the tables. The only platform type it knows is BBitmap, through
// which images reach it.
//
// All scene arrays are 1-based: entry 0 exists but is never used.
#pragma once

#include <functional>
#include <memory>

#include <Bitmap.h>
#include <SupportDefs.h>

#include "fixed.h"

class velmor_matrix;
namespace raster {
struct FrameCache;
}

// Sine and cosine of every whole degree, 0 ... 359. Filled once, as the
// program starts or at the first rotation or engine set-up before that,
// whichever comes first, whatever its thread; constant from then on.
extern float sinus[360];
extern float cosinus[360];

class velmor_vector {
public:
	float x;
	float y;
	float z;

	velmor_vector();                          // (0, 0, 1)
	velmor_vector(float x, float y, float z);
	~velmor_vector();

	void setValues(float x, float y, float z);
	void vectordist(velmor_vector* a, velmor_vector* b);  // this = a - b
	float vectorlength();
	void normalize(velmor_vector* src);                    // this = src / |src|
	void normalize();
	void getNormal(velmor_vector* a, velmor_vector* b, velmor_vector* c);
	// this = m applied to the point src, translation included; src != this.
	void matrixvectorproduct(velmor_matrix* m, velmor_vector* src);
};

// A 4 x 4 affine transform acting on column vectors; row 3 stays (0, 0, 0, 1).
class velmor_matrix {
public:
	float m00, m01, m02, m03;
	float m10, m11, m12, m13;
	float m20, m21, m22, m23;
	float m30, m31, m32, m33;

	velmor_matrix();  // the identity

	// Rows 0 to 2 of this = rows 0 to 2 of a x b; this must differ from a and b.
	void crossproduct(velmor_matrix* a, velmor_matrix* b);
	void init(velmor_matrix* src);
	void shiftMatrix(float x, float y, float z);
	void scaleMatrix(float x, float y, float z);
	void rotateMatrix(float ax, float ay, float az);  // degrees, x then y then z
	void afficher();                                  // prints the 3 x 3 block
};

// The fields each frame writes as it projects and lights a node, which a
// triangle's set-up reads, come first and together, so that the core listing
// a triangle mostly reads one cache line per node; the texture coordinates
// follow them.
class velmor_node {
public:
	int32 x = 0;        // projected column, rewritten every frame
	int32 y = 0;        // projected row
	int32 z = 0;        // depth: trunc(camera-space z * 65536)
	// Within the frame whose stamp litFrame holds, the lit
	// intensity * 256 that smooth shading reads at this node; the frame
	// wrote it when it projected the node.
	int32 lit = 0;
	uint32 litFrame = 0;
	// False when this frame's projection found no screen position (at or
	// behind the eye, or beyond int32): triangles using the node are not drawn.
	bool projected = false;
	float tx = 0;       // texture coordinate across, 0 ... 1 of the width
	float ty = 0;       // texture coordinate down, 0 ... 1 of the height
	velmor_vector* v;   // position in object space
	velmor_vector* n;   // unit normal in object space
	velmor_vector* n2;  // normal in camera space, rewritten every frame

	velmor_node(float x, float y, float z);
	velmor_node();
	~velmor_node();
	velmor_node(const velmor_node&) = delete;
	velmor_node& operator=(const velmor_node&) = delete;
};

class velmor_triangle {
public:
	int32 p1;           // 1-based node indices
	int32 p2;
	int32 p3;
	velmor_vector* n;   // unit face normal in object space

	velmor_triangle(int32 p1, int32 p2, int32 p3);
	~velmor_triangle();
	velmor_triangle(const velmor_triangle&) = delete;
	velmor_triangle& operator=(const velmor_triangle&) = delete;
};

class velmor_object {
public:
	int32 mode;                    // render mode 1 ... 8; others draw nothing
	int32 color;                   // packed colour; the three low bytes count
	velmor_triangle** triangles;   // 1-based, null until the first triangle
	velmor_node** nodes;           // 1-based, null until the first node
	int32 triangleCount;
	int32 triangleCapacity;
	int32 nodeCount;
	int32 nodeCapacity;
	int32 texture;                 // 1-based texture index for modes 6 to 8
	velmor_matrix* matrix;         // the object's own transform
	velmor_matrix* matrix2;        // worldMatrix x matrix, rebuilt every frame

	velmor_object(int32 mode, int32 color);
	~velmor_object();
	velmor_object(const velmor_object&) = delete;
	velmor_object& operator=(const velmor_object&) = delete;

	// Another thread may set the mode while a frame reads it once per
	// triangle; both go through one indivisible 32-bit access (the
	// compiler's atomic built-ins, which every standard library supports).
	int32 loadMode() const { return __atomic_load_n(&mode, __ATOMIC_RELAXED); }
	void storeMode(int32 value) { __atomic_store_n(&mode, value, __ATOMIC_RELAXED); }
};

class velmor_light {
public:
	int32 x;          // direction * 255, truncated
	int32 y;
	int32 z;
	int32 mode;       // 1: directional, the only kind shading uses
	int32 intensity;

	velmor_light(velmor_vector* direction, int32 mode, int32 intensity);
};

class velmor_texture {
public:
	int32 width = 0;
	int32 height = 0;
	int32* pixels = nullptr;  // width x height packed colours, row by row

	velmor_texture() = default;
	~velmor_texture();
	velmor_texture(const velmor_texture&) = delete;
	velmor_texture& operator=(const velmor_texture&) = delete;
};

class velmor {
public:
	static constexpr int32 kTableSize = 256 * 256;
	static constexpr int32 kFarDepth = int_to_fixed(1000);  // camera-space z = 1000
	static constexpr int32 kNearDepth = int_to_fixed(-2);   // camera-space z = -2

	const char* info = nullptr;
	int32 width = 0;
	int32 height = 0;
	float centerX = 0;
	float centerY = 0;
	velmor_object** objects = nullptr;
	velmor_light** lights = nullptr;
	velmor_texture** textures = nullptr;
	int32 objectCount = 0;
	int32 lightCount = 0;
	int32 textureCount = 0;
	int32 objectCapacity = 0;
	int32 lightCapacity = 0;
	int32 textureCapacity = 0;
	velmor_matrix worldMatrix;
	// The settings; the constructor gives their first values.
	int32 bgColor;
	float perspective;
	float zoom;
	int32 ambient;
	int32 phong;
	int32 reflectivity;
	bool staticMode;
	int32 LightMap[kTableSize];
	int32 ColorMap[kTableSize];
	int32 EnvMap[kTableSize] = {};
	int32 StaticLightMap[kTableSize] = {};
	int32 StaticEnvMap[kTableSize] = {};
	int32* zBuffer = nullptr;
	// The per-row edge arrays, one entry per image row (d_rows.h lists them):
	// what the named set-up routines leave for their scanline routines. A
	// frame (renderScene, paintObjects) draws its rows without them and
	// leaves them as they were.
	int32* x1 = nullptr;
	int32* x2 = nullptr;
	int32* z1 = nullptr;
	int32* z2 = nullptr;
	int32* i1 = nullptr;
	int32* i2 = nullptr;
	int32* nx1 = nullptr;
	int32* ny1 = nullptr;
	int32* nx2 = nullptr;
	int32* ny2 = nullptr;
	int32* tx1 = nullptr;
	int32* ty1 = nullptr;
	int32* tx2 = nullptr;
	int32* ty2 = nullptr;
	int32* doubleBuffer = nullptr;
	int32* backgroundBuffer = nullptr;

	velmor(int32 width, int32 height);
	~velmor();
	velmor(const velmor&) = delete;
	velmor& operator=(const velmor&) = delete;

	// Size set-up: buffers, background, shading tables, angle tables.
	void resize(int32 width, int32 height);
	const char* getSysInfo();
	void init_TrigTables();  // sinus and cosinus

	// The render modes, numbered 1 to modeCount(): a mode's name, for files
	// and reports (such as "envmapped-texture"), whether it reads the
	// object's texture, and whether it fills triangles (all but the
	// wireframe). A number out of range has no name and neither property.
	static int32 modeCount();
	static const char* modeName(int32 mode);
	static bool modeTextured(int32 mode);
	static bool modeFilled(int32 mode);

	// Scene building.
	void addObject(int32 mode, int32 color);
	void addLight(velmor_vector* direction, int32 mode, int32 intensity);
	void addNode(int32 object, velmor_node* node);
	void addNode(int32 object, float x, float y, float z);
	// The same for count nodes in order, make(0) ... make(count - 1), each
	// given as to addNode; a big batch is made on several threads, so make
	// may be called on any of them at once.
	void addNodes(int32 object, int32 count, const std::function<velmor_node*(int32 index)>& make);
	void addTriangle(int32 object, int32 p1, int32 p2, int32 p3);
	// The same for count triangles in order, three 1-based node indices each
	// at corners: the object ends as count calls of addTriangle leave it,
	// and a big batch's triangles are made on several threads.
	void addTriangles(int32 object, const int32* corners, int32 count);
	void setBackground(BBitmap* bitmap);
	void clearBackground();

	// Helpers of every rasterizer. The upper bounds are exclusive.
	static int32 crop(int32 value, int32 low, int32 high)
	{
		return value < low ? low : (value > high - 1 ? high - 1 : value);
	}
	static float crop(float value, float low, float high)
	{
		return value < low ? low : (value > high - 1 ? high - 1 : value);
	}
	static bool inrange(int32 value, int32 low, int32 high) { return low <= value && value < high; }
	static bool inrange(float value, float low, float high) { return low <= value && value < high; }
	static int32 getIntColor(int32 r, int32 g, int32 b)
	{
		return int32(0xFF000000u | uint32(r) << 16 | uint32(g) << 8 | uint32(b));
	}

	// Object and world transforms.
	void shiftObject(int32 object, float x, float y, float z);
	void scaleObject(int32 object, float x, float y, float z);
	void scaleObject(int32 object, float factor);
	void rotateObject(int32 object, float ax, float ay, float az);
	void rotateObjectWorld(int32 object, float ax, float ay, float az);
	void rotateObject(int32 object, float px, float py, float pz, float ax, float ay, float az);
	void shiftWorld(float x, float y, float z);
	void scaleWorld(float x, float y, float z);
	void scaleWorld(float factor);
	void rotateWorld(float ax, float ay, float az);

	// Generated geometry.
	void generateRotationObject(int32 object, int32 steps);
	void generateNodeNormals(int32 object);

	// Frame pipeline, and mode 1.
	void renderScene();
	void clearDoubleBuffer();
	void paintObjects();
	void projectNode(int32 object, velmor_node* node);
	void drawWireframe(int32 object, velmor_triangle* triangle);
	void drawLine(velmor_node* a, velmor_node* b, int32 color);

	// Shading tables.
	void init_LightMap();
	void init_ColorMap();
	void setPhong(int32 phong);
	void setEnvironment(BBitmap* bitmap);
	void setStatic();
	int32 getIntensity(int32 x, int32 y);
	int32 getIntensity(velmor_vector* normal);
	int32 getEnvironment(int32 x, int32 y);
	static int32 getGray(int32 colour);
	int32 getColor(int32 color, int32 intensity);

	// The filled modes, a set-up and a scanline routine each, one mode a
	// line; the texture store between them.
	void drawFlatshaded(int32 object, velmor_triangle* triangle);       void drawFlatshadedLine(int32 row, int32 colour);
	void drawGouraud(int32 object, velmor_triangle* triangle);          void drawGouraudLine(int32 row, int32 colour);
	void drawPhong(int32 object, velmor_triangle* triangle);            void drawPhongLine(int32 row, int32 colour);
	void drawEnvmapped(int32 object, velmor_triangle* triangle);        void drawEnvmappedLine(int32 row, int32 colour);
	void addTexture(BBitmap* bitmap);
	void drawPhongTexture(int32 object, velmor_triangle* triangle);     void drawPhongTextureLine(int32 row, int32 texture);
	void drawEnvmappedTexture(int32 object, velmor_triangle* triangle); void drawEnvmappedTextureLine(int32 row, int32 texture);
	void drawGouraudTexture(int32 object, velmor_triangle* triangle);   void drawGouraudTextureLine(int32 row, int32 texture);

	// Threads that draw each frame, by bands of whole rows; every band draws
	// every triangle in the same order, so the image is the same for any
	// count. 1, the default, draws on the calling thread alone; 0 uses one
	// thread per CPU that the calling thread may run on (its affinity mask,
	// which taskset or a container's CPU set narrows), or per CPU of the
	// machine where there is no such mask. A frame wakes one thread per
	// pixelsPerThread pixels of image or per 16,384 triangles of its
	// objects, whichever is more, at least one and at most count (a small
	// frame is drawn on the calling thread alone): by default one per 320 x
	// 240 pixels, since waking a thread costs about as much as drawing so
	// many; 1 (or less) wakes every thread for any image. The
	// threads sleep between frames and end when the count changes or the
	// engine ends.
	static constexpr int32 kPixelsPerRenderThread = 320 * 240;
	void setRenderThreads(int32 count, int32 pixelsPerThread = kPixelsPerRenderThread);
	int32 renderThreads() const;

private:
	friend struct raster::FrameCache;
	std::unique_ptr<raster::FrameCache> cache;  // r_cache.h
};

static_assert(sizeof(velmor_matrix) == 16 * sizeof(float), "matrix elements are contiguous, row by row");
