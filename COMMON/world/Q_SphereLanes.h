// Four bounding spheres side by side, a component to a lane, and their
// growth as Q_MergeSpheres grows one sphere at a time: the same
// single-precision steps in each lane (every branch's result worked out and
// the one the branch takes kept), so each lane gets the bits the one-sphere
// code gives.  The patches' trees merge four nodes' children this way.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>

struct Q_SphereLanes {
    __m128 x, y, z, r;
};

namespace Q_SphereLanesDetail {
// Lanes where the sphere is the zero sphere (radius and centre all 0): an
// unset sphere, or nothing there.
inline __m128 IsZero(const Q_SphereLanes& s)
{
    const __m128 zero = _mm_setzero_ps();
    return _mm_and_ps(_mm_and_ps(_mm_cmpeq_ps(s.r, zero), _mm_cmpeq_ps(s.x, zero)),
                      _mm_and_ps(_mm_cmpeq_ps(s.y, zero), _mm_cmpeq_ps(s.z, zero)));
}

inline __m128 Select(__m128 mask, __m128 whereSet, __m128 elsewhere)
{
    return _mm_or_ps(_mm_and_ps(mask, whereSet), _mm_andnot_ps(mask, elsewhere));
}
} // namespace Q_SphereLanesDetail

// Sphere j of `into` grown to hold sphere j of `other` as Q_MergeSpheres
// grows it, except that a zero sphere in `other` (nothing there) adds
// nothing instead of pulling the bound out to the world's origin.
[[gnu::always_inline]] inline void Q_MergeSphereLanes(Q_SphereLanes& into, const Q_SphereLanes& other)
{
    using namespace Q_SphereLanesDetail;
    const __m128 nothing = IsZero(other);
    const __m128 unset = IsZero(into);
    const __m128 ox = _mm_sub_ps(other.x, into.x);
    const __m128 oy = _mm_sub_ps(other.y, into.y);
    const __m128 oz = _mm_sub_ps(other.z, into.z);
    const __m128 distanceSquared =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(ox, ox), _mm_mul_ps(oy, oy)), _mm_mul_ps(oz, oz));
    const __m128 k = _mm_sub_ps(other.r, into.r);
    // Neither holds the other: the enclosing sphere touches both far sides.
    const __m128 apart = _mm_cmplt_ps(_mm_mul_ps(k, k), distanceSquared);
    const __m128 distance = _mm_sqrt_ps(distanceSquared);
    // Halving is exact whether divided by 2 or multiplied by 0.5: the same
    // quotient rounded once, subnormals included.
    const __m128 merged = _mm_mul_ps(_mm_add_ps(_mm_add_ps(other.r, distance), into.r), _mm_set1_ps(0.5f));
    const __m128 shift = _mm_div_ps(_mm_sub_ps(merged, into.r), distance);
    // The other holds this one.
    const __m128 holds = _mm_andnot_ps(apart, _mm_cmpge_ps(k, _mm_setzero_ps()));
    const __m128 takeOther = _mm_andnot_ps(nothing, _mm_or_ps(unset, holds));
    const __m128 grow = _mm_andnot_ps(nothing, _mm_andnot_ps(unset, apart));
    into.x = Select(takeOther, other.x, Select(grow, _mm_add_ps(into.x, _mm_mul_ps(ox, shift)), into.x));
    into.y = Select(takeOther, other.y, Select(grow, _mm_add_ps(into.y, _mm_mul_ps(oy, shift)), into.y));
    into.z = Select(takeOther, other.z, Select(grow, _mm_add_ps(into.z, _mm_mul_ps(oz, shift)), into.z));
    into.r = Select(takeOther, other.r, Select(grow, merged, into.r));
}
#endif
