/*
 * Checks the values behind the passability form, which shows two of the document's pathing
 * categories and lets the user display, edit or clear them. The form's values and the document's
 * passability fields are changed together, so the tests call a handler and then compare both
 * sides. Loading comes first in each test that uses a document, because it puts the form on its
 * starting category. A recorder listens for the redraw hints that tell the views about a change.
 */
#include "PathDataViewValues.h"

#include "WedDoc.h"

#include "NewLevelFixture.h"
#include "DocRecorders.h"

#include "Q_PathingCategory.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A document with a new 64-tile level, whose categories come from the demo
// database.
class CPathDataViewValues_ : public NewLevelFixture {
  protected:
    // The base class must have made the document before the recorder can attach to it. If the
    // level is not ready, the recorder stays null and the document is not touched.
    void SetUp() override
    {
        NewLevelFixture::SetUp();
        if (!Ready())
            return;
        CWedDoc& doc = *m_doc;
        m_hints = std::make_unique<HintRecorder>(doc);
    }
    void TearDown() override
    {
        // The recorder was built on the document, so it goes before the base class tears that
        // down. Resetting is harmless when SetUp returned early and left it null.
        m_hints.reset();
        NewLevelFixture::TearDown();
    }

    std::unique_ptr<HintRecorder> m_hints;
};

} // namespace

TEST(CPathDataViewValues, MapsTheTwoItemsToCategoriesOneAndThree)
{
    EXPECT_EQ(CPathDataViewValues::CategoryOfIndex(0), 1);
    EXPECT_EQ(CPathDataViewValues::CategoryOfIndex(1), 3);
    // An index of -1 means that nothing is chosen, and it maps to category -1 and back, so no
    // choice survives the round trip.
    EXPECT_EQ(CPathDataViewValues::CategoryOfIndex(-1), -1);
    EXPECT_EQ(CPathDataViewValues::IndexOfCategory(3), 1);
    EXPECT_EQ(CPathDataViewValues::IndexOfCategory(1), 0);
    EXPECT_EQ(CPathDataViewValues::IndexOfCategory(-1), -1);
}

TEST_F(CPathDataViewValues_, StartsOnCategoryThreeWithEditingOffered)
{
    CWedDoc& doc = *m_doc;
    // Painting is switched on before the load, so the tick in the edit box must have been read
    // from the document.
    doc.m_nPassabilityPaint = 1;
    CPathDataViewValues values;
    values.Load(doc, nullptr);
    ASSERT_EQ(values.m_Names.size(), 2u);
    // The names follow the index of the list and not the category number: item 1 carries the name
    // of category 3.
    EXPECT_TRUE(values.m_Names[1] == doc.m_PathingCategories[3].desc.displayName);
    EXPECT_EQ(values.m_nIndex, 1);
    EXPECT_TRUE(values.m_bEditEnabled);
    EXPECT_EQ(values.m_bEdit, 1);
    EXPECT_TRUE(values.m_bClearEnabled);
    const Q_PathingCategory* category = doc.m_World.GetPathingCategory(3);
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(values.m_nMaxSlope, int32_t(category->maxSlope));
    EXPECT_EQ(values.m_nMaxDepth, int32_t(category->maxDepth));
    // The load sends exactly one hint, so opening the form redraws the views once.
    EXPECT_EQ(m_hints->Hints(), (std::vector<HintRecorder::Hint>{{WedOrigin::kToolForm8, WedHint::kRedraw}}));
}

TEST_F(CPathDataViewValues_, CategoryOneIsOnlyShownNeverEditedOrCleared)
{
    CWedDoc& doc = *m_doc;
    doc.m_nPassabilityPaint = 1;
    CPathDataViewValues values;
    values.Load(doc, nullptr);
    // Index 0 is category 1. Moving there also switches off the painting that was on, in the form
    // and in the document, so the brush cannot go on changing a category that is only shown.
    values.OnCategoryChanged(doc, 0, nullptr);
    EXPECT_EQ(doc.m_nPassabilityCategory, 1);
    EXPECT_FALSE(values.m_bEditEnabled);
    EXPECT_EQ(values.m_bEdit, 0);
    EXPECT_EQ(doc.m_nPassabilityPaint, 0);
    EXPECT_FALSE(values.m_bClearEnabled);
    // The handler refuses by itself and does not rely on the button being disabled.
    EXPECT_FALSE(values.OnClearClicked(doc, nullptr));

    // Going back offers editing again but does not resume it. Clearing follows the edit state, so
    // it stays disabled until the edit box is clicked.
    values.OnCategoryChanged(doc, 1, nullptr);
    EXPECT_TRUE(values.m_bEditEnabled);
    EXPECT_EQ(values.m_bEdit, 0);
    EXPECT_FALSE(values.m_bClearEnabled);
    values.OnEditClicked(doc, true, nullptr);
    EXPECT_EQ(doc.m_nPassabilityPaint, 1);
    EXPECT_TRUE(values.m_bClearEnabled);
}

TEST_F(CPathDataViewValues_, ClearingMakesTheWholeUserMaskPassable)
{
    CWedDoc& doc = *m_doc;
    Q_PathingCategory* category = doc.m_World.GetPathingCategory(3);
    ASSERT_NE(category, nullptr);
    ASSERT_NE(category->mask, nullptr);
    // A cleared bit is a blocked place. Bits 5 and 70 lie more than 64 apart, so a clear that
    // reached only the first word of the mask would leave bit 70 blocked.
    category->mask->ClearBit(5);
    category->mask->ClearBit(70);
    CPathDataViewValues values;
    values.Load(doc, nullptr);
    values.OnEditClicked(doc, true, nullptr);
    // Drops the hints from loading and from switching the edit mode, so the one hint expected
    // below belongs to the clear.
    m_hints->Clear();
    EXPECT_TRUE(values.OnClearClicked(doc, nullptr));
    EXPECT_TRUE(category->mask->TestBit(5));
    EXPECT_TRUE(category->mask->TestBit(70));
    EXPECT_EQ(m_hints->Hints(), (std::vector<HintRecorder::Hint>{{WedOrigin::kToolForm8, WedHint::kRedraw}}));
}

TEST_F(CPathDataViewValues_, DisplayWithoutACategoryStaysOff)
{
    CWedDoc& doc = *m_doc;
    CPathDataViewValues values;
    values.Load(doc, nullptr);
    values.OnCategoryChanged(doc, -1, nullptr);
    // Asking for the display without a category is turned down, and the tick is taken back in the
    // form too, so the box and the document agree.
    values.OnDisplayClicked(doc, -1, true, nullptr);
    EXPECT_EQ(values.m_bDisplay, 0);
    EXPECT_EQ(doc.m_bShowPassability, 0);
    EXPECT_EQ(doc.m_nPassabilityCategory, -1);
    // The same click with index 1 sets the category and the display in one call, without a
    // category change before it.
    values.OnDisplayClicked(doc, 1, true, nullptr);
    EXPECT_EQ(doc.m_bShowPassability, 1);
    EXPECT_EQ(doc.m_nPassabilityCategory, 3);
}
