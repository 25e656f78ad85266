// The tool forms of the left pane without their windows: where a form puts its
// brush palette and the controls under it, which brush file each tool keeps in
// the document, and what the height, vertex and path-data forms do with the
// document's fields.  The forms in the editor are thin shells over these.
#pragma once

#include "CBrushPalette.h"
#include "CTerrainBrush.h"
#include "WedHints.h"

#include "Q_String.h"

#include <cstdint>
#include <string>
#include <vector>

class CWedDoc;
class IWedView;

// A control's rectangle in form pixels.
struct WedFormRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t Right() const { return x + width; }
    int32_t Bottom() const { return y + height; }
    bool operator==(const WedFormRect&) const = default;
};

namespace ToolForms {

// Control ids the forms share.
constexpr int32_t IDC_BRUSH_PALETTE = 1042;
constexpr int32_t IDC_TRACKBAR = 1013;

// The document's brush-file name of a form class ("CPaintHeightView" keeps
// "Height", ...); null for a form without a brush palette.
Q_String* BrushFileOf(CWedDoc& doc, const char* formClass);
// The settings key of that name ("Height"), or null.
const char* BrushFileKeyOf(const char* formClass);

// The palette control's rectangle for a pane of the given width: the grid
// centred (left = W / 2 - PW / 2 - 1) with two pixels of frame on each side,
// at the template's top.  The palette must have been laid out for the width.
WedFormRect PlacePalette(const CBrushPalette& palette, uint32_t paneWidth, int32_t top);
// A control placed `gap` pixels below `above`, at `left`.
WedFormRect Below(const WedFormRect& above, int32_t gap, int32_t left, int32_t width, int32_t height);

// The palette set-up of a form's initial update: the cell size for the pane,
// then the tool's brush file with the document's current brush selected.  A
// palette set up before is saved first (see SavePalette).  A damaged file
// gives its complete brushes and then default ones, stays the tool's file,
// and the user is told.
void SetUpPalette(CBrushPalette& palette, CWedDoc* doc, const char* formClass, uint32_t paneWidth);
// Saving a form's palette (the frame's closing hint, the form's end): the
// palette's file becomes the tool's brush file in the document (names that
// differ only in case count as the same file), then the brushes are written
// to it; a damaged file the palette came from is kept as it is while the
// palette is unchanged.  False when there is no document or the file could
// not be written.
bool SavePalette(CBrushPalette& palette, CWedDoc* doc, const char* formClass);

} // namespace ToolForms

// What the user is told of a damaged brush file of which `brushesRead`
// complete brushes were read.
std::string Wed_DamagedBrushFileText(const Q_String& file, int32_t brushesRead);

// CFlattenView's values: "Constrain to specific height" and the height
// trackbar (-50..50) over the document's fixed-height flag and height.
class CFlattenFormValues {
  public:
    static constexpr int32_t IDD = 216;
    static constexpr int32_t IDC_CONSTRAIN = 1260;
    static constexpr int32_t kMinHeight = -50;
    static constexpr int32_t kMaxHeight = 50;

    // The document's values (the height truncated, kept in the trackbar's range).
    void Load(const CWedDoc& doc);
    bool IsTrackbarEnabled() const { return m_bConstrain != 0; }
    // The check box was clicked: with the box set the document's height is
    // fixed at the trackbar's; cleared, the flag goes and the height stays.
    void OnConstrainClicked(CWedDoc& doc) const;
    // The trackbar moved: the document's height is its position.
    void OnHeightScrolled(CWedDoc& doc) const;

    int32_t m_bConstrain = 0;
    int32_t m_nHeight = 0;
};

// CRoughenView's "Roughen Range" trackbar (1..200, hundredths) over the
// document's roughen range.
class CRoughenFormValues {
  public:
    static constexpr int32_t IDD = 218;
    static constexpr int32_t IDC_RANGE_LABEL = 1277;
    static constexpr int32_t kMinRange = 1;
    static constexpr int32_t kMaxRange = 200;

    // The trackbar shows the range the tool uses (50 for the default 0.5).
    void Load(const CWedDoc& doc);
    // The trackbar moved: the range is its position / 100.
    void OnRangeScrolled(CWedDoc& doc) const;

    int32_t m_nRange = 50;
};

// CPathDataView's values: which pathing category the passability display
// and painting work on, and the two flags.  The choice lists categories 1
// and 3 (index i is category 2i + 1); no selection is category -1.
class CPathDataFormValues {
  public:
    static constexpr int32_t IDD = 219;
    static constexpr int32_t IDC_CATEGORY_LABEL = 1322;
    static constexpr int32_t IDC_CATEGORY = 1321;
    static constexpr int32_t IDC_EDIT = 1260;
    static constexpr int32_t IDC_DISPLAY = 1323;
    static constexpr int32_t IDC_CLEAR = 1012;
    static constexpr int32_t IDC_WALKABLE = 1410;
    static constexpr int32_t IDC_BUILDABLE = 1411;
    // The one category whose user impassability can be painted.
    static constexpr int32_t kEditableCategory = 3;

    static int32_t CategoryOfIndex(int32_t index) { return index < 0 ? -1 : 2 * index + 1; }
    static int32_t IndexOfCategory(int32_t category) { return category < 0 ? -1 : category / 2; }

    // The initial update: the two names, the selection and flags from the
    // document; with a terrain the category grids are rebuilt with the user
    // masks and the form synchronises with the category.
    void Load(CWedDoc& doc, IWedView* sender);
    // The choice changed to `index` (-1: none).
    void OnCategoryChanged(CWedDoc& doc, int32_t index, IWedView* sender);
    // "Display Passability" was clicked with the box now `display`.
    void OnDisplayClicked(CWedDoc& doc, int32_t index, bool display, IWedView* sender);
    // "Edit Passability" was clicked with the box now `edit`.
    void OnEditClicked(CWedDoc& doc, bool edit, IWedView* sender);
    // "Clear User Impassability": every tile of the selected category's user
    // mask passable again.  False when nothing was cleared.
    bool OnClearClicked(CWedDoc& doc, IWedView* sender);

    std::vector<Q_String> m_Names; // the choice's items
    int32_t m_nIndex = -1;
    int32_t m_bEdit = 0;
    int32_t m_bDisplay = 0;
    bool m_bEditEnabled = false;
    // Only while the edit box is set on the editable category.
    bool m_bClearEnabled = false;
    // The category's limits (the form keeps them in hidden trackbars).
    int32_t m_nMaxSlope = 0;
    int32_t m_nMaxDepth = 0;

  private:
    void Synchronise(CWedDoc& doc, IWedView* sender);
    void UpdateClearEnabled();
};

// The brush options dialog's values over the brush it edits: the size
// trackbars and edits (kept square while constrained), softness and strength
// in hundredths, the smoothing rate, and which of them the tool uses.
class CBrushOptionsValues {
  public:
    static constexpr int32_t IDD = 153;
    static constexpr int32_t IDC_WIDTH = 1013, IDC_WIDTH_EDIT = 1046;
    static constexpr int32_t IDC_HEIGHT = 1014, IDC_HEIGHT_EDIT = 1045;
    static constexpr int32_t IDC_CONSTRAIN = 1051;
    static constexpr int32_t IDC_SOFTNESS = 1015, IDC_SOFTNESS_EDIT = 1050;
    static constexpr int32_t IDC_STRENGTH = 1016, IDC_STRENGTH_EDIT = 1054;
    static constexpr int32_t IDC_FALLOFF = 1042;
    static constexpr int32_t IDC_PREVIEW = 1053;
    static constexpr int32_t IDC_SMOOTHING = 1065;
    static constexpr int32_t IDC_NAME = 1269;
    static constexpr int32_t kMinSize = 2, kMaxSize = 30;
    static constexpr int32_t kMinStrength = 1, kMaxStrength = 100;
    static constexpr int32_t kMinSmoothing = 2, kMaxSmoothing = 100;
    static constexpr size_t kMaxNameLength = 100;
    // The tool mode whose brushes smooth (Smooth Terrain).
    static constexpr uint32_t kSmoothToolMode = 64;

    // The dialog opens on `brush`; a constrained brush shows its width twice.
    void Start(const CTerrainBrush& brush, const CWedDoc* doc);
    // The smoothing rate is the Smooth tool's; softness and strength every
    // other tool's.  Without a document both are offered.
    bool IsSmoothingEnabled() const { return m_bSmoothing; }
    bool AreFactorsEnabled() const { return m_bFactors; }

    // A size trackbar or edit (the edit's text through SizeFromText first).
    void SetWidth(uint32_t width);
    void SetHeight(uint32_t height);
    void SetConstrain(bool constrain) { m_Brush.m_bConstrain = constrain ? 1 : 0; }
    // Trackbar positions in hundredths.
    void SetSoftnessPosition(int32_t position) { m_Brush.m_fSoftness = Hundredths(position); }
    void SetStrengthPosition(int32_t position) { m_Brush.m_fStrength = Hundredths(position); }
    void SetSmoothingRate(int32_t rate) { m_Brush.m_nSmoothingRate = rate; }
    // The curve control's click at x of a control `width` wide.
    void SetFalloffAt(int32_t x, int32_t width) { m_Brush.m_fFalloff = BrushOptions::FalloffFromCurveX(x, width); }

    int32_t SoftnessPosition() const { return BrushOptions::FactorToPosition(m_Brush.m_fSoftness); }
    int32_t StrengthPosition() const { return BrushOptions::FactorToPosition(m_Brush.m_fStrength); }

    CTerrainBrush m_Brush;

  private:
    static float Hundredths(int32_t position);

    bool m_bSmoothing = true;
    bool m_bFactors = true;
};

// The falloff curve's black pixels in a client of w x h: for x = 1 .. w - 1
// the point (x, h - trunc(h x (1 - bias(falloff, x / w)))) (row h is one past
// the bottom edge, as the control draws).
struct WedCurvePoint {
    int32_t x, y;
    bool operator==(const WedCurvePoint&) const = default;
};
std::vector<WedCurvePoint> Wed_FalloffCurvePoints(float falloff, int32_t width, int32_t height);
