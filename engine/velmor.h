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

#include <atomic>
#include <memory>

#include <Bitmap.h>
#include <SupportDefs.h>

class velmor_matrix;
namespace raster {
class RenderBands;
}

// Sine and cosine of every whole degree, filled by the first engine's set-up.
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

class velmor_node {
public:
	velmor_vector* v;   // position in object space
	velmor_vector* n;   // unit normal in object space
	velmor_vector* n2;  // normal in camera space, rewritten every frame
	int32 x = 0;        // projected column, rewritten every frame
	int32 y = 0;        // projected row
	int32 z = 0;        // depth: trunc(camera-space z * 65536)
	float tx = 0;       // texture coordinate across, 0 ... 1 of the width
	float ty = 0;       // texture coordinate down, 0 ... 1 of the height
	// False when this frame's projection found no screen position (at or
	// behind the eye, or beyond int32): triangles using the node are not drawn.
	bool projected = false;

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
	velmor_triangle** triangles = nullptr;
	velmor_node** nodes = nullptr;
	int32 triangleCount = 0;
	int32 triangleCapacity = 0;
	int32 nodeCount = 0;
	int32 nodeCapacity = 0;
	int32 texture = 0;             // 1-based texture index for modes 6 to 8
	velmor_matrix* matrix;         // the object's own transform
	velmor_matrix* matrix2;        // worldMatrix x matrix, rebuilt every frame

	velmor_object(int32 mode, int32 color);
	~velmor_object();
	velmor_object(const velmor_object&) = delete;
	velmor_object& operator=(const velmor_object&) = delete;

	// The mode is written by the input thread while a frame reads it once
	// per triangle: both sides go through one indivisible 32-bit access.
	int32 loadMode() const { return std::atomic_ref<int32>(const_cast<int32&>(mode)).load(std::memory_order_relaxed); }
	void storeMode(int32 value) { std::atomic_ref<int32>(mode).store(value, std::memory_order_relaxed); }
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
	static constexpr int32 kFarDepth = 65536000;    // camera-space z = 1000
	static constexpr int32 kNearDepth = -131072;    // camera-space z = -2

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
	int32 bgColor = 0;
	float perspective = 4.0f;
	float zoom = 0.8f;
	int32 ambient = 0;
	int32 phong = 80;
	int32 reflectivity = 255;
	bool staticMode = false;
	int32 LightMap[kTableSize];
	int32 ColorMap[kTableSize];
	int32 EnvMap[kTableSize] = {};
	int32 StaticLightMap[kTableSize] = {};
	int32 StaticEnvMap[kTableSize] = {};
	int32* zBuffer = nullptr;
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

	// Scene building.
	void addObject(int32 mode, int32 color);
	void addLight(velmor_vector* direction, int32 mode, int32 intensity);
	void addNode(int32 object, velmor_node* node);
	void addNode(int32 object, float x, float y, float z);
	void addTriangle(int32 object, int32 p1, int32 p2, int32 p3);
	void addTexture(BBitmap* bitmap);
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

	// Frame pipeline.
	void renderScene();
	void clearDoubleBuffer();
	void paintObjects();
	void projectNode(int32 object, velmor_node* node);

	// Threads that draw a frame, each owning bands of whole rows and drawing
	// every triangle in the same order: the image is the same for every
	// count. 1, the default, draws on the calling thread alone; 0 uses one
	// thread per core. The threads live until the next call or the engine's
	// end and sleep between frames.
	void setRenderThreads(int32 count);
	int32 renderThreads() const;
	// While paintObjects draws: colour shaded at each intensity 0 ... 255,
	// as getColor gives it, for the colours of the objects; else null.
	const int32* colourRamp(int32 colour) const
	{
		for (int32 r = 0; r < rampCount; r++)
			if (rampColours[r] == colour)
				return ramps[r];
		return nullptr;
	}

	// StaticLightMap and StaticEnvMap as setStatic left them, a byte an
	// entry, with three bytes of room past the last for 32-bit reads.
	const uint8* staticLightBytes() const { return lightBytes; }
	const uint8* staticEnvBytes() const { return envBytes; }

	// Shading tables.
	void init_TrigTables();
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

	// Rasterizers, one set-up and one scanline routine per mode.
	void drawWireframe(int32 object, velmor_triangle* triangle);                // mode 1
	void drawLine(velmor_node* a, velmor_node* b, int32 color);
	// The same, drawing only the rows firstRow <= row < endRow.
	void drawWireframe(int32 object, velmor_triangle* triangle, int32 firstRow, int32 endRow);
	void drawLine(velmor_node* a, velmor_node* b, int32 color, int32 firstRow, int32 endRow);
	void drawFlatshaded(int32 object, velmor_triangle* triangle);               // mode 2
	void drawFlatshadedLine(int32 row, int32 colour);
	void drawGouraud(int32 object, velmor_triangle* triangle);                  // mode 3
	void drawGouraudLine(int32 row, int32 colour);
	void drawPhong(int32 object, velmor_triangle* triangle);                    // mode 4
	void drawPhongLine(int32 row, int32 colour);
	void drawEnvmapped(int32 object, velmor_triangle* triangle);                // mode 5
	void drawEnvmappedLine(int32 row, int32 colour);
	void drawGouraudTexture(int32 object, velmor_triangle* triangle);           // mode 6
	void drawGouraudTextureLine(int32 row, int32 texture);
	void drawPhongTexture(int32 object, velmor_triangle* triangle);             // mode 7
	void drawPhongTextureLine(int32 row, int32 texture);
	void drawEnvmappedTexture(int32 object, velmor_triangle* triangle);         // mode 8
	void drawEnvmappedTextureLine(int32 row, int32 texture);

private:
	struct BandsDeleter {
		void operator()(raster::RenderBands* bands) const;
	};
	std::unique_ptr<raster::RenderBands, BandsDeleter> bands;
	// The ramps of colourRamp, one for each of the first kRampCount
	// distinct object colours; rampCount is 0 outside paintObjects.
	static constexpr int32 kRampCount = 8;
	int32 rampColours[kRampCount] = {};
	int32 rampCount = 0;
	int32 ramps[kRampCount][256] = {};

	void buildColourRamps();

	// Byte copies of the static tables, whose entries are 0 ... 255: a
	// quarter of the size, they stay in the cache while a frame draws.
	uint8 lightBytes[kTableSize + 4] = {};
	uint8 envBytes[kTableSize + 4] = {};

	void releaseBuffers();
	// Transforms, projects and culls every object; calls draw(object,
	// triangle, mode) for each front-facing triangle in drawing order.
	template <class Draw>
	void forEachFrontFace(Draw draw);
	void paintInBands(bool clearing);
};

static_assert(sizeof(velmor_matrix) == 16 * sizeof(float), "matrix elements are contiguous, row by row");
