// CBrushFormView's decisions, without its window: where a tool form puts its
// brush palette and the controls under it, and which brush file each tool
// keeps in the document.
#pragma once

#include "CBrushPalette.h"

#include "Q_String.h"

#include <cstdint>
#include <string>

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
