/*
 * Compares Q_SphereClassifier, both for one sphere and for four at a time, with a plain loop over
 * the planes. Fixed seeds produce 3 * 20 * 50 * 4 = 12000 spheres, and the answers must match
 * exactly, including those on the border.
 */
#include "Q_SphereClassifier.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The rule as the front end states it, one plane at a time.
int32_t Reference(const Q_Plane (&planes)[6], const Q_Vec3& centre, float radius, int32_t& fullyInside)
{
    // Distances are negative on the inner side. Inside needs the centre at least a radius behind
    // the planes, touching allows it up to a radius in front; equality counts for both.
    bool inside = true;
    bool touching = true;
    for (const Q_Plane& plane : planes) {
        const float distance = plane.GetDistance(centre);
        inside = inside && distance <= -radius;
        touching = touching && distance <= radius;
    }
    fullyInside = inside ? 1 : 0;
    return inside || touching ? 1 : 0;
}

// Numbers from a fixed seed, in [-range, range), a few of them whole.
struct Numbers {
    uint32_t seed;
    float Next(float range)
    {
        // Unsigned arithmetic wraps at 32 bits, so the sequence repeats from run to run.
        seed = seed * 1103515245u + 12345u;
        // Sixteen middle bits, 0 to 65535, become -1 up to just below 1; 32768 gives 0.
        const float unit = float((seed >> 8) & 0xFFFF) / 32768.0f - 1.0f;
        // The top four bits are 0 for one seed value in sixteen, and the result is then cut to a
        // whole number.
        return (seed >> 28) == 0 ? float(int(unit * range)) : unit * range;
    }
};

TEST(Q_SphereClassifier, EverySphereIsClassifiedAsTheRuleClassifiesIt)
{
    struct Case {
        const char* name;
        uint32_t seed;
        float spread; // of the centres, against planes about 10 units from the origin
    };
    const Case cases[] = {{"spheres around the view", 1, 30.0f},
                          {"spheres near the planes", 2, 12.0f},
                          {"spheres far out", 3, 1000.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Numbers numbers{c.seed};
        for (int frustum = 0; frustum < 20; ++frustum) {
            Q_Plane planes[6];
            for (Q_Plane& plane : planes) {
                Q_Vec3 normal(numbers.Next(1.0f), numbers.Next(1.0f), numbers.Next(1.0f));
                normal.Normalize();
                plane = Q_Plane(normal.x, normal.y, normal.z, -10.0f + numbers.Next(2.0f));
            }
            const Q_SphereClassifier view(planes);
            for (int group = 0; group < 50; ++group) {
                Q_Vec3 centres[4];
                float radii[4];
                for (int i = 0; i < 4; ++i) {
                    centres[i].Set(numbers.Next(c.spread), numbers.Next(c.spread), numbers.Next(c.spread));
                    // Radii run from 0 up to just below 16; the fourth sphere is a mere point.
                    radii[i] = i == 3 ? 0.0f : numbers.Next(8.0f) + 8.0f;
                }
                // One sphere touching a plane from outside: its distance is
                // its radius.
                radii[2] = planes[group % 6].GetDistance(centres[2]);
                // Bit i of the result belongs to sphere i.
                const int visible = view.VisibleOfFour(centres, radii);
                for (int i = 0; i < 4; ++i) {
                    int32_t expectedInside = 0;
                    const int32_t expected = Reference(planes, centres[i], radii[i], expectedInside);
                    int32_t inside = 7;
                    ASSERT_EQ(view.Classify(centres[i], radii[i], &inside), expected)
                        << "frustum " << frustum << ", sphere " << group * 4 + i;
                    ASSERT_EQ(inside, expectedInside);
                    ASSERT_EQ((visible >> i) & 1, expected) << "side by side, sphere " << group * 4 + i;
                }
            }
        }
    }
}

} // namespace
