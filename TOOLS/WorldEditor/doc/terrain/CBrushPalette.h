// CBrushPalette: the eight brushes of a tool form's brush palette, read from
// and written to a brush file ("*.wbr"), with the grid they are shown in and
// the rules of choosing and editing one.  The palette control draws it and
// passes its clicks here.
//
// The brush file is little-endian with no magic and no version: a u32 brush
// count (ignored on reading: a palette always reads 8 records), then the
// records back to back: i32 id, u32 width, u32 height, f32 strength, i32
// constrain proportions, f32 softness, f32 falloff, i32 smoothing rate, the
// name as a serialised string.
#pragma once

#include "CTerrainBrush.h"

#include "Q_List.h"
#include "Q_String.h"

#include <cstdint>
#include <string>

class CWedDoc;

class CBrushPalette {
  public:
    static constexpr uint32_t kColumns = 4;
    static constexpr uint32_t kRows = 2;
    static constexpr uint32_t kBrushCount = kColumns * kRows;
    // The largest brush the footprint can take, in cells.
    static constexpr uint32_t kMaxBrushSize = 30;
    static constexpr const char* kDefaultFile = "defBrush.wbr";
    static constexpr const char* kTempFile = "TempBrushes.wbr";

    CBrushPalette() = default;

    // The cell size for a pane of the given width: (width - 8) / 4; a
    // 192-pixel pane gives 46-pixel cells.
    void LayoutForWidth(uint32_t paneWidth);
    uint32_t GetCellSize() const { return m_nCellSize; }
    uint32_t GetGridWidth() const { return kColumns * m_nCellSize; }
    uint32_t GetGridHeight() const { return kRows * m_nCellSize; }
    // The index of the cell at a point of the grid; kBrushCount outside it.
    uint32_t CellIndexAt(uint32_t x, uint32_t y) const;

    // Reads the brushes of a brush file.  A path without a folder is looked
    // up in the start folder's "Levels"; a file that can't be opened falls
    // back to "TempBrushes.wbr" there, then to default brushes; a file that
    // ends before 8 records fills the rest with default brushes.  A damaged
    // file (ending inside a record) fails and leaves the palette as it was.
    // Sizes are capped to the footprint and factors clamped to their ranges.
    // The given id becomes the selection, and the document's brush follows.
    // The palette's file name becomes the path, except for "defBrush.wbr",
    // which is never written back: then it is "TempBrushes.wbr".
    bool LoadBrushes(const Q_String& path, int32_t selectId, CWedDoc* doc);
    // As LoadBrushes, but a damaged file still fills the palette: its
    // complete brushes, then default ones.  The palette's file name is the
    // path all the same, and the damaged file is not written over until the
    // palette changes (see IsKeepingDamagedFile).  Returns the number of
    // complete brushes of a damaged file, or -1 when the file was sound (or
    // missing, with the usual fall-backs).
    int32_t LoadBrushesSalvaging(const Q_String& path, int32_t selectId, CWedDoc* doc);
    // Writes every brush; a bare file name goes into the start folder's
    // "Levels".  The file is replaced only when every write succeeded.
    bool SaveBrushes(const Q_String& path);
    // The file-name part of the path is "defBrush.wbr" (ignoring case).
    static bool IsDefaultBrushFile(const Q_String& path);
    // The name a file chosen in the save dialog is written under: the brush
    // extension is added unless the name has it (in any case).
    static std::string SaveNameOf(const std::string& chosen);
    // The save dialog asks again for this choice: the file it would write is
    // the default set.
    static bool IsRefusedSaveName(const std::string& chosen);
    // The palette came from a damaged file and has not changed since: saving
    // it unasked would only destroy what is left of that file.
    bool IsKeepingDamagedFile() const { return m_bDamagedFile; }

    // A left click on the grid: chooses the brush of the cell, if any, and
    // copies it into the document's current brush.  False on an empty cell.
    bool Click(uint32_t x, uint32_t y, CWedDoc* doc);
    // Copies the selected brush into the document's current brush; nothing
    // when no brush has the selected id.
    void UpdateDocumentBrush(CWedDoc* doc) const;
    // The brush with the id, or null.
    const CTerrainBrush* FindBrush(int32_t id) const;
    // The k-th brush of the list (from 0), or null.
    const CTerrainBrush* BrushAt(uint32_t index) const;
    // Puts an edited brush back: the brush with its id leaves the list and
    // the edited one goes in by ascending id, after brushes with an equal id.
    void ReplaceBrush(const CTerrainBrush& edited);
    // Takes the k-th brush out and puts the edited one in by ascending id (a
    // double click edits the brush of its cell).
    void ReplaceBrushAt(uint32_t index, const CTerrainBrush& edited);
    uint32_t GetBrushCount() const { return m_Brushes.count; }

    int32_t m_nSelectedId = 0;
    int32_t m_nPreviousId = 0;
    Q_String m_strFileName;

  private:
    Q_String ResolveInLevels(const Q_String& path, bool onlyBareNames) const;
    void InsertById(const CTerrainBrush& brush);
    // Reads up to 8 complete records of the path (or of its fall-backs) into
    // `brushes`; the number read when the file ends inside a record, else -1.
    int32_t ReadBrushes(const Q_String& path, Q_List<CTerrainBrush>& brushes) const;
    void Adopt(Q_List<CTerrainBrush>& brushes, const Q_String& path, int32_t selectId, CWedDoc* doc);

    uint32_t m_nCellSize = 30;
    bool m_bDamagedFile = false;
    Q_List<CTerrainBrush> m_Brushes{8, 8};
};

// The rules of the brush options dialog, without the dialog.
namespace BrushOptions {
// What the width or height edit turns its text into: atoi of at most 9
// characters taken as unsigned, above 30 (negatives too) gives 30, 0 gives 1.
uint32_t SizeFromText(const char* text);
// A percentage edit's text as a factor 0..1 (softness, strength).
float FactorFromText(const char* text);
// A factor as its trackbar position (nearest integer of factor x 100).
int32_t FactorToPosition(float factor);
// The falloff the curve control sets for a click at x of a control w wide.
float FalloffFromCurveX(int32_t x, int32_t width);
} // namespace BrushOptions
