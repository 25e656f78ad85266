/*
 * Checks the flatten and roughen forms, which copy document values into trackbar positions on Load
 * and write them back when a control changes. Each test sets the form's members as the controls
 * would and then calls the handler, since the handler reads those members.
 */
#include "HeightToolFormsValues.h"

#include "WedDoc.h"

#include "DocFixture.h"

#include <gtest/gtest.h>

namespace {

class HeightToolForms : public DocFixture {};

} // namespace

TEST_F(HeightToolForms, FlattenFixesTheHeightOnlyWhileConstrained)
{
    CWedDoc& doc = Doc();
    CFlattenViewValues values;
    values.Load(doc);
    EXPECT_EQ(values.m_nHeight, 0);
    EXPECT_FALSE(values.IsTrackbarEnabled());

    values.m_bConstrain = 1;
    values.m_nHeight = -17;
    values.OnConstrainClicked(doc);
    EXPECT_EQ(doc.m_bFlattenFixed, 1);
    // With the box ticked, the click itself carries the height over; later scrolls follow it.
    EXPECT_EQ(doc.m_fFlattenHeight, -17.0f);
    values.m_nHeight = 12;
    values.OnHeightScrolled(doc);
    EXPECT_EQ(doc.m_fFlattenHeight, 12.0f);

    values.m_bConstrain = 0;
    values.OnConstrainClicked(doc);
    EXPECT_EQ(doc.m_bFlattenFixed, 0);
    // Unticking ends the constraint but keeps the last height.
    EXPECT_EQ(doc.m_fFlattenHeight, 12.0f);

    // A new form shows the document's values, the height truncated into range.
    doc.m_bFlattenFixed = 1;
    doc.m_fFlattenHeight = -7.9f;
    CFlattenViewValues again;
    again.Load(doc);
    // The fraction is cut towards zero, so -7.9 gives -7 and not -8.
    EXPECT_EQ(again.m_nHeight, -7);
    EXPECT_TRUE(again.IsTrackbarEnabled());
    doc.m_fFlattenHeight = 480.0f;
    again.Load(doc);
    // 480 is beyond the trackbar and is held at its top, 50.
    EXPECT_EQ(again.m_nHeight, 50);
}

TEST_F(HeightToolForms, RoughenRangeFollowsTheTrackbarInHundredths)
{
    CWedDoc& doc = Doc();
    CRoughenViewValues values;
    values.Load(doc);
    EXPECT_EQ(values.m_nRange, 50);
    struct Case {
        int32_t position;
        float range;
    };
    for (const Case c : {Case{200, 2.0f}, Case{1, 0.01f}, Case{50, 0.5f}}) {
        values.m_nRange = c.position;
        values.OnRangeScrolled(doc);
        EXPECT_FLOAT_EQ(doc.m_fRoughenRange, c.range) << c.position;
    }
    // A new form shows the range in use.
    doc.m_fRoughenRange = 1.37f;
    CRoughenViewValues again;
    again.Load(doc);
    EXPECT_EQ(again.m_nRange, 137);
    doc.m_fRoughenRange = 9.0f;
    again.Load(doc);
    // 9.0 would be position 900; the trackbar ends at 200, which is 2.0.
    EXPECT_EQ(again.m_nRange, 200);
}
