// What the dial slider decides, apart from its window: a trackbar's range,
// position, line and page size shown as an angle on a circular dial with a
// knob; the position follows the mouse around the dial and the keys step it
// with wrap-around.  Every change it reports carries one of the trackbar
// scroll codes below, which the dial's owner filters as it would a slider's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The trackbar scroll codes a dial (and the forms that listen to it) use.
enum class WedScrollCode : int32_t {
    kLineUp = 0,
    kLineDown = 1,
    kPageUp = 2,
    kPageDown = 3,
    kThumbPosition = 4,
    kThumbTrack = 5,
    kTop = 6,
    kBottom = 7,
    kEndTrack = 8,
};

// The keys the dial reacts to; every other key is the window's default.
enum class WedDialKey { kPageUp, kPageDown, kLeft, kUp, kRight, kDown, kHome, kEnd, kOther };

// What a key or mouse message did.
struct WedDialReaction {
    bool handled = false;               // false: the window's default handling
    bool redraw = false;                // the dial must be drawn again
    bool capture = false;               // take the mouse and the focus
    bool release = false;               // let the mouse go
    std::vector<WedScrollCode> notify;  // codes for the owner, in order
};

// The colours a dial is drawn with (0x00RRGGBB each).
struct WedDialColours {
    uint32_t face = 0xF0F0F0;       // button face
    uint32_t darkShadow = 0x696969; // 3D dark shadow
    uint32_t highlight = 0xFFFFFF;  // button highlight
    uint32_t shadow = 0xA0A0A0;     // button shadow
    uint32_t light = 0xE3E3E3;      // 3D light
};

class CRoundSliderModel {
  public:
    CRoundSliderModel();

    // The trackbar's own values.  A range whose maximum lies below its minimum
    // is taken as an empty range at the minimum.
    void SetRange(int32_t min, int32_t max);
    int32_t GetRangeMin() const { return m_nMin; }
    int32_t GetRangeMax() const { return m_nMax; }
    // The position, clamped into the range.
    void SetPos(int32_t pos);
    int32_t GetPos() const { return m_nPos; }
    void SetLineSize(int32_t size) { m_nLineSize = size; }
    void SetPageSize(int32_t size) { m_nPageSize = size; }

    // The text in the middle: a printf-style format in UTF-8 whose "%ld" (or
    // "%d", "%i") takes the position and "%%" is a percent sign; empty shows
    // no text.
    void SetText(const std::string& format) { m_strText = format; }
    const std::string& GetText() const { return m_strText; }
    std::string GetFormattedText() const;
    // Setting the knob radius does not lay the dial out again.
    void SetKnobRadius(int32_t radius) { m_nKnobRadius = radius; }
    int32_t GetKnobRadius() const { return m_nKnobRadius; }
    // Degrees: the angle shown for the range's minimum.
    void SetZeroAngle(int32_t angle) { m_nZeroAngle = angle; }
    int32_t GetZeroAngle() const { return m_nZeroAngle; }
    // Positions run counter-clockwise.
    void SetInverted(bool inverted) { m_bInverted = inverted; }
    bool GetInverted() const { return m_bInverted; }

    // Lays the dial out in a client area: the dial fills the largest square at
    // the top left, and the position goes back to 0 (a resize resets it).
    void UpdateDialRegion(int32_t clientWidth, int32_t clientHeight);
    int32_t GetCentreX() const { return m_nCentreX; }
    int32_t GetCentreY() const { return m_nCentreY; }
    int32_t GetDialRadius() const { return m_nDialRadius; }
    // Whether a client point lies on the dial (the circle inscribed in its square).
    bool IsOnDial(int32_t x, int32_t y) const;

    // The angle the position is drawn at, in degrees: 0 straight up, growing
    // clockwise.
    int32_t GetPositionAngle() const;
    // The knob's centre in client pixels.
    void GetKnobCentre(int32_t& x, int32_t& y) const;
    // Sets the position from the direction of a client point seen from the
    // centre; true when the position changed.
    bool SetPosFromPoint(int32_t x, int32_t y);

    bool IsDragging() const { return m_bDragging; }

    WedDialReaction OnLeftDown(int32_t x, int32_t y);
    WedDialReaction OnMouseMove(int32_t x, int32_t y);
    WedDialReaction OnLeftUp(int32_t x, int32_t y);
    // A drag that ends without a button release (the mouse was taken away).
    void OnCaptureLost();
    WedDialReaction OnKeyDown(WedDialKey key);
    WedDialReaction OnKeyUp(WedDialKey key);

    // Draws the dial (rings, knob, focus circle; not the text) into a picture
    // of width × height pixels, 0x00RRGGBB, rows from the top.
    void Paint(std::vector<uint32_t>& pixels, int32_t width, int32_t height, const WedDialColours& colours,
               bool focused) const;

  private:
    int32_t StepWrapped(int32_t step) const;

    int32_t m_nCentreX = 0;
    int32_t m_nCentreY = 0;
    int32_t m_nDialRadius = 0;
    int32_t m_nZeroAngle = 0;
    bool m_bInverted = false;
    std::string m_strText;
    int32_t m_nKnobRadius = 7;
    bool m_bDragging = false;
    bool m_bMoved = false;

    int32_t m_nMin = 0;
    int32_t m_nMax = 359;
    int32_t m_nPos = 0;
    int32_t m_nLineSize = 1;
    int32_t m_nPageSize = 10;
};

// The bevelled circle the dial is drawn from: the midpoint tracing of a circle
// of `radius` around (cx, cy), each point coloured between `a` (strongest at
// the upper left) and `b` (at the lower right).  `plot` receives x, y and the
// colour (0x00RRGGBB).
template <typename Plot>
void Wed_ShadedCircle(int32_t cx, int32_t cy, int32_t radius, uint32_t a, uint32_t b, Plot&& plot);
// The weight of colour `a` at a point offset (dx, dy) from the centre, y down.
double Wed_ShadedCircleWeight(int32_t dx, int32_t dy);
// The colour w × a + (1 − w) × b per channel, truncated.
uint32_t Wed_MixColour(uint32_t a, uint32_t b, double w);
// The eight symmetric points of every step of the midpoint tracing, in order;
// `everyOther` keeps only every second step (the dotted focus circle).
std::vector<std::pair<int32_t, int32_t>> Wed_CircleOffsets(int32_t radius, bool everyOther);

template <typename Plot>
void Wed_ShadedCircle(int32_t cx, int32_t cy, int32_t radius, uint32_t a, uint32_t b, Plot&& plot)
{
    for (const auto& [dx, dy] : Wed_CircleOffsets(radius, false))
        plot(cx + dx, cy + dy, Wed_MixColour(a, b, Wed_ShadedCircleWeight(dx, dy)));
}
