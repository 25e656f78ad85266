// The tool forms with a brush palette.  At its initial update such a form
// lays its palette out for the width of the tool pane, centres it, loads the
// tool's brush file with the document's current brush chosen and shows it
// while a terrain exists; then the form places its own controls below.  When
// the frame closes (the closing hint) and when the form goes, the palette is
// saved to its file, which becomes the tool's brush file in the document.
#pragma once

#include "ToolFormView.h"
#include "BrushFormViewValues.h"

class CBrushPaletteCtrl;

class CBrushFormView : public CToolFormView {
  public:
    // The palette's top edge in the form.
    static constexpr int kPaletteTop = 8;

    CBrushFormView(wxWindow* parent, CWedDoc* doc, const char* formClass);
    ~CBrushFormView() override;

    void OnInitialUpdate() final;
    void OnUpdate(IWedView* sender, WedOrigin origin, WedHint hint) override;

    CBrushPaletteCtrl* GetPalette() const { return m_pPalette; }

  protected:
    // The form's own controls, placed below the palette's rectangle, and
    // filled from the document.  Only with a document.
    virtual void InitialUpdate(const WedFormRect& palette) = 0;
    // Puts a control at a rectangle of the form and shows it.
    static void Place(wxWindow* window, const WedFormRect& rect);
    // A control's own size (a text wrapped to `wrapWidth` when given).
    static wxSize OwnSize(wxWindow* window, int wrapWidth = 0);
    // The width of the tool pane the form lives in.
    int PaneWidth() const;

  private:
    void SavePalette();

    const char* m_szFormClass;
    CBrushPaletteCtrl* m_pPalette;
    bool m_bToolTipsSet = false;
};
