#include "Q_Segment.h"

namespace {

// Clips the segment to the slab min <= p.*axis <= max; the other two
// coordinates (other1, other2) follow linearly.
bool ClipToSlab(Q_Vec3& start, Q_Vec3& end, float Q_Vec3::*axis, float Q_Vec3::*other1, float Q_Vec3::*other2,
                float min, float max)
{
    // low has the smaller coordinate; when both are equal the start counts as high.
    Q_Vec3& low = (start.*axis < end.*axis) ? start : end;
    Q_Vec3& high = (start.*axis < end.*axis) ? end : start;

    if (low.*axis >= min && high.*axis <= max)
        return true;
    if (high.*axis < min || low.*axis > max)
        return false;

    if (low.*axis < min) {
        float t = (min - low.*axis) / (high.*axis - low.*axis);
        low.*axis = low.*axis + (high.*axis - low.*axis) * t;
        low.*other1 = low.*other1 + (high.*other1 - low.*other1) * t;
        low.*other2 = low.*other2 + (high.*other2 - low.*other2) * t;
    }
    if (high.*axis > max) {
        float t = (max - low.*axis) / (high.*axis - low.*axis);
        high.*axis = low.*axis + (high.*axis - low.*axis) * t;
        high.*other1 = low.*other1 + (high.*other1 - low.*other1) * t;
        high.*other2 = low.*other2 + (high.*other2 - low.*other2) * t;
    }
    return true;
}

} // namespace

bool Q_Segment::ClipX(float min, float max)
{
    return ClipToSlab(start, end, &Q_Vec3::x, &Q_Vec3::y, &Q_Vec3::z, min, max);
}

bool Q_Segment::ClipY(float min, float max)
{
    return ClipToSlab(start, end, &Q_Vec3::y, &Q_Vec3::x, &Q_Vec3::z, min, max);
}
