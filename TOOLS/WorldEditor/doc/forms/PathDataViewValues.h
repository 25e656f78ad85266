// CPathDataView's decisions, without its window.
#pragma once

#include "Q_String.h"

#include <cstdint>
#include <vector>

class CWedDoc;
class IWedView;

// CPathDataView's values: which pathing category the passability display
// and painting work on, and the two flags.  The choice lists categories 1
// and 3 (index i is category 2i + 1); no selection is category -1.
class CPathDataViewValues {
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
