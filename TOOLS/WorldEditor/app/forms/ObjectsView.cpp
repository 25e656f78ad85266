// The form of the Place Objects tool, and the form the editor starts with:
// every placeable object type of the game database as a tree of categories,
// clans and types.  Choosing a type makes it the one the 3D view's object
// tool places; the tool then shows the type's box under the cursor.
// Wed_ReadObjectTree and Wed_ChooseObjectTreeItem decide; this form shows.
#include "ToolFormView.h"

#include "WedAppSupport.h"
#include "WedDoc.h"
#include "WedObjectTree.h"

#include <wx/imaglist.h>
#include <wx/treectrl.h>

#include <vector>

namespace {

constexpr int kObjectTreeId = 1079;
constexpr int kTreeMargin = 4;
constexpr int kImageSize = 17;

// The data of an object item: its type's index in the document's list plus 1.
class CObjectItemData : public wxTreeItemData {
  public:
    explicit CObjectItemData(int32_t data) : m_nData(data) {}
    int32_t m_nData;
};

} // namespace

class CObjectsView : public CToolFormView {
  public:
    CObjectsView(wxWindow* parent, CWedDoc* doc)
        : CToolFormView(parent, doc),
          m_pTree(new wxTreeCtrl(this, kObjectTreeId, wxPoint(kTreeMargin, kTreeMargin), wxDefaultSize,
                                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE |
                                     wxTR_HAS_VARIABLE_ROW_HEIGHT | wxBORDER_SUNKEN))
    {
        m_pTree->SetName("ObjectTree");
        m_pTree->Bind(wxEVT_TREE_SEL_CHANGED, &CObjectsView::OnSelChanged, this);
        // Opening one branch closes its siblings.
        m_pTree->Bind(wxEVT_TREE_ITEM_EXPANDING, &CObjectsView::OnExpanding, this);
        m_pTree->Bind(wxEVT_TREE_ITEM_GETTOOLTIP, &CObjectsView::OnGetToolTip, this);
        Bind(wxEVT_SIZE, &CObjectsView::OnSize, this);
    }

    ~CObjectsView() override
    {
        s_bReady = false;
        // The 3D view deselects every placed object when this form goes.
        if (m_pDoc)
            m_pDoc->UpdateAllViews(this, WedOrigin::kToolForm4, WedHint::kObjectsFormDestroyed);
    }

    void OnInitialUpdate() override
    {
        const wxSize client = GetClientSize();
        m_pTree->SetSize(kTreeMargin, kTreeMargin, client.x - kTreeMargin, client.y - kTreeMargin);
        m_pTree->Show();
        MakeImages();
        if (!m_bFilled) {
            Fill();
            m_bFilled = true;
            wxTreeItemIdValue cookie;
            const wxTreeItemId first = m_pTree->GetFirstChild(m_pTree->GetRootItem(), cookie);
            if (first.IsOk()) {
                m_pTree->SelectItem(first);
                m_pTree->Collapse(first);
            }
        }
        Refresh();
        s_bReady = true;
    }

    wxTreeCtrl* GetTree() const { return m_pTree; }

  private:
    void MakeImages()
    {
        const int size = FromDIP(kImageSize);
        m_Images = std::make_unique<wxImageList>(size, size, true, 3);
        for (const char* name : {"objects_group_open", "objects_group", "objects_item"})
            m_Images->Add(Zolmark_Picture(name, size).GetBitmap(wxSize(size, size)));
        m_pTree->SetImageList(m_Images.get());
    }

    void Fill()
    {
        m_pTree->DeleteAllItems();
        const wxTreeItemId root = m_pTree->AddRoot("Objects");
        const std::vector<CObjectTreeItem> items = Wed_ReadObjectTree(*m_pDoc);
        std::vector<wxTreeItemId> ids(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            const CObjectTreeItem& item = items[i];
            const wxTreeItemId parent = item.parent < 0 ? root : ids[size_t(item.parent)];
            ids[i] =
                m_pTree->AppendItem(parent, wxString::FromUTF8(item.text), item.image, item.selectedImage,
                                    item.data > 0 ? new CObjectItemData(item.data) : nullptr);
            if (item.data > 0)
                m_pDoc->m_ObjectTypes[uint32_t(item.data - 1)].m_hTreeItem = ids[i].GetID();
        }
    }

    void OnSize(wxSizeEvent& event)
    {
        if (s_bReady) {
            const wxSize client = event.GetSize();
            m_pTree->SetSize(kTreeMargin, kTreeMargin, client.x - kTreeMargin, client.y - kTreeMargin);
            m_pTree->Show();
        }
        Refresh();
        event.Skip();
    }

    void OnExpanding(wxTreeEvent& event)
    {
        const wxTreeItemId item = event.GetItem();
        const wxTreeItemId parent = m_pTree->GetItemParent(item);
        if (!parent.IsOk())
            return;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId sibling = m_pTree->GetFirstChild(parent, cookie); sibling.IsOk();
             sibling = m_pTree->GetNextChild(parent, cookie))
            if (sibling != item && m_pTree->IsExpanded(sibling))
                m_pTree->Collapse(sibling);
    }

    // An item whose name the pane cuts off shows the whole name as its tip;
    // one that fits shows none.
    void OnGetToolTip(wxTreeEvent& event)
    {
        wxRect text;
        const wxTreeItemId item = event.GetItem();
        if (!item.IsOk() || !m_pTree->GetBoundingRect(item, text, true) ||
            text.GetRight() < m_pTree->GetClientSize().x) {
            event.Veto();
            return;
        }
        event.SetToolTip(m_pTree->GetItemText(item));
    }

    void OnSelChanged(wxTreeEvent& event)
    {
        const wxTreeItemId item = event.GetItem();
        int32_t data = -1;
        if (item.IsOk()) {
            const auto* itemData = static_cast<const CObjectItemData*>(m_pTree->GetItemData(item));
            data = itemData ? itemData->m_nData : 0;
        }
        Wed_ChooseObjectTreeItem(*m_pDoc, data);
    }

    wxTreeCtrl* m_pTree;
    std::unique_ptr<wxImageList> m_Images;
    bool m_bFilled = false;
    // Lays the tree out on a size change once an initial update has run.
    static bool s_bReady;
};

bool CObjectsView::s_bReady = false;

ZOLMARK_REGISTER_FORM(CObjectsView)
