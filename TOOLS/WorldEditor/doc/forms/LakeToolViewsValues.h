// What the lake tool's form and the clouds tool's form decide, without their
// windows: the values their controls show, the rules between them, and what
// each change does to the document, the terrain and the lakes.
#pragma once

#include "WedWaterGather.h"

#include "Q_Color.h"
#include "Q_Vec3.h"

#include <cstdint>
#include <string>

class CWedDoc;
class IWedView;

// The lake tool's form: water translucency painting, the lake depth and the
// depth colours every lake is drawn with, and the water gather points.
class CEditLakeViewValues {
  public:
    static constexpr int IDC_PALETTE = 1042;
    static constexpr int IDC_PAINT_TRANSLUCENCY = 1260;
    static constexpr int IDC_USE_FIXED = 1401;
    static constexpr int IDC_FIXED = 1014;
    static constexpr int IDC_RESET_TRANSLUCENCY = 1400;
    static constexpr int IDC_MAX_DEPTH_LABEL = 1093;
    static constexpr int IDC_MAX_DEPTH = 1094;
    static constexpr int IDC_COLOR_START_LABEL = 1095;
    static constexpr int IDC_COLOR_START = 1242;
    static constexpr int IDC_COLOR_END_LABEL = 1096;
    static constexpr int IDC_COLOR_END = 1243;
    static constexpr int IDC_RANGE_TEXT = 1247;
    static constexpr int IDC_RANGE_START_LABEL = 1245;
    static constexpr int IDC_RANGE_START = 1013;
    static constexpr int IDC_RANGE_END_LABEL = 1246;
    static constexpr int IDC_RANGE_END = 1015;
    static constexpr int IDC_GENERATE = 1012;
    static constexpr int IDC_DENSITY_LABEL = 1394;
    static constexpr int IDC_DENSITY = 1016;
    static constexpr int IDC_CLEAR = 1398;
    // Deepest lake the depth edit takes.
    static constexpr uint32_t kMaxDepthLimit = 32;

    // The values of the document.
    void Load(CWedDoc& doc);

    // The trackbars' ranges for the current maximum depth.
    int32_t GetStartRangeMax() const { return int32_t(m_nMaxDepth) - 1; }
    int32_t GetEndRangeMax() const { return int32_t(m_nMaxDepth); }

    // The depth edit's text changed.  A depth of 1 to 32 becomes the
    // document's (the colour range is kept inside it); anything else is
    // refused and false returned, the old depth kept for the edit to show.
    bool OnMaxDepthText(CWedDoc& doc, const std::string& text);
    // The swatches' colours (alpha 1); the lakes are coloured again when
    // either packed colour changed.
    void OnColorsChosen(CWedDoc& doc, const Q_Color& start, const Q_Color& end, IWedView* sender);
    // A trackbar moved; the members hold every trackbar's position.  The end
    // depth stays below the start depth + 1.
    void OnScroll(CWedDoc& doc, IWedView* sender);
    // "Paint Water Translucency" clicked (the member holds the new state):
    // "Use Fixed Value" is cleared and offered only while painting.
    void OnPaintTranslucencyClicked(CWedDoc& doc);
    void OnUseFixedClicked(CWedDoc& doc);
    // "Reset Water Translucency": asks first; every patch is refreshed.
    void OnResetTranslucency(CWedDoc& doc);
    void OnGenerateWaterPoints(CWedDoc& doc, IWedView* sender);
    void OnClearWaterPoints(CWedDoc& doc, IWedView* sender);

    int32_t m_bPaintTranslucency = 0;
    int32_t m_bUseFixed = 0;
    int32_t m_nFixed = 40; // hundredths
    uint32_t m_nMaxDepth = 1;
    int32_t m_nColorStart = 0;
    int32_t m_nColorEnd = 1;
    int32_t m_nDensity = 80;
    bool m_bUseFixedEnabled = false;
    bool m_bFixedEnabled = false;
    Q_Color m_ColorStart;
    Q_Color m_ColorEnd;

  private:
    void RecolorLakes(CWedDoc& doc, IWedView* sender);
};

// The clouds tool's form: the wind and the humidity the cloud layer follows.
class CCloudsViewValues {
  public:
    static constexpr int IDC_DIRECTION = 1013;
    static constexpr int IDC_MAX_WIND_LABEL = 1273;
    static constexpr int IDC_MAX_WIND = 1272;
    static constexpr int IDC_INITIAL_LABEL = 1277;
    static constexpr int IDC_INITIAL = 1276;
    static constexpr int IDC_MIN_LABEL = 1279;
    static constexpr int IDC_MIN = 1278;
    static constexpr int IDC_MAX_LABEL = 1283;
    static constexpr int IDC_MAX = 1282;
    static constexpr int IDC_RAIN = 1393;

    // The terrain's settings; the dial shows the terrain's wind direction
    // (45 degrees without a terrain or a direction).
    void Load(CWedDoc& doc);
    // A slider moved; the members hold every slider's position.  The
    // humidity limits follow the initial humidity; with a terrain every
    // setting is written to it.  The wind direction is written only when the
    // dial itself moved, so other sliders never turn the wind.
    void OnScroll(CWedDoc& doc, IWedView* sender, bool directionMoved);

    // The wind blows along (0, 1) turned by 360 - direction degrees.
    static Q_Vec3 WindVector(int32_t direction);
    // The dial position of a wind vector (0..359); 45 for a zero vector.
    static int32_t DirectionOf(const Q_Vec3& wind);
    // The share of the maximum wind speed (0..1) for a humidity between the
    // limits; 0 when the limits are equal or crossed.
    static float WindSpeed(int32_t maxWind, int32_t initial, int32_t min, int32_t max);

    int32_t m_nDirection = 45;
    int32_t m_nMaxWind = 1;
    int32_t m_nInitial = 0;
    int32_t m_nMin = 0;
    int32_t m_nMax = 100;
};
