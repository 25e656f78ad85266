/*
 * Joins the tool forms of the editor to the document: form values are loaded from its fields, and
 * each user action is written back to them. Brush forms are matched by class name to one
 * brush-file field, and a palette that already holds brushes is saved before it is loaded again,
 * so its edits and chosen file survive. The path-data form also drives the world's pathing
 * categories and has the views redraw after the document has changed. Handlers of the flatten and
 * roughen forms read the form's own members, so the caller stores the control's new state there
 * first.
 */
#include "WedToolForms.h"

#include "WedDoc.h"

#include "Q_PathingCategory.h"
#include "win32/Win32Text.h"

#include <cmath>
#include <cstring>

namespace {

// Ties a form class to its settings key and, through a pointer to member, to the document's field,
// so one table serves both the lookup of the name and that of the key. Two forms may share a
// field: CForestView and CRiceView both use the "Veggie" file, so a file saved by one is what the
// other loads next.
struct FormBrushFile {
    const char* formClass;
    const char* key;
    Q_String CWedDoc::*name;
};

// The brush forms and the setting each keeps its brush file under.
constexpr FormBrushFile kFormBrushFiles[] = {
    {"CPaintHeightView", "Height", &CWedDoc::m_strHeightBrushFile},
    {"CSmoothTerrainView", "Smooth", &CWedDoc::m_strSmoothBrushFile},
    {"CFlattenView", "Flatten", &CWedDoc::m_strFlattenBrushFile},
    {"CRoughenView", "Roughen", &CWedDoc::m_strRoughenBrushFile},
    {"CVertMoveView", "Move", &CWedDoc::m_strMoveBrushFile},
    {"CVertSelectView", "Select", &CWedDoc::m_strSelectBrushFile},
    {"CVertPaintView", "Paint", &CWedDoc::m_strPaintBrushFile},
    {"CEditLakeView", "Lake", &CWedDoc::m_strLakeBrushFile},
    {"CPaintTextureView", "Texture", &CWedDoc::m_strTextureBrushFile},
    {"CForestView", "Veggie", &CWedDoc::m_strVeggieBrushFile},
    {"CRiceView", "Veggie", &CWedDoc::m_strVeggieBrushFile},
    {"CPathDataView", "PathData", &CWedDoc::m_strPathDataBrushFile},
};

const FormBrushFile* FindFormBrushFile(const char* formClass)
{
    if (!formClass)
        return nullptr;
    for (const FormBrushFile& entry : kFormBrushFiles)
        if (std::strcmp(entry.formClass, formClass) == 0)
            return &entry;
    return nullptr;
}

// Compares strings ignoring case for its lifetime, then restores the rule.
class CaseInsensitive {
  public:
    // The rule belongs to Q_String as a whole, not to one string, so it affects other comparisons
    // made while this object lives. Keep its scope small; nested objects restore correctly because
    // they are destroyed in reverse order.
    CaseInsensitive() : m_nPrevious(Q_String::SetCaseSensitive(0)) {}
    ~CaseInsensitive() { Q_String::SetCaseSensitive(m_nPrevious); }

  private:
    int32_t m_nPrevious;
};

} // namespace

namespace ToolForms {

Q_String* BrushFileOf(CWedDoc& doc, const char* formClass)
{
    const FormBrushFile* entry = FindFormBrushFile(formClass);
    return entry ? &(doc.*entry->name) : nullptr;
}

const char* BrushFileKeyOf(const char* formClass)
{
    const FormBrushFile* entry = FindFormBrushFile(formClass);
    return entry ? entry->key : nullptr;
}

// Both halves are truncated separately. A pane 200 wide with a grid 160 wide gives left 100 - 80 -
// 1 = 19 and width 164.
WedFormRect PlacePalette(const CBrushPalette& palette, uint32_t paneWidth, int32_t top)
{
    const int32_t gridWidth = int32_t(palette.GetGridWidth());
    const int32_t gridHeight = int32_t(palette.GetGridHeight());
    return {int32_t(paneWidth) / 2 - gridWidth / 2 - 1, top, gridWidth + 4, gridHeight + 4};
}

WedFormRect Below(const WedFormRect& above, int32_t gap, int32_t left, int32_t width, int32_t height)
{
    return {left, above.Bottom() + gap, width, height};
}

void SetUpPalette(CBrushPalette& palette, CWedDoc* doc, const char* formClass, uint32_t paneWidth)
{
    // The layout comes before the document check, so a palette without a document still has the
    // cell sizes that PlacePalette relies on.
    palette.LayoutForWidth(paneWidth);
    if (!doc)
        return;
    // A form set up again (a new or opened map) keeps what its palette
    // holds: edited brushes and a file chosen through the palette are saved
    // first, as when the form goes.
    if (palette.GetBrushCount() > 0)
        SavePalette(palette, doc, formClass);
    // Looked up only after the save above, because SavePalette may have put the palette's own file
    // name into this field. A form class missing from the table loads the default brush file.
    const Q_String* name = BrushFileOf(*doc, formClass);
    const Q_String file = name ? *name : Q_String(CWedDoc::kDefaultBrushFileName);
    const int32_t read = palette.LoadBrushesSalvaging(file, doc->m_CurrentBrush.m_nId, doc);
    // A negative result means there is no damage to report. Zero is reported too: the file was
    // damaged before its first brush was complete.
    if (read >= 0)
        doc->ShowMessageText(Wed_DamagedBrushFileText(file, read), WedButtons::kOK, WedIcon::kWarning);
}

bool SavePalette(CBrushPalette& palette, CWedDoc* doc, const char* formClass)
{
    if (!doc)
        return false;
    Q_String* name = BrushFileOf(*doc, formClass);
    if (!name)
        return false;
    // The tool keeps its damaged file, untouched while nothing was changed.
    if (palette.IsKeepingDamagedFile())
        return true;
    {
        // The block ends the case-insensitive rule before the brushes are saved. When the names
        // differ only in case, the document's spelling stays and is the one written to.
        CaseInsensitive ignoringCase;
        if (!(palette.m_strFileName == *name))
            *name = palette.m_strFileName;
    }
    const Q_String file = *name;
    return palette.SaveBrushes(file);
}

} // namespace ToolForms

std::string Wed_DamagedBrushFileText(const Q_String& file, int32_t brushesRead)
{
    // A null wide string is replaced by an empty one, so the message then shows empty quotes.
    const std::string name = Win32_WideToUtf8String(file.GetWide() ? file.GetWide() : u"");
    return "The brush file \"" + name + "\" is damaged: " +
           (brushesRead == 1 ? std::string("its first brush was read")
                             : "its first " + std::to_string(brushesRead) + " brushes were read") +
           " and the others are default brushes.  The file is left as it is until the palette is changed.";
}

// --- Flatten ---

void CFlattenFormValues::Load(const CWedDoc& doc)
{
    // Truncation goes toward zero, so -12.7 shows as -12, and NaN shows as 0. The range is tested
    // while the value is still a float, because converting a float that does not fit an int32_t is
    // undefined; 73.9 becomes 73 and then 50. The document's own height is not changed here.
    const float height = std::isnan(doc.m_fFlattenHeight) ? 0.0f : std::trunc(doc.m_fFlattenHeight);
    m_nHeight =
        height < float(kMinHeight) ? kMinHeight : (height > float(kMaxHeight) ? kMaxHeight : int32_t(height));
    m_bConstrain = doc.m_bFlattenFixed;
}

void CFlattenFormValues::OnConstrainClicked(CWedDoc& doc) const
{
    // Setting the box replaces the document's exact height with the whole number shown: 12.7,
    // loaded as 12, becomes 12.0 even if the trackbar was never moved.
    if (m_bConstrain) {
        doc.m_bFlattenFixed = 1;
        doc.m_fFlattenHeight = float(m_nHeight);
    } else {
        doc.m_bFlattenFixed = 0;
    }
}

void CFlattenFormValues::OnHeightScrolled(CWedDoc& doc) const
{
    doc.m_fFlattenHeight = float(m_nHeight);
}

// --- Roughen ---

void CRoughenFormValues::Load(const CWedDoc& doc)
{
    // Rounds to the nearest hundredth, halves away from zero: 0.125 gives 12.5 and shows as 13.
    // NaN shows the default 50, 0 is raised to 1 and 2.5 is lowered to 200.
    const float position = std::isnan(doc.m_fRoughenRange) ? 50.0f : std::round(doc.m_fRoughenRange * 100.0f);
    m_nRange = position < float(kMinRange) ? kMinRange
                                           : (position > float(kMaxRange) ? kMaxRange : int32_t(position));
}

void CRoughenFormValues::OnRangeScrolled(CWedDoc& doc) const
{
    // Position 37 is stored as about 0.37, which Load rounds back to 37, so opening the form again
    // does not shift the trackbar.
    doc.m_fRoughenRange = float(double(m_nRange) / 100.0);
}

// --- Path data ---

void CPathDataFormValues::Load(CWedDoc& doc, IWedView* sender)
{
    m_Names = {doc.m_PathingCategories[1].desc.displayName, doc.m_PathingCategories[3].desc.displayName};
    // Category 3 gives index 1. Category 5 would give 2, past the two names, and is shown as no
    // selection.
    m_nIndex = IndexOfCategory(doc.m_nPassabilityCategory);
    if (m_nIndex >= int32_t(m_Names.size()))
        m_nIndex = -1;
    m_bDisplay = doc.m_bShowPassability;
    m_bEdit = doc.m_nPassabilityPaint;
    m_bEditEnabled = true;
    UpdateClearEnabled();
    if (doc.HasMap()) {
        // The grids are rebuilt and passability is recomputed before Synchronise asks the views to
        // redraw, so they draw the new state.
        doc.m_World.RebuildPathGrids(0);
        doc.RecomputePassability();
        Synchronise(doc, sender);
    }
}

// Takes over the selected category's limits and settles whether it may be edited. With no
// selection, or a category the world does not have, it returns early and leaves the form and the
// document as they were.
void CPathDataFormValues::Synchronise(CWedDoc& doc, IWedView* sender)
{
    if (m_nIndex < 0)
        return;
    const int32_t category = CategoryOfIndex(m_nIndex);
    const Q_PathingCategory* world = doc.m_World.GetPathingCategory(category);
    if (!world)
        return;
    if (category == kEditableCategory) {
        m_bEditEnabled = true;
        m_bEdit = doc.m_nPassabilityPaint;
    } else {
        // Any other category forces the edit flag off, and the document's paint flag with it
        // below. Going back to category 3 therefore finds painting off until the box is set again.
        m_bEditEnabled = false;
        m_bEdit = 0;
    }
    m_nMaxDepth = int32_t(world->maxDepth);
    m_nMaxSlope = int32_t(world->maxSlope);
    doc.m_nPassabilityPaint = m_bEdit;
    UpdateClearEnabled();
    doc.UpdateAllViews(sender, WedOrigin::kToolForm8, WedHint::kRedraw);
}

void CPathDataFormValues::UpdateClearEnabled()
{
    // Index 1 maps to 2 * 1 + 1 = 3, so only the second choice can enable clearing.
    m_bClearEnabled = m_bEdit != 0 && CategoryOfIndex(m_nIndex) == kEditableCategory;
}

void CPathDataFormValues::OnCategoryChanged(CWedDoc& doc, int32_t index, IWedView* sender)
{
    m_nIndex = index;
    // Stored before RecomputePassability, which is passed no category.
    doc.m_nPassabilityCategory = CategoryOfIndex(index);
    if (index < 0) {
        m_bDisplay = 0;
        UpdateClearEnabled();
        return;
    }
    doc.RecomputePassability();
    Synchronise(doc, sender);
    // Synchronise sends no redraw when the world lacks the category; this call reaches the views
    // in that case too.
    doc.UpdateAllViews(sender, WedOrigin::kToolForm8, WedHint::kRedraw);
}

void CPathDataFormValues::OnDisplayClicked(CWedDoc& doc, int32_t index, bool display, IWedView* sender)
{
    m_nIndex = index;
    m_bDisplay = display ? 1 : 0;
    doc.m_nPassabilityCategory = CategoryOfIndex(index);
    doc.m_bShowPassability = m_bDisplay;
    if (index >= 0) {
        doc.UpdateAllViews(sender, WedOrigin::kToolForm8, WedHint::kRedraw);
    } else {
        // Without a selection the click is undone in both the form and the document, so the caller
        // has to show the box from m_bDisplay again.
        m_bDisplay = 0;
        doc.m_bShowPassability = 0;
    }
}

void CPathDataFormValues::OnEditClicked(CWedDoc& doc, bool edit, IWedView* sender)
{
    m_bEdit = edit ? 1 : 0;
    doc.m_nPassabilityPaint = m_bEdit;
    UpdateClearEnabled();
    doc.UpdateAllViews(sender, WedOrigin::kToolForm8, WedHint::kRedraw);
}

bool CPathDataFormValues::OnClearClicked(CWedDoc& doc, IWedView* sender)
{
    if (!m_bClearEnabled)
        return false;
    Q_PathingCategory* world = doc.m_World.GetPathingCategory(CategoryOfIndex(m_nIndex));
    if (!world || !world->mask)
        return false;
    // A set bit in the user mask means passable, so clearing the impassability sets every bit.
    // Passability is recomputed from the changed mask before the views redraw.
    world->mask->SetAll();
    doc.BumpVersion();
    doc.RecomputePassability();
    doc.UpdateAllViews(sender, WedOrigin::kToolForm8, WedHint::kRedraw);
    return true;
}

// --- Brush options ---

void CBrushOptionsValues::Start(const CTerrainBrush& brush, const CWedDoc* doc)
{
    m_Brush = brush;
    if (m_Brush.m_bConstrain)
        m_Brush.m_nHeight = m_Brush.m_nWidth;
    m_bSmoothing = m_bFactors = true;
    if (doc) {
        // With a document exactly one of the two groups is enabled, depending on whether the tool
        // mode is 64.
        m_bSmoothing = doc->m_nToolMode == kSmoothToolMode;
        m_bFactors = !m_bSmoothing;
    }
}

// Stores the size without a range check. While constrained, an 8 x 8 brush set to width 12 becomes
// 12 x 12.
void CBrushOptionsValues::SetWidth(uint32_t width)
{
    m_Brush.m_nWidth = width;
    if (m_Brush.m_bConstrain)
        m_Brush.m_nHeight = width;
}

void CBrushOptionsValues::SetHeight(uint32_t height)
{
    m_Brush.m_nHeight = height;
    if (m_Brush.m_bConstrain)
        m_Brush.m_nWidth = height;
}

// Limits the factor to 0..1: position 35 gives 0.35, 150 gives 1 and -5 gives 0.
float CBrushOptionsValues::Hundredths(int32_t position)
{
    const float factor = float(position) / 100.0f;
    return factor < 0.0f ? 0.0f : (factor > 1.0f ? 1.0f : factor);
}

std::vector<WedCurvePoint> Wed_FalloffCurvePoints(float falloff, int32_t width, int32_t height)
{
    std::vector<WedCurvePoint> points;
    // Starting at 1 means a width of 1 or less yields no points and never divides by zero.
    for (int32_t x = 1; x < width; ++x) {
        const float y = float(height) * (1.0f - BiasCurve(falloff, float(x) / float(width)));
        // Rows count downward, so the height is flipped after truncation. With height 100 and a
        // bias of 0.375, y is 62.5, cut to 62, and the point lies in row 38.
        points.push_back({x, height - int32_t(y)});
    }
    return points;
}
