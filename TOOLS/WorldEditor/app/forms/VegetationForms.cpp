// The forms of the forest and rice tools: the "Veggie" brush palette for
// painting trees or rice, and buttons that fill or clear the whole map.
// What the buttons do lives in the document (WedVegetation.h).
#include "BrushFormView.h"
#include "BrushFormViewValues.h"

#include "WedDoc.h"
#include "VegetationFormsValues.h"

#include <wx/button.h>
#include <wx/stattext.h>

#include <functional>
#include <initializer_list>
#include <vector>

namespace {

// Buttons of the palette's width, one under the other, and a hint last.
void PlaceColumn(const WedFormRect& palette, std::initializer_list<wxWindow*> windows, wxStaticText* hint,
                 const std::function<wxSize(wxWindow*, int)>& ownSize,
                 const std::function<void(wxWindow*, const WedFormRect&)>& place)
{
    // Each rectangle is measured from the one before it, starting at the palette. The first button
    // sits 16 below the palette and later ones 8 apart: with a palette ending at y 100 and buttons
    // 20 high, they start at 116 and 144. Only the height comes from the control; x and width are
    // the palette's. The hint is measured at the palette's width, since its wrapped text decides
    // its height.
    WedFormRect last = palette;
    int gap = 16;
    for (wxWindow* window : windows) {
        last = ToolForms::Below(last, gap, palette.x, palette.width, ownSize(window, 0).y);
        place(window, last);
        gap = 8;
    }
    place(hint, ToolForms::Below(last, 8, palette.x, palette.width, ownSize(hint, palette.width).y));
}

} // namespace

// The forest form: the brush palette with three buttons and a hint below it. The constructor only
// creates the controls and binds the clicks; InitialUpdate places them and loads the forest types.
class CForestView : public CBrushFormView {
  public:
    static constexpr int IDC_FILL = 1012;
    static constexpr int IDC_CLEAR = 1013;
    static constexpr int IDC_SHADOWS = 1014;
    static constexpr int IDC_HINT = 1409;

    CForestView(wxWindow* parent, CWedDoc* doc)
        : CBrushFormView(parent, doc, "CForestView"),
          m_pFill(new wxButton(this, IDC_FILL, "Fill Forest Terrain")),
          m_pClear(new wxButton(this, IDC_CLEAR, "Clear All Trees")),
          m_pShadows(new wxButton(this, IDC_SHADOWS, "Update Tree Shadows")),
          m_pHint(new wxStaticText(this, IDC_HINT, "Hold Ctrl while painting to remove trees."))
    {
        // m_Types is read at the time of the click, so Fill works with the list the latest
        // InitialUpdate loaded, and with an empty one before that.
        m_pFill->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            if (m_pDoc)
                Wed_FillForest(*m_pDoc, m_Types);
        });
        m_pClear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            if (m_pDoc)
                Wed_ClearAllTrees(*m_pDoc);
        });
        m_pShadows->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            if (m_pDoc)
                Wed_UpdateTreeShadows(*m_pDoc);
        });
    }

  protected:
    void InitialUpdate(const WedFormRect& palette) override
    {
        PlaceColumn(
            palette, {m_pFill, m_pClear, m_pShadows}, m_pHint,
            [](wxWindow* w, int wrap) { return OwnSize(w, wrap); },
            [](wxWindow* w, const WedFormRect& r) { Place(w, r); });
        // The forest types of the database, by the number a tile set names
        // them with; the terrain's tile set chooses the one Fill uses.
        m_Types = Wed_LoadForestTypes(*m_pDoc);
        // The result is an index into the document's m_ForestTypes, or negative when there is no
        // type to set; the forest then keeps the type it had. The pointer handed over points into
        // that array.
        const int32_t type = Wed_TerrainForestType(*m_pDoc, m_Types);
        if (type >= 0)
            m_pDoc->m_Forest.SetForestType(&m_pDoc->m_ForestTypes[uint32_t(type)]);
    }

  private:
    wxButton* m_pFill;
    wxButton* m_pClear;
    wxButton* m_pShadows;
    wxStaticText* m_pHint;
    std::vector<CForestTypeItem> m_Types;
};

// The rice form, built like the forest form but with no type list of its own: its buttons pass
// only the document.
class CRiceView : public CBrushFormView {
  public:
    static constexpr int IDC_FILL = 1097;
    static constexpr int IDC_CLEAR = 1015;
    static constexpr int IDC_HINT = 1409;

    CRiceView(wxWindow* parent, CWedDoc* doc)
        : CBrushFormView(parent, doc, "CRiceView"),
          m_pFill(new wxButton(this, IDC_FILL, "Fill Rice Terrain")),
          m_pClear(new wxButton(this, IDC_CLEAR, "Clear All Rice")),
          m_pHint(new wxStaticText(this, IDC_HINT, "Hold Ctrl while painting to remove rice."))
    {
        m_pFill->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            if (m_pDoc)
                Wed_FillRice(*m_pDoc);
        });
        m_pClear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            if (m_pDoc)
                Wed_ClearAllRice(*m_pDoc);
        });
    }

  protected:
    void InitialUpdate(const WedFormRect& palette) override
    {
        PlaceColumn(
            palette, {m_pFill, m_pClear}, m_pHint, [](wxWindow* w, int wrap) { return OwnSize(w, wrap); },
            [](wxWindow* w, const WedFormRect& r) { Place(w, r); });
        // Registers the rice type before choosing one; keep the two calls in this order.
        Wed_RegisterRiceType(*m_pDoc);
        Wed_ChooseRiceType(*m_pDoc);
    }

  private:
    wxButton* m_pFill;
    wxButton* m_pClear;
    wxStaticText* m_pHint;
};

// Each line defines a static object whose constructor stores a creator under the class name as
// spelled here. That spelling must equal the tool table's formClass: after a rename on one side
// only, the lookup finds nothing and the frame shows the placeholder instead.
ZOLMARK_REGISTER_FORM(CForestView)
ZOLMARK_REGISTER_FORM(CRiceView)
