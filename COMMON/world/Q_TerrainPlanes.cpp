// The eight-lane row functions of the terrain's planes and normals, built for
// AVX whatever the rest of the program is built for, and run only where the
// processor has it.  Each lane takes the single-precision steps of the plain
// code in the same order (no fused multiply-add: it rounds once where the
// plain code rounds twice), so every width gives the same bits.
#include "Q_TerrainPlanes.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define Q_TERRAIN_PLANES_EIGHT 1
#endif

namespace Q_TerrainPlanes {

#if defined(Q_TERRAIN_PLANES_EIGHT)

// Everything down to the pop, lambdas included, is built for AVX.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx")
#endif

namespace {

inline void Normalised8(__m256& x, __m256& y, __m256& z)
{
    const __m256 sum =
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(x, x), _mm256_mul_ps(y, y)), _mm256_mul_ps(z, z));
    const __m256 length = _mm256_sqrt_ps(sum);
    // A zero vector stays as it is: a scale of 1 leaves every lane's bits.
    const __m256 zero = _mm256_cmp_ps(length, _mm256_setzero_ps(), _CMP_EQ_OQ);
    const __m256 one = _mm256_set1_ps(1.0f);
    // Selected with bitwise operations: a blend by the mask's sign bits would
    // want integer lanes of eight, which AVX without AVX2 lacks.
    const __m256 scale =
        _mm256_or_ps(_mm256_and_ps(zero, one), _mm256_andnot_ps(zero, _mm256_div_ps(one, length)));
    x = _mm256_mul_ps(x, scale);
    y = _mm256_mul_ps(y, scale);
    z = _mm256_mul_ps(z, scale);
}

inline __m256 Negated8(__m256 v)
{
    return _mm256_xor_ps(v, _mm256_set1_ps(-0.0f));
}

// Eight vectors of four components (a, b, c, d of eight tiles) as eight
// records of four: record k's four floats to `at(k)`.
template <class At> inline void StoreTransposed(__m256 a, __m256 b, __m256 c, __m256 d, const At& at)
{
    const __m256 ab0 = _mm256_unpacklo_ps(a, b); // a0 b0 a1 b1 | a4 b4 a5 b5
    const __m256 ab1 = _mm256_unpackhi_ps(a, b); // a2 b2 a3 b3 | a6 b6 a7 b7
    const __m256 cd0 = _mm256_unpacklo_ps(c, d);
    const __m256 cd1 = _mm256_unpackhi_ps(c, d);
    const __m256 r0 = _mm256_shuffle_ps(ab0, cd0, 0x44); // record 0 | record 4
    const __m256 r1 = _mm256_shuffle_ps(ab0, cd0, 0xEE); // record 1 | record 5
    const __m256 r2 = _mm256_shuffle_ps(ab1, cd1, 0x44);
    const __m256 r3 = _mm256_shuffle_ps(ab1, cd1, 0xEE);
    at(0, _mm256_castps256_ps128(r0));
    at(1, _mm256_castps256_ps128(r1));
    at(2, _mm256_castps256_ps128(r2));
    at(3, _mm256_castps256_ps128(r3));
    at(4, _mm256_extractf128_ps(r0, 1));
    at(5, _mm256_extractf128_ps(r1, 1));
    at(6, _mm256_extractf128_ps(r2, 1));
    at(7, _mm256_extractf128_ps(r3, 1));
}

} // namespace

uint32_t ComputeRowPlanesEight(const float* top, const float* bottom, float y, uint32_t cx, uint32_t last,
                               Q_TerrainVertex* out, RowSlopes& slopes)
{
    const __m256 zero = _mm256_setzero_ps();
    const __m256 two = _mm256_set1_ps(2.0f);
    const __m256 minusTwo = _mm256_set1_ps(-2.0f);
    const __m256 four = _mm256_set1_ps(4.0f);
    const __m256 yy = _mm256_set1_ps(y);
    const __m256 y2 = _mm256_add_ps(yy, two);
    const __m256i steps = _mm256_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14);
    for (; cx + 8 <= last; cx += 8) {
        const __m256 h00 = _mm256_loadu_ps(top + cx);
        const __m256 h10 = _mm256_loadu_ps(top + cx + 1);
        const __m256 h01 = _mm256_loadu_ps(bottom + cx);
        const __m256 h11 = _mm256_loadu_ps(bottom + cx + 1);
        // The columns' x (2 cx + 2k) as integers made floats, as the plain
        // code converts them.
        const __m128i base = _mm_set1_epi32(int(2 * cx));
        const __m256 x =
            _mm256_cvtepi32_ps(_mm256_setr_m128i(_mm_add_epi32(base, _mm256_castsi256_si128(steps)),
                                                 _mm_add_epi32(base, _mm256_extractf128_si256(steps, 1))));
        // (2, 0, h10 - h00) x (0, 2, h01 - h00)
        const __m256 dz1 = _mm256_sub_ps(h10, h00);
        const __m256 dz2 = _mm256_sub_ps(h01, h00);
        __m256 ax = _mm256_sub_ps(_mm256_mul_ps(zero, dz2), _mm256_mul_ps(dz1, two));
        __m256 ay = _mm256_sub_ps(_mm256_mul_ps(dz1, zero), _mm256_mul_ps(two, dz2));
        __m256 az = four;
        Normalised8(ax, ay, az);
        const __m256 ad = Negated8(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(ax, x), _mm256_mul_ps(ay, yy)),
                                                 _mm256_mul_ps(az, h00)));
        // (0, 2, h11 - h10) x (-2, 2, h01 - h10)
        const __m256 e1 = _mm256_sub_ps(h11, h10);
        const __m256 e2 = _mm256_sub_ps(h01, h10);
        __m256 bx = _mm256_sub_ps(_mm256_mul_ps(two, e2), _mm256_mul_ps(e1, two));
        __m256 by = _mm256_sub_ps(_mm256_mul_ps(e1, minusTwo), _mm256_mul_ps(zero, e2));
        __m256 bz = four;
        Normalised8(bx, by, bz);
        const __m256 x2 = _mm256_add_ps(x, two);
        const __m256 bd = Negated8(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(bx, x2), _mm256_mul_ps(by, y2)),
                                                 _mm256_mul_ps(bz, h11)));
        _mm256_storeu_ps(&slopes.a1[cx], ax);
        _mm256_storeu_ps(&slopes.b1[cx], ay);
        _mm256_storeu_ps(&slopes.c1[cx], az);
        _mm256_storeu_ps(&slopes.a2[cx], bx);
        _mm256_storeu_ps(&slopes.b2[cx], by);
        _mm256_storeu_ps(&slopes.c2[cx], bz);
        if (out) {
            Q_TerrainVertex* at = out + cx;
            StoreTransposed(ax, ay, az, ad,
                            [&](uint32_t k, __m128 plane) { _mm_storeu_ps(&at[k].plane1.a, plane); });
            StoreTransposed(bx, by, bz, bd,
                            [&](uint32_t k, __m128 plane) { _mm_storeu_ps(&at[k].plane2.a, plane); });
        }
    }
    return cx;
}

uint32_t ComputeRowNormalsEight(Q_TerrainVertex* row, const RowSlopes& slopes, const RowSlopes& above,
                                uint32_t cx, uint32_t last)
{
    const __m256 six = _mm256_set1_ps(6.0f);
    for (; cx + 8 <= last; cx += 8) {
        // The six triangles in the plain code's order, from a sum of 0.
        const auto mean = [&](const float* own1, const float* own2, const float* up1, const float* up2) {
            __m256 sum = _mm256_add_ps(_mm256_setzero_ps(), _mm256_loadu_ps(own1 + cx));
            sum = _mm256_add_ps(sum, _mm256_loadu_ps(own1 + cx - 1));
            sum = _mm256_add_ps(sum, _mm256_loadu_ps(own2 + cx - 1));
            sum = _mm256_add_ps(sum, _mm256_loadu_ps(up2 + cx - 1));
            sum = _mm256_add_ps(sum, _mm256_loadu_ps(up1 + cx));
            sum = _mm256_add_ps(sum, _mm256_loadu_ps(up2 + cx));
            return _mm256_div_ps(sum, six);
        };
        __m256 nx = mean(slopes.a1, slopes.a2, above.a1, above.a2);
        __m256 ny = mean(slopes.b1, slopes.b2, above.b1, above.b2);
        __m256 nz = mean(slopes.c1, slopes.c2, above.c1, above.c2);
        Normalised8(nx, ny, nz);
        Q_TerrainVertex* at = row + cx;
        // Three floats each: the height after the normal is not written.
        StoreTransposed(nx, ny, nz, _mm256_setzero_ps(), [&](uint32_t k, __m128 normal) {
            float* to = at[k].normal;
            _mm_storel_pi(reinterpret_cast<__m64*>(to), normal);
            _mm_store_ss(to + 2, _mm_movehl_ps(normal, normal));
        });
    }
    return cx;
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

RowLanes WidestRowLanes()
{
    // The processor's features are looked up here once (before the
    // program's own start they may not have been yet); the answer includes
    // whether the system keeps the wide registers across switches.
    static const RowLanes widest = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") ? RowLanes::Eight : RowLanes::Four;
    }();
    return widest;
}

#else

uint32_t ComputeRowPlanesEight(const float*, const float*, float, uint32_t cx, uint32_t, Q_TerrainVertex*,
                               RowSlopes&)
{
    return cx;
}

uint32_t ComputeRowNormalsEight(Q_TerrainVertex*, const RowSlopes&, const RowSlopes&, uint32_t cx, uint32_t)
{
    return cx;
}

RowLanes WidestRowLanes()
{
#if defined(__SSE2__)
    return RowLanes::Four;
#else
    return RowLanes::One;
#endif
}

#endif

} // namespace Q_TerrainPlanes
