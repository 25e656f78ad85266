/*
 * Converts between the document's height-tool settings and whole trackbar positions, clamping on
 * load and writing back when a control is used.
 */
#include "HeightToolFormsValues.h"

#include "WedDoc.h"

#include <cmath>

void CFlattenViewValues::Load(const CWedDoc& doc)
{
    // Truncates toward zero, so -3.7 shows as -3; NaN shows as 0.
    const float height = std::isnan(doc.m_fFlattenHeight) ? 0.0f : std::trunc(doc.m_fFlattenHeight);
    // The limits are compared as floats because converting an out-of-range float to an integer is
    // undefined.
    m_nHeight =
        height < float(kMinHeight) ? kMinHeight : (height > float(kMaxHeight) ? kMaxHeight : int32_t(height));
    m_bConstrain = doc.m_bFlattenFixed;
}

void CFlattenViewValues::OnConstrainClicked(CWedDoc& doc) const
{
    if (m_bConstrain) {
        doc.m_bFlattenFixed = 1;
        doc.m_fFlattenHeight = float(m_nHeight);
    } else {
        doc.m_bFlattenFixed = 0;
    }
}

void CFlattenViewValues::OnHeightScrolled(CWedDoc& doc) const
{
    doc.m_fFlattenHeight = float(m_nHeight);
}

// --- Roughen ---

void CRoughenViewValues::Load(const CWedDoc& doc)
{
    // Rounds, unlike the height: 0.496 shows as 50. NaN falls back to 50 too.
    const float position = std::isnan(doc.m_fRoughenRange) ? 50.0f : std::round(doc.m_fRoughenRange * 100.0f);
    m_nRange = position < float(kMinRange) ? kMinRange
                                           : (position > float(kMaxRange) ? kMaxRange : int32_t(position));
}

void CRoughenViewValues::OnRangeScrolled(CWedDoc& doc) const
{
    doc.m_fRoughenRange = float(double(m_nRange) / 100.0);
}
