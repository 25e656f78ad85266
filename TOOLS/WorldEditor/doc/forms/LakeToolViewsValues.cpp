/*
 * Moves values between the lake and clouds forms and the document, with the form's fields standing
 * for its controls. Loading truncates stored floats to control positions; the handlers expect the
 * fields to hold the new positions already, settle conflicts between them and write the result
 * back. Lake changes that affect colour end in a recolouring of the lakes, a patch refresh and a
 * redraw hint. Cloud changes go to the terrain and, if there is one, to the 3D view.
 */
#include "LakeToolViewsValues.h"

#include "CMapMarker.h"
#include "WedDdx.h"
#include "WedDoc.h"
#include "WedStrings.h"
#include "WedViewServices.h"

#include "Q_Terrain.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// NaN and infinities become 0, since converting them to an integer is undefined; the lake form's
// callers then clamp the result into range.
int32_t Truncate(float value)
{
    return std::isfinite(value) ? int32_t(value) : 0;
}

} // namespace

// --- the lake tool's form ---

void CEditLakeViewValues::Load(CWedDoc& doc)
{
    m_ColorStart = doc.m_LakeColorStart;
    m_ColorEnd = doc.m_LakeColorEnd;
    m_nMaxDepth = uint32_t(std::clamp(Truncate(doc.m_fMaxLakeDepth), 1, int32_t(kMaxDepthLimit)));
    m_nColorStart = std::clamp(Truncate(doc.m_fColorRangeStart), 0, GetStartRangeMax());
    m_nColorEnd = std::clamp(Truncate(doc.m_fColorRangeEnd), 1, GetEndRangeMax());
    m_nDensity = doc.m_nWaterPointDensity;
    m_bPaintTranslucency = doc.m_nLakeToolMode;
    m_bUseFixed = doc.m_nLakeToolValue;
    m_nFixed = std::clamp(Truncate(doc.m_fFixedTranslucency * 100.0f), 1, 100);
    m_bUseFixedEnabled = m_bPaintTranslucency != 0;
    m_bFixedEnabled = m_bUseFixed != 0;
}

// Rejected text leaves both the form and the document as they were, because all the checks come
// before the first write.
bool CEditLakeViewValues::OnMaxDepthText(CWedDoc& doc, const std::string& text)
{
    const std::optional<uint32_t> depth = Wed_ParseUInt(text);
    // A lake needs some depth for its colour range (0 would leave the range
    // trackbars without a position).
    if (!depth || *depth < 1 || *depth > kMaxDepthLimit)
        return false;
    m_nMaxDepth = *depth;
    // Typing the same depth again does not raise the version.
    if (doc.m_fMaxLakeDepth != float(m_nMaxDepth))
        doc.BumpVersion();
    doc.m_fMaxLakeDepth = float(m_nMaxDepth);
    // The colour range stays inside the new depth, its end below its start;
    // the lakes take the range they are now coloured by.
    const float oldStart = doc.m_fColorRangeStart, oldEnd = doc.m_fColorRangeEnd;
    m_nColorStart = std::clamp(m_nColorStart, 0, GetStartRangeMax());
    // The end is clamped after the start because its lower limit is the new start plus one, which
    // keeps the range at least one wide.
    m_nColorEnd = std::clamp(m_nColorEnd, m_nColorStart + 1, GetEndRangeMax());
    doc.m_fColorRangeStart = float(m_nColorStart);
    doc.m_fColorRangeEnd = float(m_nColorEnd);
    if (doc.m_fColorRangeStart != oldStart || doc.m_fColorRangeEnd != oldEnd)
        RecolorLakes(doc, nullptr);
    return true;
}

// Reads the colours and range from the document, so callers store them there first. The hint goes
// out with a null sender, so no view is left out of it; without a terrain, or when ColorAll
// returns false, nothing is refreshed.
void CEditLakeViewValues::RecolorLakes(CWedDoc& doc, IWedView* sender)
{
    (void)sender;
    Q_Terrain* terrain = doc.GetTerrain();
    if (!terrain)
        return;
    if (doc.m_Lakes.ColorAll(doc)) {
        terrain->RefreshAllPatches(0, 0);
        doc.UpdateAllViews(nullptr, WedOrigin::kToolForm2, WedHint::kRedraw);
    }
}

void CEditLakeViewValues::OnColorsChosen(CWedDoc& doc, const Q_Color& start, const Q_Color& end, IWedView* sender)
{
    // The old values are taken before the overwrite, so that confirming the same two colours
    // neither raises the version nor recolours the lakes.
    const uint32_t oldStart = doc.m_LakeColorStart.packed, oldEnd = doc.m_LakeColorEnd.packed;
    doc.m_LakeColorStart = start;
    doc.m_LakeColorEnd = end;
    m_ColorStart = start;
    m_ColorEnd = end;
    if (start.packed != oldStart || end.packed != oldEnd) {
        doc.BumpVersion();
        RecolorLakes(doc, sender);
    }
}

void CEditLakeViewValues::OnScroll(CWedDoc& doc, IWedView* sender)
{
    const float oldStart = doc.m_fColorRangeStart, oldEnd = doc.m_fColorRangeEnd;
    // The start wins a conflict and pushes the end ahead of it: start 12 with end 9 makes the end
    // 13.
    if (m_nColorStart >= m_nColorEnd)
        m_nColorEnd = m_nColorStart + 1;
    doc.m_fColorRangeStart = float(m_nColorStart);
    doc.m_fColorRangeEnd = float(m_nColorEnd);
    doc.m_fFixedTranslucency = float(m_nFixed) / 100.0f;
    // Scrolling the translucency or density alone just stores the value, without a new version or
    // a recolouring.
    if (doc.m_fColorRangeStart != oldStart || doc.m_fColorRangeEnd != oldEnd) {
        doc.BumpVersion();
        RecolorLakes(doc, sender);
    }
    doc.m_nWaterPointDensity = m_nDensity;
}

// Switching translucency painting on or off drops the fixed-value choice both in the form and in
// the document, so the fixed trackbar stays disabled until that box is set again.
void CEditLakeViewValues::OnPaintTranslucencyClicked(CWedDoc& doc)
{
    m_bUseFixed = 0;
    m_bUseFixedEnabled = m_bPaintTranslucency != 0;
    m_bFixedEnabled = false;
    doc.m_nLakeToolMode = m_bPaintTranslucency;
    doc.m_nLakeToolValue = 0;
}

void CEditLakeViewValues::OnUseFixedClicked(CWedDoc& doc)
{
    m_bFixedEnabled = m_bUseFixed != 0;
    doc.m_nLakeToolValue = m_bUseFixed;
}

void CEditLakeViewValues::OnResetTranslucency(CWedDoc& doc)
{
    const WedAnswer answer =
        doc.ShowMessage(IDS_RESTORE_TRANSLUCENCIES, WedButtons::kYesNo, WedIcon::kQuestion);
    Q_Terrain* terrain = doc.GetTerrain();
    if (!terrain)
        return;
    // Without a message sink the box answers Yes, so the reset goes ahead.
    if (answer == WedAnswer::kYes) {
        terrain->ResetWaterTranslucency();
        doc.BumpVersion();
    }
    terrain->RefreshAllPatches(0, 0);
}

void CEditLakeViewValues::OnGenerateWaterPoints(CWedDoc& doc, IWedView* sender)
{
    (void)sender;
    Wed_GenerateWaterGatherPoints(doc);
    doc.UpdateAllViews(nullptr, WedOrigin::kToolForm2, WedHint::kRedraw);
}

void CEditLakeViewValues::OnClearWaterPoints(CWedDoc& doc, IWedView* sender)
{
    (void)sender;
    Wed_ClearWaterGatherPoints(doc);
    doc.UpdateAllViews(nullptr, WedOrigin::kToolForm2, WedHint::kRedraw);
}

// --- the clouds tool's form ---

Q_Vec3 CCloudsViewValues::WindVector(int32_t direction)
{
    // (0, 1) turned by 360 - direction degrees: clockwise by the direction.
    const double angle = double(360 - direction) * std::numbers::pi / 180.0;
    // Direction 0 points along +y and 90 along +x: for 90 the angle is 270 degrees, giving (1, 0).
    const double x = -std::sin(angle), y = std::cos(angle);
    // Removes rounding residue: the cosine of 270 degrees comes out as a tiny non-zero number and
    // would otherwise leave a slight y part.
    auto clean = [](double v) { return std::fabs(v) < 1e-9 ? 0.0f : float(v); };
    return Q_Vec3(clean(x), clean(y), 0.0f);
}

// The inverse of WindVector, to the nearest whole degree, with a result from 0 to 359. The
// vector's length does not matter.
int32_t CCloudsViewValues::DirectionOf(const Q_Vec3& wind)
{
    // Written as a negated test so that NaN is caught along with a vector too short to have a
    // direction; both give the form's default of 45.
    if (!(wind.x * wind.x + wind.y * wind.y > 1e-12f))
        return 45;
    // Passing x before y measures the angle clockwise from +y, as WindVector does. A wind of (-1,
    // 0) gives -90, which becomes 270 below.
    double degrees = std::atan2(double(wind.x), double(wind.y)) * 180.0 / std::numbers::pi;
    int32_t direction = int32_t(std::lround(degrees));
    direction %= 360;
    if (direction < 0)
        direction += 360;
    return direction;
}

// Scales the maximum wind by where the initial humidity lies between its limits: maximum 50,
// initial 60, limits 20 and 100 give 0.5 * 40 / 80 = 0.25.
float CCloudsViewValues::WindSpeed(int32_t maxWind, int32_t initial, int32_t min, int32_t max)
{
    // An empty or reversed range means no wind, and it keeps the division below from dividing by
    // zero.
    if (max <= min)
        return 0.0f;
    const float speed = float(maxWind) / 100.0f * float(initial - min) / float(max - min);
    return std::clamp(speed, 0.0f, 1.0f);
}

void CCloudsViewValues::Load(CWedDoc& doc)
{
    // Without a terrain the direction and maximum wind show these defaults, while the humidity
    // fields keep what they held.
    m_nDirection = 45;
    m_nMaxWind = 1;
    Q_Terrain* terrain = doc.GetTerrain();
    if (!terrain)
        return;
    m_nDirection = DirectionOf(terrain->m_windDirection);
    m_nMaxWind = Truncate(terrain->m_fMaxWindSpeed);
    m_nInitial = Truncate(terrain->m_fInitialHumidity);
    m_nMin = Truncate(terrain->m_fMinHumidity);
    m_nMax = Truncate(terrain->m_fMaxHumidity);
}

void CCloudsViewValues::OnScroll(CWedDoc& doc, IWedView* sender, bool directionMoved)
{
    // The initial humidity wins and moves the limit it crosses: initial 10 with minimum 20 lowers
    // the minimum to 10. This comes before WindSpeed, which then gets an initial value inside the
    // limits.
    if (m_nInitial < m_nMin)
        m_nMin = m_nInitial;
    else if (m_nInitial > m_nMax)
        m_nMax = m_nInitial;
    Q_Terrain* terrain = doc.GetTerrain();
    if (!terrain)
        return;
    // Rewritten just for its own control, because the form holds whole degrees: moving another
    // trackbar would otherwise round the stored wind and reset its length to one.
    if (directionMoved)
        terrain->m_windDirection = WindVector(m_nDirection);
    terrain->m_fMaxWindSpeed = float(m_nMaxWind);
    terrain->SetWindSpeed(WindSpeed(m_nMaxWind, m_nInitial, m_nMin, m_nMax));
    // The view takes humidity as 0 to 1, whereas the terrain fields below keep the trackbar's
    // scale, so 60 is sent as 0.6.
    if (IWedViewServices* view = doc.GetViewServices())
        view->SetCloudHumidity(float(m_nInitial) / 100.0f);
    terrain->m_fInitialHumidity = float(m_nInitial);
    terrain->m_fMinHumidity = float(m_nMin);
    terrain->m_fMaxHumidity = float(m_nMax);
    doc.BumpVersion();
    // Passes the sender on, unlike the lake handlers, so the view that made the change is not told
    // of it.
    doc.UpdateAllViews(sender, WedOrigin::kToolForm3, WedHint::kCloudDisplay);
}
