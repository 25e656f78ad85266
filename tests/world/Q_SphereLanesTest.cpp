/*
 * Checks that merging four pairs of spheres at once gives in each lane the same bits as merging
 * that pair alone. The reference applies the zero-sphere rule itself and leaves the rest to
 * Q_MergeSpheres, so the lanes are held to that function and not to values worked out by hand. The
 * tests exist only where SSE2 is available; elsewhere nothing but the includes remains.
 */
#include "Q_SphereLanes.h"

#include "Q_Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#if defined(__SSE2__)
namespace {

struct Sphere {
    float x, y, z, r;
};

struct Pair {
    const char* name;
    Sphere into, other;
};

// One sphere at a time: a zero sphere to add adds nothing, anything else
// grows the sphere as Q_MergeSpheres grows it.
Sphere MergedOneByOne(Sphere into, const Sphere& other)
{
    // Negative zero equals zero here, so a sphere of zeros with either sign adds nothing. A NaN
    // equals nothing and goes on to the merge.
    if (other.r == 0.0f && other.x == 0.0f && other.y == 0.0f && other.z == 0.0f)
        return into;
    Q_Vec3 centre(into.x, into.y, into.z);
    float radius = into.r;
    Q_MergeSpheres(centre, radius, Q_Vec3(other.x, other.y, other.z), other.r);
    return {centre.x, centre.y, centre.z, radius};
}

bool SameBits(const Sphere& a, const Sphere& b)
{
    // Comparing bytes tells -0 from 0 and lets equal NaN patterns match, which == would not do.
    // The four floats leave no padding that could differ.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(Q_SphereLanes, EachLaneGrowsItsSphereToTheBitsOfTheOneSphereMerge)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The cases aim at places where lanes could part from the single merge: zeros of both signs,
    // one sphere inside the other, equal centres, and special floats. In the overflow case the
    // centres are 6e38 apart, beyond the largest float; in the tiny one the squared offsets
    // underflow to zero.
    const std::vector<Pair> pairs = {
        {"both zero", {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"nothing to add", {3, 4, 5, 2}, {0, 0, 0, 0}},
        {"nothing to add, zeros of both signs", {3, 4, 5, 2}, {-0.0f, 0, -0.0f, -0.0f}},
        {"unset sphere takes the other", {0, 0, 0, 0}, {7, -1, 2.5f, 3}},
        {"unset with negative zeros", {-0.0f, -0.0f, 0, -0.0f}, {7, -1, 2.5f, 3}},
        {"apart", {0, 0, 1, 1}, {10, 0, 1, 2}},
        {"apart on a slant", {2, 2, 0.25f, 1.4142135f}, {6, 2, -3.75f, 2.8284271f}},
        {"the other holds it", {1, 1, 1, 1}, {1.5f, 1, 1, 3}},
        {"it holds the other", {1, 1, 1, 5}, {2, 1, 1, 1}},
        {"same centre and radius", {4, 4, 4, 2}, {4, 4, 4, 2}},
        {"same centre, larger other", {4, 4, 4, 2}, {4, 4, 4, 2.5f}},
        {"touching inside", {0, 0, 0, 3}, {1, 0, 0, 2}},
        {"zero radius points", {5, 5, 5, 0}, {9, 5, 5, 0}},
        {"centre at the origin, not zero", {0, 0, 0, 4}, {30, 0, 0, 1}},
        {"huge distance overflows", {-3e38f, 0, 0, 1}, {3e38f, 0, 0, 1}},
        {"infinite radius", {1, 2, 3, inf}, {4, 5, 6, 1}},
        {"other of infinite radius", {1, 2, 3, 1}, {4, 5, 6, inf}},
        {"not a number", {1, 2, 3, 1}, {4, nan, 6, 1}},
        {"radius not a number", {1, 2, 3, nan}, {4, 5, 6, 1}},
        {"tiny offsets", {1e-30f, 0, 0, 1e-30f}, {-1e-30f, 3e-41f, 0, 2e-30f}},
    };
    // Every pair in every lane, beside three others.
    for (size_t first = 0; first < pairs.size(); ++first) {
        Sphere into[4], other[4];
        const char* names[4];
        for (uint32_t lane = 0; lane < 4; ++lane) {
            // With 20 pairs, the first round takes pairs 0, 7, 14 and 1. As first runs over all
            // pairs, each one passes through each lane once, next to different cases, so a lane
            // that affects another is noticed.
            const Pair& pair = pairs[(first + 7 * lane) % pairs.size()];
            into[lane] = pair.into;
            other[lane] = pair.other;
            names[lane] = pair.name;
        }
        const auto lanes = [](const Sphere* s) {
            // setr puts its first argument in lane 0, so lane i holds sphere i and the stores
            // below bring it back to element i.
            return Q_SphereLanes{
                _mm_setr_ps(s[0].x, s[1].x, s[2].x, s[3].x), _mm_setr_ps(s[0].y, s[1].y, s[2].y, s[3].y),
                _mm_setr_ps(s[0].z, s[1].z, s[2].z, s[3].z), _mm_setr_ps(s[0].r, s[1].r, s[2].r, s[3].r)};
        };
        Q_SphereLanes merged = lanes(into);
        Q_MergeSphereLanes(merged, lanes(other));
        // _mm_store_ps needs addresses aligned to 16 bytes.
        alignas(16) float x[4], y[4], z[4], r[4];
        _mm_store_ps(x, merged.x);
        _mm_store_ps(y, merged.y);
        _mm_store_ps(z, merged.z);
        _mm_store_ps(r, merged.r);
        for (uint32_t lane = 0; lane < 4; ++lane) {
            const Sphere expected = MergedOneByOne(into[lane], other[lane]);
            const Sphere got{x[lane], y[lane], z[lane], r[lane]};
            EXPECT_TRUE(SameBits(got, expected))
                << names[lane] << " in lane " << lane << ": got (" << got.x << ", " << got.y << ", " << got.z
                << ", " << got.r << "), expected (" << expected.x << ", " << expected.y << ", " << expected.z
                << ", " << expected.r << ")";
        }
    }
}

} // namespace
#endif
