// Six frustum planes taken once for many sphere classifications (a cull walks
// hundreds of spheres against the same view): a sphere is fully inside when
// its centre lies at least its radius inside every plane, and visible when it
// is fully inside or no plane has its centre more than its radius outside.
// The six distances are worked out side by side, each as Q_Plane::GetDistance
// rounds it.
#pragma once

#include "Q_Plane.h"
#include "Q_Vec3.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class Q_SphereClassifier {
  public:
    explicit Q_SphereClassifier(const Q_Plane (&planes)[6])
    {
        // Two groups of four lanes: planes 0..3, then 4 and 5 twice (a plane
        // tested twice gives the same answer).
        static constexpr int kLane[8] = {0, 1, 2, 3, 4, 5, 4, 5};
        for (int i = 0; i < 8; ++i) {
            m_a[i] = planes[kLane[i]].a;
            m_b[i] = planes[kLane[i]].b;
            m_c[i] = planes[kLane[i]].c;
            m_d[i] = planes[kLane[i]].d;
        }
    }

    // 1 when the sphere may be seen; fullyInside (may be null) says whether
    // it lies wholly inside.
    int32_t Classify(const Q_Vec3& centre, float radius, int32_t* fullyInside) const
    {
#if defined(__SSE2__)
        const __m128 x = _mm_set1_ps(centre.x);
        const __m128 y = _mm_set1_ps(centre.y);
        const __m128 z = _mm_set1_ps(centre.z);
        const __m128 outward = _mm_set1_ps(radius);
        const __m128 inward = _mm_set1_ps(-radius);
        int inside = 0xF;
        int touching = 0xF;
        for (int group = 0; group < 8; group += 4) {
            const __m128 distance = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(m_a + group), x),
                                                                     _mm_mul_ps(_mm_load_ps(m_b + group), y)),
                                                          _mm_mul_ps(_mm_load_ps(m_c + group), z)),
                                               _mm_load_ps(m_d + group));
            inside &= _mm_movemask_ps(_mm_cmple_ps(distance, inward));
            touching &= _mm_movemask_ps(_mm_cmple_ps(distance, outward));
        }
        const bool allInside = inside == 0xF;
        const bool allTouching = touching == 0xF;
#else
        bool allInside = true;
        bool allTouching = true;
        for (int i = 0; i < 6; ++i) {
            const float distance = m_a[i] * centre.x + m_b[i] * centre.y + m_c[i] * centre.z + m_d[i];
            allInside = allInside && distance <= -radius;
            allTouching = allTouching && distance <= radius;
        }
#endif
        if (fullyInside)
            *fullyInside = allInside ? 1 : 0;
        return allInside || allTouching ? 1 : 0;
    }

    // Of four spheres side by side, a bit for each that may be seen (bit i
    // for sphere i): what Classify answers for each.
    int VisibleOfFour(const Q_Vec3* centres, const float* radii) const
    {
#if defined(__SSE2__)
        const __m128 x = _mm_setr_ps(centres[0].x, centres[1].x, centres[2].x, centres[3].x);
        const __m128 y = _mm_setr_ps(centres[0].y, centres[1].y, centres[2].y, centres[3].y);
        const __m128 z = _mm_setr_ps(centres[0].z, centres[1].z, centres[2].z, centres[3].z);
        const __m128 outward = _mm_loadu_ps(radii);
        const __m128 inward = _mm_xor_ps(outward, _mm_set1_ps(-0.0f));
        __m128 inside = _mm_castsi128_ps(_mm_set1_epi32(-1));
        __m128 touching = inside;
        for (int i = 0; i < 6; ++i) {
            const __m128 distance = _mm_add_ps(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(m_a[i]), x), _mm_mul_ps(_mm_set1_ps(m_b[i]), y)),
                           _mm_mul_ps(_mm_set1_ps(m_c[i]), z)),
                _mm_set1_ps(m_d[i]));
            inside = _mm_and_ps(inside, _mm_cmple_ps(distance, inward));
            touching = _mm_and_ps(touching, _mm_cmple_ps(distance, outward));
        }
        return _mm_movemask_ps(_mm_or_ps(inside, touching));
#else
        int visible = 0;
        for (int i = 0; i < 4; ++i)
            visible |= Classify(centres[i], radii[i], nullptr) << i;
        return visible;
#endif
    }

  private:
    alignas(16) float m_a[8];
    alignas(16) float m_b[8];
    alignas(16) float m_c[8];
    alignas(16) float m_d[8];
};
