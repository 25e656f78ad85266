// A view frustum cut from the rasterizer's current view, either the whole view
// or the part of it behind a rectangle of the screen, to test spheres and
// oriented boxes against.  The 3D view builds one from the rectangle dragged
// with the mouse and selects what lies inside it.
//
// A point inside the frustum has a negative signed distance to all six planes.
#pragma once

#include <cstdint>

#include "Q_Matrix4.h"
#include "Q_Plane.h"
#include "Q_Vec2.h"
#include "Q_Vec3.h"
#include "d3d/D3DTypes.h"

class Q_OBBox;

// The code of a point set or sphere that lies outside.
constexpr uint32_t Q_FRUSTUM_OUTSIDE = 0x00FFF000;

class Q_Frustum {
  public:
    enum Plane { kLeft = 0, kRight, kNear, kFar, kTop, kBottom, kPlaneCount };
    enum Ray { kLeftBottom = 0, kLeftTop, kRightTop, kRightBottom, kCentre, kRayCount };

    // Both 0 after construction and while the frustum is rebuilt, both 1 once
    // it has been built from the view.
    int32_t valid;
    int32_t validAgain;
    Q_Plane planes[kPlaneCount];
    // Unit rays from the eye through the four corners and the centre of the
    // screen area.
    Q_Vec3 rays[kRayCount];
    // The axis-aligned box around the corners.
    Q_Vec3 boundsCentre;
    Q_Vec3 boundsSize;
    // For each corner ray in order its point at the near, then at the far
    // distance from the eye.
    Q_Vec3 corners[8];

    Q_Frustum() { Clear(); }

    // Both flags 0, everything else zero.
    void Clear();

    // Builds the frustum from the rasterizer's current view: the whole view
    // for a null rectangle, else the part behind the rectangle (pixels; a
    // width or height of 0 takes the screen's size from the rasterizer, and a
    // screen without size builds nothing).  While the rasterizer is not
    // installed the frustum stays as it was.
    void Update(const RECT* rect, int32_t width, int32_t height);

    // The screen points (-1..1 across the view, +1 at the top) of the rays for
    // a rectangle in pixels (left, top, right, bottom) of a screen of the
    // given size: corners in ray order, then the centre.  A rectangle dragged
    // in any direction gives the same points.
    static void GetRectScreenPoints(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                                    int32_t height, Q_Vec2 points[kRayCount]);
    // The same for the whole view.
    static void GetViewScreenPoints(Q_Vec2 points[kRayCount]);

    // Builds rays, corners, bounds and planes from a view: the view matrix
    // (its columns are the camera's right, up and look), the eye, the near and
    // far distances and the half extents of the view at the near plane.  The
    // flags are not touched.
    void BuildFromView(const Q_Vec2 points[kRayCount], const Q_Matrix4& view, const Q_Vec3& eye,
                       float nearDistance, float farDistance, float halfWidth, float halfHeight);

    // 1 when the sphere is at least partly inside, 0 when it lies outside;
    // fullyInside 1 when it lies inside all six planes.
    int ClassifySphere(const Q_Vec3& centre, float radius, int& fullyInside) const;
    // 1 when one of the box's eight corners lies inside.  A box that encloses
    // or crosses the frustum with all its corners outside counts as outside.
    int IntersectsOBBox(const Q_OBBox& box) const;
    // 1 with code 0 when one of the points lies strictly inside all six
    // planes; 0 with code Q_FRUSTUM_OUTSIDE otherwise.
    int TestCorners(const Q_Vec3 points[8], uint32_t& code) const;

  private:
    void Build(const RECT* rect, int32_t width, int32_t height);
};
