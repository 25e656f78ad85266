/*
 * Keeps the position of a dial slider, turns it into an angle, a knob place, text and pixels, and
 * turns mouse points and keys back into a position. UpdateDialRegion must run before points are
 * tested or the dial is painted, as centre and radius are 0 until then. A press on the dial starts
 * a drag, and moves and the release then follow the pointer even off the dial. The handlers change
 * only the model and return what the window has to do: capture, redraw and the codes for the
 * owner.
 */
#include "CRoundSliderModel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

int32_t Channel(uint32_t colour, int shift)
{
    return int32_t((colour >> shift) & 0xFF);
}

} // namespace

// The two escaped bytes are the degree sign in UTF-8, so position 90 shows as 90 with that sign.
CRoundSliderModel::CRoundSliderModel() : m_strText("%ld\xC2\xB0") {}

void CRoundSliderModel::SetRange(int32_t min, int32_t max)
{
    m_nMin = min;
    m_nMax = std::max(min, max);
    // Pulls the old position into the new range; the clamp needs min <= max, which the line above
    // ensures.
    SetPos(m_nPos);
}

void CRoundSliderModel::SetPos(int32_t pos)
{
    m_nPos = std::clamp(pos, m_nMin, m_nMax);
}

std::string CRoundSliderModel::GetFormattedText() const
{
    // Only the position's conversions are taken from the format; anything
    // else in it is text, so no format can read arguments that are not there.
    std::string out;
    const std::string& f = m_strText;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') {
            out += f[i];
            continue;
        }
        // Near the end compare looks at fewer characters, so a final percent sign matches no
        // conversion and is kept as text. Each step of i skips the rest of the conversion, and the
        // loop skips one more.
        if (f.compare(i, 2, "%%") == 0) {
            out += '%';
            i += 1;
        } else if (f.compare(i, 3, "%ld") == 0 || f.compare(i, 3, "%li") == 0) {
            out += std::to_string(m_nPos);
            i += 2;
        } else if (f.compare(i, 2, "%d") == 0 || f.compare(i, 2, "%i") == 0) {
            out += std::to_string(m_nPos);
            i += 1;
        } else {
            out += '%';
        }
    }
    return out;
}

void CRoundSliderModel::UpdateDialRegion(int32_t clientWidth, int32_t clientHeight)
{
    // A client area of 100 x 60 with knob radius 7 gives s = 60, the centre at 30, 30 and a dial
    // radius of 22.
    const int32_t s = std::max(0, std::min(clientWidth, clientHeight));
    m_nCentreX = s / 2;
    m_nCentreY = s / 2;
    // A control smaller than its knob still has a dial, of radius 0.
    m_nDialRadius = std::max(0, s / 2 - m_nKnobRadius - 1);
    // The clamp still applies: in a range of 10 to 50 the position becomes 10.
    SetPos(0);
}

bool CRoundSliderModel::IsOnDial(int32_t x, int32_t y) const
{
    // The circle inscribed in the dial's square (0, 0, s, s).
    const int64_t r = m_nCentreX;
    const int64_t dx = x - m_nCentreX;
    const int64_t dy = y - m_nCentreY;
    return dx * dx + dy * dy <= r * r;
}

int32_t CRoundSliderModel::GetPositionAngle() const
{
    // Counts both ends, so the maximum stops one step short of the minimum's angle. In a range of
    // 0 to 99, position 25 gives 25 * 360 / 100 = 90 degrees, or 270 when inverted.
    const int64_t span = int64_t(m_nMax) - m_nMin + 1;
    int64_t angle = ((int64_t(m_nPos) - m_nMin) * 360 / span + m_nZeroAngle + 360) % 360;
    if (angle < 0)
        angle += 360;
    // Angle 0 becomes 360 here, which is the same direction.
    if (m_bInverted)
        angle = 360 - angle;
    return int32_t(angle);
}

void CRoundSliderModel::GetKnobCentre(int32_t& x, int32_t& y) const
{
    const double angle = GetPositionAngle() / kDegreesPerRadian;
    const double r = m_nDialRadius - 1;
    // Sine goes with x and minus cosine with y, because 0 degrees points up and client y grows
    // downward.
    x = int32_t(m_nCentreX + std::sin(angle) * r);
    y = int32_t(m_nCentreY - std::cos(angle) * r);
}

bool CRoundSliderModel::SetPosFromPoint(int32_t x, int32_t y)
{
    // Mirroring x undoes the inversion, so the rest can work clockwise.
    const int32_t dx = m_bInverted ? m_nCentreX - x : x - m_nCentreX;
    const int32_t dy = y - m_nCentreY; // client y grows downward
    double a;
    if (dx != 0) {
        // atan covers only the right half, so the left half adds 180. Offset (10, -10) gives 90 -
        // 45 = 45 degrees, and (-10, 0) gives 90 + 180 = 270.
        a = 90.0 - std::atan(double(-dy) / double(dx)) * kDegreesPerRadian;
        if (dx < 0)
            a += 180.0;
    } else {
        // Avoids dividing by zero straight above or below; the centre itself counts as below.
        a = dy >= 0 ? 180.0 : 0.0;
    }
    a -= m_nZeroAngle;
    while (a < 0.0)
        a += 360.0;
    while (a >= 360.0)
        a -= 360.0;
    const int64_t span = int64_t(m_nMax) - m_nMin + 1;
    // The reverse of GetPositionAngle: with 100 positions from 0, 90 degrees gives 25. The minimum
    // keeps rounding from passing the range's end.
    const int32_t pos = std::min(m_nMax, int32_t(m_nMin + int64_t(double(span) * a / 360.0)));
    if (pos == m_nPos)
        return false;
    m_nPos = pos;
    return true;
}

WedDialReaction CRoundSliderModel::OnLeftDown(int32_t x, int32_t y)
{
    WedDialReaction r;
    if (m_bDragging || !IsOnDial(x, y))
        return r;
    r.handled = true;
    m_bMoved = false;
    m_bDragging = true;
    r.capture = true;
    // A press where the position already is starts the drag but sends no code.
    if (SetPosFromPoint(x, y)) {
        m_bMoved = true;
        r.notify.push_back(WedScrollCode::kThumbTrack);
    }
    r.redraw = true;
    return r;
}

WedDialReaction CRoundSliderModel::OnMouseMove(int32_t x, int32_t y)
{
    WedDialReaction r;
    if (!m_bDragging)
        return r;
    r.handled = true;
    if (SetPosFromPoint(x, y)) {
        m_bMoved = true;
        r.notify.push_back(WedScrollCode::kThumbTrack);
        r.redraw = true;
    }
    return r;
}

WedDialReaction CRoundSliderModel::OnLeftUp(int32_t x, int32_t y)
{
    WedDialReaction r;
    if (!m_bDragging)
        return r;
    r.handled = true;
    m_bDragging = false;
    r.release = true;
    if (SetPosFromPoint(x, y)) {
        r.notify.push_back(WedScrollCode::kThumbTrack);
        m_bMoved = true;
    }
    // The closing code follows the last track code, and only when the drag changed the position.
    if (m_bMoved) {
        r.notify.push_back(WedScrollCode::kThumbPosition);
        m_bMoved = false;
    }
    r.redraw = true;
    return r;
}

// The position stays where the drag left it and no code is sent. After OnLeftUp both flags are
// already false, so a call then changes nothing.
void CRoundSliderModel::OnCaptureLost()
{
    m_bDragging = false;
    m_bMoved = false;
}

int32_t CRoundSliderModel::StepWrapped(int32_t step) const
{
    // The range is never empty (max >= min), so the wrap always ends.
    const int64_t span = int64_t(m_nMax) + 1 - m_nMin;
    int64_t p = int64_t(m_nPos) + step - m_nMin;
    // The remainder keeps the sign in C++: in 0 to 359, position 0 with step -1 gives -1, and
    // adding the span makes it 359.
    p %= span;
    if (p < 0)
        p += span;
    return int32_t(p + m_nMin);
}

WedDialReaction CRoundSliderModel::OnKeyDown(WedDialKey key)
{
    WedDialReaction r;
    WedScrollCode code;
    int32_t step;
    switch (key) {
    case WedDialKey::kPageUp: step = -m_nPageSize; code = WedScrollCode::kPageUp; break;
    case WedDialKey::kPageDown: step = m_nPageSize; code = WedScrollCode::kPageDown; break;
    case WedDialKey::kLeft:
    case WedDialKey::kUp: step = -m_nLineSize; code = WedScrollCode::kLineUp; break;
    case WedDialKey::kRight:
    case WedDialKey::kDown: step = m_nLineSize; code = WedScrollCode::kLineDown; break;
    case WedDialKey::kHome:
    // Taken without moving the dial, so the window's default handling does not see them.
    case WedDialKey::kEnd: r.handled = true; return r;
    default: return r;
    }
    r.handled = true;
    m_nPos = StepWrapped(step);
    r.redraw = true;
    // Sent even when the wrap ends on the same position, unlike the mouse codes.
    r.notify.push_back(code);
    return r;
}

WedDialReaction CRoundSliderModel::OnKeyUp(WedDialKey key)
{
    WedDialReaction r;
    switch (key) {
    case WedDialKey::kPageUp:
    case WedDialKey::kPageDown:
    case WedDialKey::kLeft:
    case WedDialKey::kUp:
    case WedDialKey::kRight:
    case WedDialKey::kDown:
        r.handled = true;
        r.notify.push_back(WedScrollCode::kEndTrack);
        break;
    case WedDialKey::kHome:
    case WedDialKey::kEnd: r.handled = true; break;
    default: break;
    }
    return r;
}

// The cosine fades the weight around the circle: offset (-1, -1) has theta -2.356, so phi is about
// 0 and the weight 1, while (1, 1) has phi near -3.141 and a weight near 0.
double Wed_ShadedCircleWeight(int32_t dx, int32_t dy)
{
    const double theta = std::atan2(double(dy), double(dx));
    double phi = -theta - 2.356;
    if (phi < -3.1415)
        phi += 6.293;
    else if (phi > 3.1415)
        phi = 6.293 - phi;
    return (std::cos(phi) + 1.0) / 2.0;
}

uint32_t Wed_MixColour(uint32_t a, uint32_t b, double w)
{
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        // Half of 0xFF and half of 0x00 is 127.5, cut to 127. The top byte of the result stays 0.
        const double v = w * Channel(a, shift) + (1.0 - w) * Channel(b, shift);
        out |= uint32_t(std::clamp(int32_t(v), 0, 255)) << shift;
    }
    return out;
}

// Traces one eighth of the circle and mirrors it: radius 3 steps through (0, 3), (1, 3), (2, 2).
// Points on the axes and diagonals come twice. A negative radius gives no points, which Paint
// needs for the inner rings of a small dial.
std::vector<std::pair<int32_t, int32_t>> Wed_CircleOffsets(int32_t radius, bool everyOther)
{
    std::vector<std::pair<int32_t, int32_t>> points;
    if (radius < 0)
        return points;
    int32_t x = 0;
    int32_t y = radius;
    int32_t d = 1 - radius;
    bool draw = true;
    while (x <= y) {
        if (draw) {
            const std::pair<int32_t, int32_t> eight[8] = {{x, y},  {y, x},  {-x, y},  {-y, x},
                                                          {x, -y}, {y, -x}, {-x, -y}, {-y, -x}};
            points.insert(points.end(), std::begin(eight), std::end(eight));
        }
        if (everyOther)
            draw = !draw;
        // d tells whether the next point would leave the circle; from 0 up, y moves in by one as
        // well.
        if (d < 0) {
            d += 2 * x + 3;
        } else {
            d += 2 * (x - y) + 5;
            --y;
        }
        ++x;
    }
    return points;
}

void CRoundSliderModel::Paint(std::vector<uint32_t>& pixels, int32_t width, int32_t height,
                              const WedDialColours& c, bool focused) const
{
    if (width <= 0 || height <= 0) {
        pixels.clear();
        return;
    }
    pixels.assign(size_t(width) * size_t(height), c.face);
    const auto plot = [&](int32_t x, int32_t y, uint32_t colour) {
        // Clips each point, since rings and knob may reach past the picture.
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[size_t(y) * size_t(width) + size_t(x)] = colour;
    };
    const int32_t r = m_nDialRadius;
    const int32_t cx = m_nCentreX;
    const int32_t cy = m_nCentreY;

    // A sunken outer ring, a raised inner ring.
    Wed_ShadedCircle(cx, cy, r, c.darkShadow, c.highlight, plot);
    Wed_ShadedCircle(cx, cy, r - 1, c.shadow, c.light, plot);
    int32_t kx, ky;
    GetKnobCentre(kx, ky);
    Wed_ShadedCircle(cx, cy, r - 3, c.highlight, c.darkShadow, plot);
    Wed_ShadedCircle(cx, cy, r - 4, c.light, c.shadow, plot);

    // The knob: raised, or sunken while it is dragged.
    const int32_t k = m_nKnobRadius;
    // Filled with the face colour after the rings, so that they do not show through the knob.
    for (int32_t y = ky - k; y <= ky + k; ++y)
        for (int32_t x = kx - k; x <= kx + k; ++x)
            if ((x - kx) * (x - kx) + (y - ky) * (y - ky) <= k * k)
                plot(x, y, c.face);
    if (!m_bDragging) {
        Wed_ShadedCircle(kx, ky, k - 1, c.highlight, c.darkShadow, plot);
        Wed_ShadedCircle(kx, ky, k - 2, c.light, c.shadow, plot);
    } else {
        Wed_ShadedCircle(kx, ky, k - 1, c.darkShadow, c.highlight, plot);
        Wed_ShadedCircle(kx, ky, k - 2, c.shadow, c.light, plot);
    }
    if (focused)
        for (const auto& [dx, dy] : Wed_CircleOffsets(k - 4, true))
            plot(kx + dx, ky + dy, 0x000000);
}
