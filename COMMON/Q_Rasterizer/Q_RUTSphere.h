// The sphere gizmo: a subdivided icosahedron drawn solid (an indexed triangle
// list, lit as the current lighting says) or as a wire sphere of latitude
// circles and meridians (unlit line strips).  Q_RUTSphere keeps its geometry
// and a material of its own; Q_RUTDrawSphere and Q_RUTDrawWireSphere build
// theirs for one draw with the "Q_RUTSphere" material.  The editor shows light
// and sound ranges with them.
#pragma once

#include <cstdint>

#include "Q_Array.h"
#include "Q_Color.h"
#include "Q_RUTVertex.h"
#include "Q_Vec3.h"

class Q_Material;

// The finest subdivision: level 6 has 40962 positions, the most that 16-bit
// indices reach; a finer level is drawn at this one.
constexpr int32_t Q_RUTSPHERE_MAX_LEVEL = 6;

class Q_RUTSphere {
  public:
    float radius = 2.0f;
    int32_t level = 1;
    int32_t meridianCircles = 4;
    int32_t latitudeCircles = 5;
    Q_Color colour;
    Q_Array<Q_Vec3> unitPositions;
    Q_Array<Q_LitColorVertex> vertices;
    Q_Array<uint16_t> indices;
    Q_Array<Q_ColorVertex> wirePoints;
    Q_Material* material = nullptr;

    // The level-1 sphere of radius 2 in red: 42 vertices, 80 triangles (a
    // copy of one built once: lights and markers make two or three each).
    Q_RUTSphere();
    ~Q_RUTSphere();
    // Copies own copies of the arrays.
    Q_RUTSphere(const Q_RUTSphere&) = default;
    Q_RUTSphere& operator=(const Q_RUTSphere&) = default;

    // New positions, indices and vertices for the radius, colour and level.
    void Build(float radius_, const Q_Color& colour_, int32_t level_);
    // Vertex positions = unit positions x the radius.
    void SetRadius(float radius_);
    // Stores the colour and writes it into every vertex.
    void SetColor(const Q_Color& colour_);
    // The solid sphere with the own material.
    void Draw();
    // The wire sphere of the radius, circle counts and colour, unlit, with the
    // own material; the world matrix is put back afterwards.
    void DrawWire();

    // Empties the positions and fills them and the index list with the
    // icosahedron subdivided `level` times: every triangle split into four at
    // its edges' midpoints, pushed out onto the unit sphere.
    static void Subdivide(int32_t level, Q_Array<Q_Vec3>& positions, Q_Array<uint16_t>& indexList);
    // What Subdivide gives, worked out from the icosahedron.
    static void WorkOutSphere(int32_t level, Q_Array<Q_Vec3>& positions, Q_Array<uint16_t>& indexList);
    // The index of a position with exactly these coordinates, appended when
    // there is none.
    static uint16_t AddUniquePosition(Q_Array<Q_Vec3>& positions, const Q_Vec3& position);
    // One vertex per unit position: position x radius, normal = the unit
    // position, the packed colour.
    static void BuildVertices(const Q_Array<Q_Vec3>& positions, float radius, uint32_t argb,
                              Q_Array<Q_LitColorVertex>& vertexList);

  private:
    struct Built {};
    // The default sphere built from the icosahedron.
    explicit Q_RUTSphere(Built);
};

// A solid sphere built for this call.  The material, when given, is set for
// the draw, else the "Q_RUTSphere" material; either is cleared after it.
// `unused` is not read.
void Q_RUTDrawSphere(float radius, const Q_Color& colour, Q_Material* material, int32_t unused,
                     int32_t level);
// The same without the argument that is not read.
void Q_RUTDrawSphere(float radius, const Q_Color& colour, Q_Material* material, int32_t level);
// A wire sphere: `latitudeCircles` circles of constant polar angle and
// `meridianCircles` great circles through the poles, unlit, with the
// "Q_RUTSphere" material; the world matrix is put back afterwards.
void Q_RUTDrawWireSphere(float radius, uint32_t argb, int32_t meridianCircles, int32_t latitudeCircles);
