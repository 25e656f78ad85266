/*
 * Edits a copy of a brush under the dialog's rules and computes the falloff curve's points. Start
 * must come first; the setters then change m_Brush alone, so the brush passed in stays as it was
 * until a caller copies the result back.
 */
#include "BrushOptionsDlgValues.h"

#include "WedDoc.h"

#include <cmath>

void CBrushOptionsDlgValues::Start(const CTerrainBrush& brush, const CWedDoc* doc)
{
    m_Brush = brush;
    if (m_Brush.m_bConstrain)
        m_Brush.m_nHeight = m_Brush.m_nWidth;
    m_bSmoothing = m_bFactors = true;
    if (doc) {
        m_bSmoothing = doc->m_nToolMode == kSmoothToolMode;
        m_bFactors = !m_bSmoothing;
    }
}

void CBrushOptionsDlgValues::SetWidth(uint32_t width)
{
    m_Brush.m_nWidth = width;
    if (m_Brush.m_bConstrain)
        m_Brush.m_nHeight = width;
}

void CBrushOptionsDlgValues::SetHeight(uint32_t height)
{
    m_Brush.m_nHeight = height;
    if (m_Brush.m_bConstrain)
        m_Brush.m_nWidth = height;
}

float CBrushOptionsDlgValues::Hundredths(int32_t position)
{
    const float factor = float(position) / 100.0f;
    // Position 150 gives 1 and -5 gives 0.
    return factor < 0.0f ? 0.0f : (factor > 1.0f ? 1.0f : factor);
}

std::vector<WedCurvePoint> Wed_FalloffCurvePoints(float falloff, int32_t width, int32_t height)
{
    std::vector<WedCurvePoint> points;
    // A width of 1 or less yields no points, so the division by width never sees 0.
    for (int32_t x = 1; x < width; ++x) {
        const float y = float(height) * (1.0f - BiasCurve(falloff, float(x) / float(width)));
        points.push_back({x, height - int32_t(y)});
    }
    return points;
}
