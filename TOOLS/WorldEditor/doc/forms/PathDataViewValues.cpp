/*
 * Holds the decisions of the pathing form: which category is shown, whether painting is on and
 * whether the clear button can be used. Load copies these values from the document, and the click
 * handlers write them back to it. Synchronise is the shared step that brings the edit flag and the
 * limits in line with the chosen category, and UpdateClearEnabled derives the button's state from
 * the index and the edit flag.
 */
#include "PathDataViewValues.h"

#include "WedDoc.h"

#include "Q_PathingCategory.h"

void CPathDataViewValues::Load(CWedDoc& doc, IWedView* sender)
{
    m_Names = {doc.m_PathingCategories[1].desc.displayName, doc.m_PathingCategories[3].desc.displayName};
    m_nIndex = IndexOfCategory(doc.m_nPassabilityCategory);
    // Category 5, for example, gives index 2, which is past the two names, so nothing is selected.
    if (m_nIndex >= int32_t(m_Names.size()))
        m_nIndex = -1;
    m_bDisplay = doc.m_bShowPassability;
    m_bEdit = doc.m_nPassabilityPaint;
    m_bEditEnabled = true;
    UpdateClearEnabled();
    if (doc.HasMap()) {
        doc.m_World.RebuildPathGrids(0);
        doc.RecomputePassability();
        Synchronise(doc, sender);
    }
}

void CPathDataViewValues::Synchronise(CWedDoc& doc, IWedView* sender)
{
    if (m_nIndex < 0)
        return;
    const int32_t category = CategoryOfIndex(m_nIndex);
    const Q_PathingCategory* world = doc.m_World.GetPathingCategory(category);
    if (!world)
        return;
    // Any category but the editable one forces the edit flag to 0. As the flag is written to
    // m_nPassabilityPaint below, going from category 3 to 1 and back leaves painting off.
    if (category == kEditableCategory) {
        m_bEditEnabled = true;
        m_bEdit = doc.m_nPassabilityPaint;
    } else {
        m_bEditEnabled = false;
        m_bEdit = 0;
    }
    m_nMaxDepth = int32_t(world->maxDepth);
    m_nMaxSlope = int32_t(world->maxSlope);
    doc.m_nPassabilityPaint = m_bEdit;
    UpdateClearEnabled();
    doc.UpdateAllViews(sender, WedOrigin::kToolForm8, WedHint::kRedraw);
}

void CPathDataViewValues::UpdateClearEnabled()
{
    // Index -1 maps to category -1, so without a selection the button is off whatever the edit
    // flag says.
    m_bClearEnabled = m_bEdit != 0 && CategoryOfIndex(m_nIndex) == kEditableCategory;
}

void CPathDataViewValues::OnCategoryChanged(CWedDoc& doc, int32_t index, IWedView* sender)
{
    // Runs while the document still holds the old category, so pending work is done for that one
    // before the switch.
    doc.MakePendingPassability();
    m_nIndex = index;
    doc.m_nPassabilityCategory = CategoryOfIndex(index);
    if (index < 0) {
        m_bDisplay = 0;
        UpdateClearEnabled();
        return;
    }
    doc.RecomputePassability();
    Synchronise(doc, sender);
    doc.UpdateAllViews(sender, WedOrigin::kToolForm8, WedHint::kRedraw);
}

void CPathDataViewValues::OnDisplayClicked(CWedDoc& doc, int32_t index, bool display, IWedView* sender)
{
    // The display shows the bits made for the category it had.
    doc.MakePendingPassability();
    m_nIndex = index;
    m_bDisplay = display ? 1 : 0;
    doc.m_nPassabilityCategory = CategoryOfIndex(index);
    doc.m_bShowPassability = m_bDisplay;
    if (index >= 0) {
        doc.UpdateAllViews(sender, WedOrigin::kToolForm8, WedHint::kRedraw);
    } else {
        m_bDisplay = 0;
        doc.m_bShowPassability = 0;
    }
}

void CPathDataViewValues::OnEditClicked(CWedDoc& doc, bool edit, IWedView* sender)
{
    m_bEdit = edit ? 1 : 0;
    doc.m_nPassabilityPaint = m_bEdit;
    UpdateClearEnabled();
    doc.UpdateAllViews(sender, WedOrigin::kToolForm8, WedHint::kRedraw);
}

bool CPathDataViewValues::OnClearClicked(CWedDoc& doc, IWedView* sender)
{
    if (!m_bClearEnabled)
        return false;
    Q_PathingCategory* world = doc.m_World.GetPathingCategory(CategoryOfIndex(m_nIndex));
    if (!world || !world->mask)
        return false;
    // A set bit means passable, so removing the user's marks fills the mask instead of zeroing it.
    world->mask->SetAll();
    doc.BumpVersion();
    doc.RecomputePassability();
    doc.UpdateAllViews(sender, WedOrigin::kToolForm8, WedHint::kRedraw);
    return true;
}
