// CBrushOptionsDlg's decisions, without its window.
#pragma once

#include "CBrushPalette.h"
#include "CTerrainBrush.h"

#include <cstdint>
#include <vector>

class CWedDoc;

// The brush options dialog's values over the brush it edits: the size
// trackbars and edits (kept square while constrained), softness and strength
// in hundredths, the smoothing rate, and which of them the tool uses.
class CBrushOptionsDlgValues {
  public:
    static constexpr int32_t IDD = 153;
    static constexpr int32_t IDC_WIDTH = 1013, IDC_WIDTH_EDIT = 1046;
    static constexpr int32_t IDC_HEIGHT = 1014, IDC_HEIGHT_EDIT = 1045;
    static constexpr int32_t IDC_CONSTRAIN = 1051;
    static constexpr int32_t IDC_SOFTNESS = 1015, IDC_SOFTNESS_EDIT = 1050;
    static constexpr int32_t IDC_STRENGTH = 1016, IDC_STRENGTH_EDIT = 1054;
    static constexpr int32_t IDC_FALLOFF = 1042;
    static constexpr int32_t IDC_PREVIEW = 1053;
    static constexpr int32_t IDC_SMOOTHING = 1065;
    static constexpr int32_t IDC_NAME = 1269;
    static constexpr int32_t kMinSize = 2, kMaxSize = 30;
    static constexpr int32_t kMinStrength = 1, kMaxStrength = 100;
    static constexpr int32_t kMinSmoothing = 2, kMaxSmoothing = 100;
    static constexpr size_t kMaxNameLength = 100;
    // The tool mode whose brushes smooth (Smooth Terrain).
    static constexpr uint32_t kSmoothToolMode = 64;

    // The dialog opens on `brush`; a constrained brush shows its width twice.
    void Start(const CTerrainBrush& brush, const CWedDoc* doc);
    // The smoothing rate is the Smooth tool's; softness and strength every
    // other tool's.  Without a document both are offered.
    bool IsSmoothingEnabled() const { return m_bSmoothing; }
    bool AreFactorsEnabled() const { return m_bFactors; }

    // A size trackbar or edit (the edit's text through SizeFromText first).
    void SetWidth(uint32_t width);
    void SetHeight(uint32_t height);
    void SetConstrain(bool constrain) { m_Brush.m_bConstrain = constrain ? 1 : 0; }
    // Trackbar positions in hundredths.
    void SetSoftnessPosition(int32_t position) { m_Brush.m_fSoftness = Hundredths(position); }
    void SetStrengthPosition(int32_t position) { m_Brush.m_fStrength = Hundredths(position); }
    void SetSmoothingRate(int32_t rate) { m_Brush.m_nSmoothingRate = rate; }
    // The curve control's click at x of a control `width` wide.
    void SetFalloffAt(int32_t x, int32_t width)
    {
        m_Brush.m_fFalloff = BrushOptions::FalloffFromCurveX(x, width);
    }

    int32_t SoftnessPosition() const { return BrushOptions::FactorToPosition(m_Brush.m_fSoftness); }
    int32_t StrengthPosition() const { return BrushOptions::FactorToPosition(m_Brush.m_fStrength); }

    CTerrainBrush m_Brush;

  private:
    static float Hundredths(int32_t position);

    bool m_bSmoothing = true;
    bool m_bFactors = true;
};

// The falloff curve's black pixels in a client of w x h: for x = 1 .. w - 1
// the point (x, h - trunc(h x (1 - bias(falloff, x / w)))) (row h is one past
// the bottom edge, as the control draws).
struct WedCurvePoint {
    int32_t x, y;
    bool operator==(const WedCurvePoint&) const = default;
};
std::vector<WedCurvePoint> Wed_FalloffCurvePoints(float falloff, int32_t width, int32_t height);
