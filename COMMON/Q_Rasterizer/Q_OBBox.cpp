#include "Q_OBBox.h"

#include <cmath>
#include <cstring>

#include "Q_File.h"
#include "Q_Matrix4.h"
#include "Q_RUTBox.h"
#include "Q_Rasterizer.h"

void Q_OBBox::Clear()
{
    halfExtents.Clear();
    centre.Clear();
    rotation.SetIdentity();
}

void Q_OBBox::Scale(const Q_Vec3& factors)
{
    halfExtents.x *= factors.x;
    halfExtents.y *= factors.y;
    halfExtents.z *= factors.z;
}

void Q_OBBox::SetFromMinMax(const Q_Vec3& minimum, const Q_Vec3& maximum)
{
    halfExtents.Set(std::fabs((maximum.x - minimum.x) / 2.0f), std::fabs((maximum.y - minimum.y) / 2.0f),
                    std::fabs((maximum.z - minimum.z) / 2.0f));
    centre.Set(minimum.x + halfExtents.x, minimum.y + halfExtents.y, minimum.z + halfExtents.z);
}

void Q_OBBox::SetFromBounds(float minX, float maxX, float minY, float maxY, float minZ, float maxZ)
{
    SetFromMinMax(Q_Vec3(minX, minY, minZ), Q_Vec3(maxX, maxY, maxZ));
}

void Q_OBBox::Transform(const Q_Matrix4& matrix)
{
    centre.Transform(matrix);
    rotation.RotateByMatrix(matrix);
}

void Q_OBBox::GetMinMax(Q_Vec3& minimum, Q_Vec3& maximum) const
{
    minimum.Set(centre.x - halfExtents.x, centre.y - halfExtents.y, centre.z - halfExtents.z);
    maximum.Set(centre.x + halfExtents.x, centre.y + halfExtents.y, centre.z + halfExtents.z);
}

int Q_OBBox::Read(Q_File& file)
{
    // Read into a copy so that a file that ends early leaves the box whole.
    Q_OBBox stored;
    if (!file.Read(&stored.halfExtents, 12, 1) || !file.Read(&stored.centre, 12, 1) ||
        !file.Read(&stored.rotation, 16, 1))
        return 0;
    *this = stored;
    return 1;
}

int Q_OBBox::Write(Q_File& file) const
{
    return file.Write(&halfExtents, 12, 1, 0) && file.Write(&centre, 12, 1, 0) &&
           file.Write(&rotation, 16, 1, 0);
}

namespace {

// The world matrix of the last box drawn.
Q_Matrix4 g_drawMatrix;

// Narrows [entry, exit] to the part of the ray inside one slab.  0 when the
// ray runs parallel to the slab outside it.
int ClipToSlab(float origin, float direction, float minimum, float maximum, float& entry, float& exit)
{
    if (direction == 0.0f) {
        // Parallel: the slab either holds the whole ray or none of it.
        return origin >= minimum && origin <= maximum;
    }
    float t1 = (minimum - origin) / direction;
    float t2 = (maximum - origin) / direction;
    float nearT = t1 < t2 ? t1 : t2;
    float farT = t1 < t2 ? t2 : t1;
    if (nearT > entry)
        entry = nearT;
    if (farT < exit)
        exit = farT;
    return 1;
}

} // namespace

int Q_OBBox::IntersectRay(const Q_Vec3& origin, const Q_Vec3& direction, Q_Vec3* hit) const
{
    // Into the box's frame: turned by the inverse rotation about the centre,
    // where the box is the axis-aligned span centre +/- half extents.
    Q_Quaternion inverse = rotation;
    inverse.Conjugate();
    Q_Matrix4 toBox(inverse);
    Q_Vec3 o(origin.x - centre.x, origin.y - centre.y, origin.z - centre.z);
    o.Transform(toBox);
    o.Set(o.x + centre.x, o.y + centre.y, o.z + centre.z);
    Q_Vec3 d = direction;
    d.Transform(toBox);

    Q_Vec3 minimum, maximum;
    GetMinMax(minimum, maximum);

    float entry = -3.4028235e38f;
    float exit = 3.4028235e38f;
    if (!ClipToSlab(o.x, d.x, minimum.x, maximum.x, entry, exit) ||
        !ClipToSlab(o.y, d.y, minimum.y, maximum.y, entry, exit) ||
        !ClipToSlab(o.z, d.z, minimum.z, maximum.z, entry, exit))
        return 0;
    // Empty, or wholly behind the origin.
    if (entry > exit || exit < 0.0f)
        return 0;

    bool inside = o.x >= minimum.x && o.x <= maximum.x && o.y >= minimum.y && o.y <= maximum.y &&
                  o.z >= minimum.z && o.z <= maximum.z;
    float t = inside ? exit : entry;
    if (hit)
        hit->Set(origin.x + t * direction.x, origin.y + t * direction.y, origin.z + t * direction.z);
    return 1;
}

int Q_OBBox::OverlapsXY(const Q_OBBox& other) const
{
    if (std::fabs(centre.x - other.centre.x) > other.halfExtents.x + halfExtents.x)
        return 0;
    return std::fabs(centre.y - other.centre.y) > other.halfExtents.y + halfExtents.y ? 0 : 1;
}

void Q_OBBox::Draw(const Q_Color& colour) const
{
    g_drawMatrix.SetRotationTranslation(rotation, centre);
    Rasterizer_SetWorld(g_drawMatrix);
    Q_RUTDrawBox(halfExtents.x * 2.0f, halfExtents.y * 2.0f, halfExtents.z * 2.0f, colour);
}
