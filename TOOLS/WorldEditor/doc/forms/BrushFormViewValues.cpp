/*
 * Ties each tool form's brush palette to the brush-file name the document keeps for that form. A
 * constant table maps form classes to document fields and settings keys, and the set-up and save
 * functions both go through it. Set-up lays the palette out, saves what it already holds, then
 * loads the tool's file; saving first carries the palette's file name into the document and then
 * writes the brushes. A damaged file is reported on loading and not written while the palette
 * still keeps it.
 */
#include "BrushFormViewValues.h"

#include "WedDoc.h"

#include "Q_PathingCategory.h"
#include "win32/Win32Text.h"

#include <cmath>
#include <cstring>

namespace {

// The name is a pointer to member, so one constant table serves whichever document is passed in.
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

// Matches the class name exactly, case included. The forest and rice forms share one field, so a
// file chosen in one is also the other's.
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
    // The comparison rule belongs to Q_String as a whole, not to one string, so the previous value
    // is kept and put back; nested scopes unwind correctly.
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

WedFormRect PlacePalette(const CBrushPalette& palette, uint32_t paneWidth, int32_t top)
{
    const int32_t gridWidth = int32_t(palette.GetGridWidth());
    const int32_t gridHeight = int32_t(palette.GetGridHeight());
    // For a pane of 200 and a grid of 160 the left edge is 100 - 80 - 1 = 19 and the width 164.
    return {int32_t(paneWidth) / 2 - gridWidth / 2 - 1, top, gridWidth + 4, gridHeight + 4};
}

WedFormRect Below(const WedFormRect& above, int32_t gap, int32_t left, int32_t width, int32_t height)
{
    return {left, above.Bottom() + gap, width, height};
}

void SetUpPalette(CBrushPalette& palette, CWedDoc* doc, const char* formClass, uint32_t paneWidth)
{
    palette.LayoutForWidth(paneWidth);
    if (!doc)
        return;
    // A form set up again (a new or opened map) keeps what its palette
    // holds: edited brushes and a file chosen through the palette are saved
    // first, as when the form goes.
    if (palette.GetBrushCount() > 0)
        SavePalette(palette, doc, formClass);
    // Has to be read after the save above, which may have changed this very field. A form without
    // a table entry loads the default brush file.
    const Q_String* name = BrushFileOf(*doc, formClass);
    const Q_String file = name ? *name : Q_String(CWedDoc::kDefaultBrushFileName);
    const int32_t read = palette.LoadBrushesSalvaging(file, doc->m_CurrentBrush.m_nId, doc);
    // A result of zero or more means a damaged file and counts the brushes read from it; a
    // negative one brings no message.
    if (read >= 0)
        doc->ShowMessageText(Wed_DamagedBrushFileText(file, read), WedButtons::kOK, WedIcon::kWarning);
}

// Also returns false for a form class that has no brush file.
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
        // The inner block ends the case-insensitive rule before the brushes are written. When the
        // names differ in case alone, the document's spelling stays and is the one written to.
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
    const std::string name = Win32_WideToUtf8String(file.GetWide() ? file.GetWide() : u"");
    return "The brush file \"" + name + "\" is damaged: " +
           (brushesRead == 1 ? std::string("its first brush was read")
                             : "its first " + std::to_string(brushesRead) + " brushes were read") +
           " and the others are default brushes.  The file is left as it is until the palette is changed.";
}
