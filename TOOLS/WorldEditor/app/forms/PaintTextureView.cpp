// The texture tool's form: the brush palette and a swatch for each terrain
// type of the document's tile set (at most six); a click on a swatch chooses
// the type the 3D view paints.  The form makes sure the document has the
// terrain's tile set and hands the set's values to the terrain.
#include "BrushFormView.h"
#include "BrushFormViewValues.h"
#include "CTextureSwatch.h"
#include "WedDoc.h"
#include "PaintTextureViewValues.h"

#include <array>

class CPaintTextureView : public CBrushFormView {
  public:
    CPaintTextureView(wxWindow* parent, CWedDoc* doc) : CBrushFormView(parent, doc, "CPaintTextureView")
    {
        for (int i = 0; i < PaintTextures::kSwatchCount; ++i) {
            m_Swatches[size_t(i)] = new CTextureSwatch(this, PaintTextures::IDC_SWATCH_FIRST + i, doc);
            m_Swatches[size_t(i)]->Hide();
        }
        // One swatch is chosen at a time.
        Bind(EVT_TEXTURE_SWATCH_CHOSEN, [this](wxCommandEvent& event) {
            for (CTextureSwatch* swatch : m_Swatches)
                if (swatch != event.GetEventObject())
                    swatch->SetChosen(false);
        });
    }

    void OnUpdate(IWedView* sender, WedOrigin origin, WedHint hint) override
    {
        CBrushFormView::OnUpdate(sender, origin, hint);
        if (hint == WedHint::kMapCreatedOrOpened && m_pDoc) {
            m_bFirstTime = true;
            RefreshTileSet();
            m_bFirstTime = false;
        }
    }

  protected:
    void InitialUpdate(const WedFormRect& palette) override
    {
        for (int i = 0; i < PaintTextures::kSwatchCount; ++i) {
            const WedFormRect rect = Wed_PaintSwatchRect(palette, i);
            CTextureSwatch* swatch = m_Swatches[size_t(i)];
            swatch->SetSize(rect.x, rect.y, rect.width, rect.height);
            swatch->Hide();
            swatch->SetDocument(m_pDoc);
        }
        RefreshTileSet();
        m_bFirstTime = false;
        int32_t width, height;
        Wed_PaintTextureFormSize(palette, width, height);
        SetVirtualSize(width, height);
        Refresh(false);
    }

  private:
    void RefreshTileSet()
    {
        Wed_RefreshPaintTileSet(*m_pDoc, m_bFirstTime);
        ShowSwatches();
    }

    void ShowSwatches()
    {
        if (!m_pDoc->m_pTileSet)
            return;
        const std::vector<CPaintSwatch> swatches = Wed_PaintSwatches(*m_pDoc);
        for (size_t i = 0; i < m_Swatches.size(); ++i) {
            CTextureSwatch* swatch = m_Swatches[i];
            swatch->SetChosen(false);
            if (i < swatches.size()) {
                swatch->SetTile(swatches[i].pTile, swatches[i].nType);
                swatch->SetToolTip(wxString::FromUTF8(swatches[i].strName));
                swatch->Show();
            } else {
                swatch->SetTile(nullptr);
                swatch->UnsetToolTip();
                swatch->Hide();
            }
        }
        if (!swatches.empty())
            m_Swatches[0]->Choose();
        Wed_SendTileSetToTerrain(*m_pDoc);
    }

    std::array<CTextureSwatch*, PaintTextures::kSwatchCount> m_Swatches{};
    bool m_bFirstTime = true;
};

ZOLMARK_REGISTER_FORM(CPaintTextureView)
