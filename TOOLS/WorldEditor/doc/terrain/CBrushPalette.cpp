/*
 * Holds a tool's eight terrain brushes: reads them from a brush file, tracks the selected one and
 * writes them back. A load goes through ReadBrushes into a separate list and then through Adopt,
 * which pads that list, takes it over, sets the selection and refreshes the document's brush.
 * Clicks and edits then work on the adopted list, by cell index or by id. m_bDamagedFile ties
 * loading to editing: only a salvaging load sets it, and an edit, a save or a sound load clears
 * it. BrushOptions turns dialog input into values within the brush limits.
 */
#include "CBrushPalette.h"

#include "WedDoc.h"

#include "Q_File.h"
#include "Q_StartPaths.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// One record as it is stored, name aside.
struct BrushFields {
    int32_t id;
    uint32_t width;
    uint32_t height;
    float strength;
    int32_t constrain;
    float softness;
    float falloff;
    int32_t smoothingRate;
};
// Records are read and written as raw memory, so a changed, added or padded member would shift
// everything after it in existing brush files.
static_assert(sizeof(BrushFields) == 32, "a brush record's fixed part is 32 bytes");

float Clamp01(float value, float fallback)
{
    // NaN fails both comparisons below and would pass through unclamped, so it is caught first.
    if (std::isnan(value))
        return fallback;
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

uint32_t ClampSize(uint32_t size)
{
    return size < 1 ? 1 : (size > CBrushPalette::kMaxBrushSize ? CBrushPalette::kMaxBrushSize : size);
}

// A brush from its stored fields, with every value brought into the range
// the tools and the footprint can take.
CTerrainBrush BrushFromFields(const BrushFields& f, const Q_String& name)
{
    const CTerrainBrush defaults;
    CTerrainBrush brush;
    brush.m_nId = f.id;
    brush.m_nWidth = ClampSize(f.width);
    brush.m_nHeight = ClampSize(f.height);
    brush.m_fStrength = Clamp01(f.strength, defaults.m_fStrength);
    brush.m_bConstrain = f.constrain ? 1 : 0;
    brush.m_fSoftness = Clamp01(f.softness, defaults.m_fSoftness);
    brush.m_fFalloff = Clamp01(f.falloff, defaults.m_fFalloff);
    // A stored rate of 0 becomes 2 and one of 250 becomes 100.
    brush.m_nSmoothingRate = f.smoothingRate < 2 ? 2 : (f.smoothingRate > 100 ? 100 : f.smoothingRate);
    brush.m_strName = name;
    // Comes after the fields are set, so that the map is built from the clamped values and not the
    // stored ones.
    brush.BuildFalloffMap();
    return brush;
}

Q_String StartFolderLevels()
{
    Q_String folder(Q_StartPaths.m_szStartDir);
    folder += "\\Levels\\";
    return folder;
}

} // namespace

void CBrushPalette::LayoutForWidth(uint32_t paneWidth)
{
    // The test keeps the unsigned subtraction from wrapping in a narrow pane. The resulting cell
    // size of 0 makes CellIndexAt report no cell instead of dividing by zero.
    m_nCellSize = paneWidth > 8 ? (paneWidth - 8) / kColumns : 0;
}

uint32_t CBrushPalette::CellIndexAt(uint32_t x, uint32_t y) const
{
    // The control is a frame wider than the grid: its margin holds no cell.
    if (!m_nCellSize || x >= GetGridWidth() || y >= GetGridHeight())
        return kBrushCount;
    // Cells count row by row: with 46-pixel cells the point (100, 50) is column 2 of row 1, index
    // 6.
    return x / m_nCellSize + (y / m_nCellSize) * kColumns;
}

bool CBrushPalette::IsDefaultBrushFile(const Q_String& path)
{
    Q_String name;
    path.GetFileName(name, true);
    return name == Q_String(kDefaultFile);
}

// Only the last four characters are compared, in lower case: "Hills.WBR" is returned unchanged,
// while "Hills" becomes "Hills.wbr".
std::string CBrushPalette::SaveNameOf(const std::string& chosen)
{
    static constexpr char kExtension[] = ".wbr";
    const size_t length = sizeof kExtension - 1;
    if (chosen.size() >= length) {
        std::string tail = chosen.substr(chosen.size() - length);
        for (char& c : tail)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (tail == kExtension)
            return chosen;
    }
    return chosen + kExtension;
}

// The extension is added before the comparison, so choosing "Levels/defBrush" is refused just like
// "Levels/defBrush.wbr".
bool CBrushPalette::IsRefusedSaveName(const std::string& chosen)
{
    // The dialog gives a path of either kind of folder separator.
    const std::string name = SaveNameOf(chosen);
    const size_t slash = name.find_last_of("/\\");
    return IsDefaultBrushFile(Q_String(name.substr(slash == std::string::npos ? 0 : slash + 1).c_str()));
}

// Reading passes false: a relative path goes under "Levels" even when it names a subfolder. Saving
// passes true: a path with a folder part is returned as given, and so is an empty one, which would
// otherwise resolve to the folder itself.
Q_String CBrushPalette::ResolveInLevels(const Q_String& path, bool onlyBareNames) const
{
    if (onlyBareNames) {
        Q_String name;
        path.GetFileName(name, true);
        if (!(name == path) || path.IsEmpty())
            return path;
    } else if (path.IsAbsolutePath() || (path.GetLength() && path.GetWide()[0] == u'\\')) {
        return path;
    }
    return StartFolderLevels() + path;
}

// The result tells a cut record from a short file. Three complete records followed by ten stray
// bytes return 3; a file ending right after its third record returns -1 with three brushes in the
// list. When neither file opens, the result is also -1, with an empty list that Adopt fills with
// defaults.
int32_t CBrushPalette::ReadBrushes(const Q_String& path, Q_List<CTerrainBrush>& brushes) const
{
    Q_File file;
    if (!file.OpenRead(ResolveInLevels(path, false)))
        file.OpenRead(ResolveInLevels(Q_String(kTempFile), false));
    if (!file.IsOpen())
        return -1;
    uint32_t ignoredCount = 0;
    file.Read(&ignoredCount, 4, 1);
    for (uint32_t k = 0; k < kBrushCount && file.GetRemaining() > 0; ++k) {
        BrushFields fields{};
        Q_String name;
        if (file.GetRemaining() < sizeof fields || !file.Read(&fields, sizeof fields, 1) || !name.Read(file))
            return int32_t(brushes.count); // ends inside a record
        brushes.AddTail(BrushFromFields(fields, name));
    }
    return -1;
}

void CBrushPalette::Adopt(Q_List<CTerrainBrush>& brushes, const Q_String& path, int32_t selectId,
                          CWedDoc* doc)
{
    while (brushes.count < kBrushCount) {
        CTerrainBrush brush;
        brush.BuildFalloffMap();
        brushes.AddTail(brush);
    }
    m_Brushes = brushes;
    // The list and the selected id must both be in place before UpdateDocumentBrush, which looks
    // that id up in m_Brushes.
    m_nSelectedId = m_nPreviousId = selectId;
    UpdateDocumentBrush(doc);
    m_strFileName = IsDefaultBrushFile(path) ? Q_String(kTempFile) : path;
    m_bDamagedFile = false;
}

bool CBrushPalette::LoadBrushes(const Q_String& path, int32_t selectId, CWedDoc* doc)
{
    // Reading into a local list is what leaves the palette untouched when the file turns out to be
    // damaged.
    Q_List<CTerrainBrush> brushes(8, 8);
    if (ReadBrushes(path, brushes) >= 0)
        return false; // the palette stays as it was
    Adopt(brushes, path, selectId, doc);
    return true;
}

int32_t CBrushPalette::LoadBrushesSalvaging(const Q_String& path, int32_t selectId, CWedDoc* doc)
{
    Q_List<CTerrainBrush> brushes(8, 8);
    const int32_t read = ReadBrushes(path, brushes);
    Adopt(brushes, path, selectId, doc);
    // Set after Adopt, which clears the flag.
    m_bDamagedFile = read >= 0;
    return read;
}

bool CBrushPalette::SaveBrushes(const Q_String& path)
{
    Q_File file;
    if (!file.OpenWrite(ResolveInLevels(path, true), 0))
        return false;
    const uint32_t count = m_Brushes.count;
    file.Write(&count, 4, 1, 0);
    for (const Q_ListNode<CTerrainBrush>* node = m_Brushes.head; node; node = node->next) {
        const CTerrainBrush& b = node->item;
        // The initialiser is positional, so its order must match the members of BrushFields.
        const BrushFields fields{b.m_nId,       b.m_nWidth,   b.m_nHeight,  b.m_fStrength,
                                 b.m_bConstrain, b.m_fSoftness, b.m_fFalloff, b.m_nSmoothingRate};
        file.Write(&fields, sizeof fields, 1, 0);
        b.m_strName.Write(file);
    }
    m_strFileName = path;
    m_bDamagedFile = false;
    return file.Close() != 0;
}

bool CBrushPalette::Click(uint32_t x, uint32_t y, CWedDoc* doc)
{
    // A click outside the grid gives index 8, which is past the end of a list of eight, so BrushAt
    // returns null.
    const CTerrainBrush* brush = BrushAt(CellIndexAt(x, y));
    if (!brush)
        return false;
    m_nPreviousId = m_nSelectedId;
    m_nSelectedId = brush->m_nId;
    UpdateDocumentBrush(doc);
    return true;
}

void CBrushPalette::UpdateDocumentBrush(CWedDoc* doc) const
{
    if (!doc)
        return;
    if (const CTerrainBrush* brush = FindBrush(m_nSelectedId))
        doc->m_CurrentBrush.Copy(*brush);
}

const CTerrainBrush* CBrushPalette::FindBrush(int32_t id) const
{
    for (const Q_ListNode<CTerrainBrush>* node = m_Brushes.head; node; node = node->next)
        if (node->item.HasId(id))
            return &node->item;
    return nullptr;
}

const CTerrainBrush* CBrushPalette::BrushAt(uint32_t index) const
{
    const Q_ListNode<CTerrainBrush>* node = m_Brushes.head;
    for (uint32_t k = 0; node && k < index; ++k)
        node = node->next;
    return node ? &node->item : nullptr;
}

void CBrushPalette::InsertById(const CTerrainBrush& brush)
{
    m_Brushes.InsertBeforeFirst(brush, [&](const CTerrainBrush& at) { return brush.IsIdLess(at); });
}

void CBrushPalette::ReplaceBrush(const CTerrainBrush& edited)
{
    m_bDamagedFile = false;
    for (Q_ListNode<CTerrainBrush>* node = m_Brushes.head; node; node = node->next)
        if (node->item.HasId(edited.m_nId)) {
            m_Brushes.Remove(node);
            // The removed node's next link must not be followed, so the loop ends here; of several
            // brushes with this id only the first leaves.
            break;
        }
    InsertById(edited);
}

// The index picks the brush that leaves, so this also works when the edit changed the id. The
// edited brush may land in a different cell, because it is inserted by id.
void CBrushPalette::ReplaceBrushAt(uint32_t index, const CTerrainBrush& edited)
{
    Q_ListNode<CTerrainBrush>* node = m_Brushes.head;
    for (uint32_t k = 0; node && k < index; ++k)
        node = node->next;
    if (!node)
        return;
    m_bDamagedFile = false;
    m_Brushes.Remove(node);
    InsertById(edited);
}

namespace BrushOptions {

// Nine digits at most keep atoi within int range, and the zeroed tenth character ends the string.
// "-3" wraps to a huge unsigned value and gives 30; "abc" reads as 0 and gives 1.
uint32_t SizeFromText(const char* text)
{
    char digits[10] = {};
    std::strncpy(digits, text ? text : "", 9);
    const uint32_t value = uint32_t(std::atoi(digits));
    return value > CBrushPalette::kMaxBrushSize ? CBrushPalette::kMaxBrushSize : (value == 0 ? 1 : value);
}

// "35" gives 0.35, "150" gives 1 and "-5" gives 0; null or non-numeric text gives 0.
float FactorFromText(const char* text)
{
    char digits[10] = {};
    std::strncpy(digits, text ? text : "", 9);
    const float factor = float(std::atoi(digits)) / 100.0f;
    return factor > 1.0f ? 1.0f : (factor < 0.0f ? 0.0f : factor);
}

int32_t FactorToPosition(float factor)
{
    return int32_t(std::lround(factor * 100.0f));
}

// The falloff decreases from left to right: x = 50 in a control 200 wide gives 0.75. A control
// without width gives the middle value instead of dividing by zero.
float FalloffFromCurveX(int32_t x, int32_t width)
{
    if (width <= 0)
        return 0.5f;
    const float falloff = 1.0f - float(x) / float(width);
    return falloff < 0.0f ? 0.0f : (falloff > 1.0f ? 1.0f : falloff);
}

} // namespace BrushOptions
