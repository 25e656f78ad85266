/*
 * Cuts a six-plane frustum out of the rasterizer's current view and tests spheres and boxes
 * against it. Update lets Build choose five screen points, from a pixel rectangle or for the whole
 * view; BuildFromView turns them into rays, and the rays into corners, bounds and planes. The
 * plane normals point outwards, so a negative distance means inside. The tests read the planes
 * alone and not the valid flags, so the frustum has to be built before they are called.
 */
#include "Q_Frustum.h"

#include "Q_Geometry.h"
#include "Q_OBBox.h"
#include "Q_Rasterizer.h"

void Q_Frustum::Clear()
{
    valid = 0;
    validAgain = 0;
    for (Q_Plane& plane : planes)
        plane = Q_Plane(0.0f, 0.0f, 0.0f, 0.0f);
    for (Q_Vec3& ray : rays)
        ray.Clear();
    boundsCentre.Clear();
    boundsSize.Clear();
    for (Q_Vec3& corner : corners)
        corner.Clear();
}

void Q_Frustum::Update(const RECT* rect, int32_t width, int32_t height)
{
    if (!Rasterizer_IsInstalled())
        return;
    valid = 0;
    validAgain = 0;
    Build(rect, width, height);
    valid = 1;
    validAgain = 1;
}

void Q_Frustum::Build(const RECT* rect, int32_t width, int32_t height)
{
    Q_Vec2 points[kRayCount];
    if (rect) {
        if (width == 0 || height == 0)
            Rast_GetScreenSize(&width, &height);
        if (width == 0 || height == 0)
            return;
        GetRectScreenPoints(rect->left, rect->top, rect->right, rect->bottom, width, height, points);
    } else {
        GetViewScreenPoints(points);
    }
    BuildFromView(points, Rasterizer_ViewMatrix, Rasterizer_CurrentLookAt.eye,
                  Rasterizer_CurrentProjection.zNear, Rasterizer_CurrentProjection.zFar, Rasterizer_HalfWidth,
                  Rasterizer_HalfHeight);
}

void Q_Frustum::GetRectScreenPoints(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                                    int32_t height, Q_Vec2 points[kRayCount])
{
    float hw = static_cast<float>(width / 2);
    float hh = static_cast<float>(height / 2);
    float x0 = static_cast<float>(left) / hw;
    float x1 = static_cast<float>(right) / hw;
    float y0 = static_cast<float>(top) / hh;
    float y1 = static_cast<float>(bottom) / hh;
    // After the two swaps x0 is the left edge and y0 the upper one, which the named points below
    // rely on.
    if (x0 > x1) {
        float swap = x0;
        x0 = x1;
        x1 = swap;
    }
    if (y0 > y1) {
        float swap = y0;
        y0 = y1;
        y1 = swap;
    }
    // Pixel rows count downwards but screen points upwards, hence 1 - y. On an 800 x 600 screen
    // the rectangle from (200, 150) to (600, 450) gives x0 = y0 = 0.5 and x1 = y1 = 1.5, so the
    // left bottom point is (-0.5, -0.5) and the right top one (0.5, 0.5).
    points[kLeftBottom].Set(x0 - 1.0f, 1.0f - y1);
    points[kLeftTop].Set(x0 - 1.0f, 1.0f - y0);
    points[kRightTop].Set(x1 - 1.0f, 1.0f - y0);
    points[kRightBottom].Set(x1 - 1.0f, 1.0f - y1);
    points[kCentre].Set((points[kLeftBottom].x + points[kRightTop].x) * 0.5f,
                        (points[kLeftBottom].y + points[kRightTop].y) * 0.5f);
}

void Q_Frustum::GetViewScreenPoints(Q_Vec2 points[kRayCount])
{
    points[kLeftBottom].Set(-1.0f, -1.0f);
    points[kLeftTop].Set(-1.0f, 1.0f);
    points[kRightTop].Set(1.0f, 1.0f);
    points[kRightBottom].Set(1.0f, -1.0f);
    points[kCentre].Set(0.0f, 0.0f);
}

void Q_Frustum::BuildFromView(const Q_Vec2 points[kRayCount], const Q_Matrix4& view, const Q_Vec3& eye,
                              float nearDistance, float farDistance, float halfWidth, float halfHeight)
{
    const float* m = view.m;
    Q_Vec3 right(m[0], m[4], m[8]);
    Q_Vec3 up(m[1], m[5], m[9]);
    Q_Vec3 look(m[2], m[6], m[10]);

    for (int i = 0; i < kRayCount; ++i) {
        // Scaling by the half extents turns the screen point into an offset on the near plane;
        // added to nearDistance along look, it gives the ray before normalising.
        float u = points[i].x * halfWidth;
        float v = points[i].y * halfHeight;
        rays[i].Set(nearDistance * look.x + u * right.x + v * up.x,
                    nearDistance * look.y + u * right.y + v * up.y,
                    nearDistance * look.z + u * right.z + v * up.z);
        rays[i].Normalize();
    }

    // The centre ray gets no corners. Both distances are measured along each ray and not along
    // look, so the four far corners are equally far from the eye. Ray 2 fills corners 4 and 5.
    for (int i = 0; i < 4; ++i) {
        const Q_Vec3& ray = rays[i];
        corners[2 * i].Set(eye.x + ray.x * nearDistance, eye.y + ray.y * nearDistance,
                           eye.z + ray.z * nearDistance);
        corners[2 * i + 1].Set(eye.x + ray.x * farDistance, eye.y + ray.y * farDistance,
                               eye.z + ray.z * farDistance);
    }

    Q_Vec3 minimum, maximum;
    Q_GetBoundingBox(corners, 8, minimum, maximum);
    boundsSize.Set(maximum.x - minimum.x, maximum.y - minimum.y, maximum.z - minimum.z);
    boundsCentre.Set(minimum.x + boundsSize.x * 0.5f, minimum.y + boundsSize.y * 0.5f,
                     minimum.z + boundsSize.z * 0.5f);

    // The four sides pass through the eye; the near plane lies behind it, so
    // that what sits right at the eye still counts as inside.
    auto side = [&](int plane, const Q_Vec3& a, const Q_Vec3& b) {
        Q_Vec3 normal;
        // The order of the two rays decides which way the normal points. Swapping them in one of
        // the calls below would turn that plane inside out, and the tests would then reject what
        // lies in view.
        normal.Cross(a, b);
        normal.Normalize();
        planes[plane].SetFromNormalPoint(normal, eye);
    };
    side(kLeft, rays[kLeftTop], rays[kLeftBottom]);
    side(kRight, rays[kRightBottom], rays[kRightTop]);
    side(kTop, rays[kRightTop], rays[kLeftTop]);
    side(kBottom, rays[kLeftBottom], rays[kRightBottom]);

    const Q_Vec3& centre = rays[kCentre];
    Q_Vec3 backward;
    centre.Negated(backward);
    // With the backward normal and a point nearDistance behind the eye, the eye itself has the
    // signed distance -nearDistance, which is inside.
    planes[kNear].SetFromNormalPoint(backward,
                                     Q_Vec3(eye.x - nearDistance * centre.x, eye.y - nearDistance * centre.y,
                                            eye.z - nearDistance * centre.z));
    // Near and far planes stand square to the centre ray, which differs from the look direction
    // when the rectangle is off the middle of the screen.
    planes[kFar].SetFromNormalPoint(centre,
                                    Q_Vec3(eye.x + farDistance * centre.x, eye.y + farDistance * centre.y,
                                           eye.z + farDistance * centre.z));
}

int Q_Frustum::ClassifySphere(const Q_Vec3& centre, float radius, int& fullyInside) const
{
    float distances[kPlaneCount];
    for (int i = 0; i < kPlaneCount; ++i)
        distances[i] = planes[i].GetDistance(centre);

    // With radius 2, distances of -2 or less to all six planes mean fully inside, one of -1 or 2
    // still counts as partly inside, and one of 2.1 puts the sphere outside.
    bool inside = true;
    for (float distance : distances)
        inside = inside && distance <= -radius;
    if (inside) {
        fullyInside = 1;
        return 1;
    }
    fullyInside = 0;
    for (float distance : distances) {
        // Negated so that a NaN distance counts as outside.
        if (!(distance <= radius))
            return 0;
    }
    return 1;
}

int Q_Frustum::IntersectsOBBox(const Q_OBBox& box) const
{
    static const float kSigns[8][3] = {{1, 1, 1},  {1, 1, -1},  {1, -1, 1},  {1, -1, -1},
                                       {-1, 1, 1}, {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1}};
    Q_Matrix4 placement;
    placement.SetRotationTranslation(box.rotation, box.centre);
    Q_Vec3 points[8];
    for (int i = 0; i < 8; ++i) {
        // The corner is built in the box's own axes, around the origin, and only then rotated and
        // moved to the box's centre.
        points[i].Set(kSigns[i][0] * box.halfExtents.x, kSigns[i][1] * box.halfExtents.y,
                      kSigns[i][2] * box.halfExtents.z);
        points[i].Transform(placement);
    }
    uint32_t code;
    return TestCorners(points, code);
}

int Q_Frustum::TestCorners(const Q_Vec3 points[8], uint32_t& code) const
{
    for (int i = 0; i < 8; ++i) {
        // A single point has to pass all six planes by itself; points that pass different planes
        // do not add up. A point exactly on a plane, at distance 0, is not inside.
        bool inside = true;
        for (const Q_Plane& plane : planes)
            inside = inside && plane.GetDistance(points[i]) < 0.0f;
        if (inside) {
            code = 0;
            return 1;
        }
    }
    code = Q_FRUSTUM_OUTSIDE;
    return 0;
}
