#include "BrushFormView.h"
#include "BrushFormViewValues.h"

#include "BrushPaletteCtrl.h"
#include "FixedSplitterWnd.h"
#include "WedDoc.h"

#include <wx/stattext.h>

CBrushFormView::CBrushFormView(wxWindow* parent, CWedDoc* doc, const char* formClass)
    : CToolFormView(parent, doc), m_szFormClass(formClass), m_pPalette(new CBrushPaletteCtrl(this, doc))
{
    // The forms are laid out for a pane 192 pixels wide: their texts use the
    // small dialog font, which the controls made after this inherit.
    SetFont(GetFont().Scaled(0.85f));
}

CBrushFormView::~CBrushFormView()
{
    SavePalette();
}

int CBrushFormView::PaneWidth() const
{
    if (const auto* splitter = dynamic_cast<const CFixedSplitterWnd*>(GetParent()))
        return splitter->GetLeftWidth();
    return GetClientSize().x;
}

void CBrushFormView::Place(wxWindow* window, const WedFormRect& rect)
{
    window->SetSize(rect.x, rect.y, rect.width, rect.height);
    window->Show();
}

wxSize CBrushFormView::OwnSize(wxWindow* window, int wrapWidth)
{
    if (auto* text = dynamic_cast<wxStaticText*>(window); text && wrapWidth > 0)
        text->Wrap(wrapWidth);
    return window->GetBestSize();
}

void CBrushFormView::OnInitialUpdate()
{
    if (!m_pDoc)
        return;
    const int width = PaneWidth();
    CBrushPalette& palette = m_pPalette->GetPalette();
    ToolForms::SetUpPalette(palette, m_pDoc, m_szFormClass, uint32_t(width > 0 ? width : 0));
    const WedFormRect rect = ToolForms::PlacePalette(palette, uint32_t(width > 0 ? width : 0), kPaletteTop);
    m_pPalette->SetSize(rect.x, rect.y, rect.width, rect.height);
    m_pPalette->Show(m_pDoc->HasMap());
    m_pPalette->Refresh(false);
    if (!m_bToolTipsSet) {
        m_pPalette->AddToolTips();
        m_bToolTipsSet = true;
    }
    InitialUpdate(rect);
}

void CBrushFormView::OnUpdate(IWedView*, WedOrigin, WedHint hint)
{
    // Every brush form stores its file on closing, so the settings written
    // after this hint hold the file the palette last used.
    if (hint == WedHint::kClosing)
        SavePalette();
}

void CBrushFormView::SavePalette()
{
    if (m_pDoc)
        ToolForms::SavePalette(m_pPalette->GetPalette(), m_pDoc, m_szFormClass);
}
