/*
 * Turns mouse drags into rotations of a stored unit vector and paints a lit ball whose highlight
 * shows where that vector points. SetVector and OnDrag alter the vector and only mark it changed;
 * callbacks and repainting wait for the next Draw, which then clears the marks. SetPictureSize has
 * to run before a ball can appear, since RenderBall paints nothing while the radius is 0. The
 * background is painted on sizing alone, so RenderBall must leave the pixels outside the disc
 * untouched.
 */
#include "CVectorTrackballModel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

double Channel(uint32_t colour, int shift)
{
    return double((colour >> shift) & 0xFF);
}

} // namespace

void CVectorTrackballModel::SetVector(double x, double y, double z)
{
    m_dX = x;
    m_dY = -y;
    m_dZ = z;
    Normalise();
    m_bChanged = true;
}

void CVectorTrackballModel::GetVector(double& x, double& y, double& z) const
{
    x = m_dX;
    y = -m_dY;
    z = m_dZ;
}

void CVectorTrackballModel::Normalise()
{
    const double lengthSquared = m_dX * m_dX + m_dY * m_dY + m_dZ * m_dZ;
    if (!(lengthSquared > 1e-6)) { // also a vector with a NaN in it
        m_dX = 0.0;
        m_dY = 0.0;
        m_dZ = 1.0;
        return;
    }
    const double length = std::sqrt(lengthSquared);
    m_dX /= length;
    m_dY /= length;
    m_dZ /= length;
}

void CVectorTrackballModel::SetPictureSize(int32_t width, int32_t height)
{
    m_nWidth = std::max(0, width);
    m_nHeight = std::max(0, height);
    // A 64 x 48 picture gives (48 - 2) / 2 = 22; an empty one gives -1, which the outer max turns
    // into 0.
    m_nRadius = std::max(0, (std::min(m_nWidth, m_nHeight) - 2) / 2);
    m_nRadiusSquared = m_nRadius * m_nRadius;
    m_nCentreX = m_nWidth / 2;
    m_nCentreY = m_nHeight / 2;
    m_Picture.assign(size_t(m_nWidth) * size_t(m_nHeight), 0);
    m_bPictureCreated = true;
    PaintBackground();
    m_bNeedsRender = true;
}

void CVectorTrackballModel::PaintBackground()
{
    if (m_nHeight <= 0)
        return;
    double c[3] = {Channel(m_BackTop, 16), Channel(m_BackTop, 8), Channel(m_BackTop, 0)};
    const double step[3] = {(Channel(m_BackBottom, 16) - c[0]) / m_nHeight,
                            (Channel(m_BackBottom, 8) - c[1]) / m_nHeight,
                            (Channel(m_BackBottom, 0) - c[2]) / m_nHeight};
    for (int32_t y = 0; y < m_nHeight; ++y) {
        // The running values stay fractional and are cut only here. Red going from 0 to 140 over
        // 100 rows steps by 1.4, so the last row gets 138 and the bottom colour itself is not
        // reached.
        const uint32_t colour = (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | uint32_t(c[2]);
        std::fill_n(m_Picture.begin() + std::ptrdiff_t(y) * m_nWidth, m_nWidth, colour);
        for (int k = 0; k < 3; ++k)
            c[k] += step[k];
    }
}

void CVectorTrackballModel::RenderBall()
{
    if (m_nRadius <= 0)
        return;
    const double radius = m_nRadius;
    for (int32_t j = 0; j < m_nHeight; ++j) {
        for (int32_t i = 0; i < m_nWidth; ++i) {
            const int32_t di = i - m_nCentreX;
            const int32_t dj = j - m_nCentreY;
            if (di * di + dj * dj > m_nRadiusSquared)
                continue;
            const double nx = di / radius;
            const double ny = dj / radius;
            // At the rim, rounding can push the term slightly below 0, and the square root would
            // then give NaN.
            const double nz = std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny));
            const double dot = nx * m_dX + ny * m_dY + nz * m_dZ;
            const double d = std::max(dot, 0.0);
            // The base is the z of the vector mirrored about the surface normal, so it peaks where
            // the reflection points straight at the viewer; the exponent narrows the spot.
            const double s = std::pow(std::max(2.0 * dot * nz - m_dZ, 0.0), m_dShininess);
            uint32_t colour = 0;
            for (int shift = 16; shift >= 0; shift -= 8) {
                const double v = d * Channel(m_Diffuse, shift) + s * Channel(m_Specular, shift) +
                                 Channel(m_Ambient, shift);
                // The cap keeps a bright channel out of its neighbour's bits: blue at the centre
                // of a highlight facing the viewer sums to 200 + 200 + 20 = 420 and is stored as
                // 255.
                colour |= uint32_t(std::min(255.0, std::floor(v))) << shift;
            }
            m_Picture[size_t(j) * size_t(m_nWidth) + size_t(i)] = colour;
        }
    }
}

const std::vector<uint32_t>& CVectorTrackballModel::Draw(bool pressed, bool focused)
{
    // Both edge tests compare with the previous draw's state, so they must come before m_bPressed
    // is overwritten.
    if (!m_bPressed && pressed)
        m_bHaveLastPoint = false;
    if (m_bPressed && !pressed && focused && m_pfnRelease)
        m_pfnRelease(float(m_dX), float(-m_dY), float(m_dZ), m_pReleaseUser);
    m_bFocused = focused;
    m_bPressed = pressed;
    // The flag is cleared only after the callback, so a vector set from inside it is rendered by
    // this same draw but not reported again.
    if (m_bChanged && m_pfnChange)
        m_pfnChange(float(m_dX), float(-m_dY), float(m_dZ), m_pChangeUser);
    if (m_bChanged || m_bNeedsRender) {
        RenderBall();
        m_bChanged = false;
        m_bNeedsRender = false;
    }
    return m_Picture;
}

bool CVectorTrackballModel::OnDrag(int32_t x, int32_t y)
{
    const int32_t dx = m_bHaveLastPoint ? x - m_nLastX : 0;
    const int32_t dy = m_bHaveLastPoint ? y - m_nLastY : 0;
    m_nLastX = x;
    m_nLastY = y;
    m_bHaveLastPoint = true;
    // The sensitivity is in pixels per radian: 25 pixels at 50 turn the ball by 0.5. The first
    // move of a drag has no earlier point, so both angles are 0 and only the point is stored.
    const double a = -dy / m_dSensitivity;
    const double b = dx / m_dSensitivity;
    if (a == 0.0 && b == 0.0)
        return false;
    const double c = std::cos(a), s = std::sin(a);
    const double e = std::cos(b), f = std::sin(b);
    // Turns about the x axis by a, then about the y axis by b; g is the z between the two turns.
    // From (0, 0, 1), 25 pixels to the right give about (0.48, 0, 0.88).
    const double g = s * m_dY + c * m_dZ;
    const double x1 = g * f + e * m_dX;
    const double y1 = m_dY * c - s * m_dZ;
    double z1 = g * e - f * m_dX;
    m_dX = x1;
    m_dY = y1;
    m_dZ = z1;
    if (m_bHemisphereLock && z1 < 0.0) {
        // Flattening z shortens the vector, so it has to be normalised again.
        m_dZ = 0.0;
        Normalise();
    }
    m_bChanged = true;
    return true;
}
