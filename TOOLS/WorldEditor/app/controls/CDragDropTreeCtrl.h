// A tree whose items can be dragged onto folder items (the light tool form's
// light groups).  The owner may install three callbacks: whether an item may be
// dragged, whether an item takes a drop, and what to do after a drop.  Without
// them, folder items (image 5, selected image 4) stay put and take drops.
//
// A drop moves the dragged item with everything below it to the end of the
// folder's children; a drag that starts within 80 ms of the click is ignored,
// so a quick click never moves anything.
#pragma once

#include <wx/treectrl.h>

#include <cstdint>
#include <functional>

class CDragDropTreeCtrl : public wxTreeCtrl {
  public:
    static constexpr int kFolderImage = 5;
    static constexpr int kFolderSelectedImage = 4;
    static constexpr uint32_t kDragDelayMs = 80;

    CDragDropTreeCtrl(wxWindow* parent, wxWindowID id, const wxSize& size = wxDefaultSize);

    std::function<bool(const wxTreeItemId& item, int image, int selectedImage)> m_CanDrag;
    std::function<bool(const wxTreeItemId& item)> m_CanDrop;
    std::function<void()> m_Dropped;

    // Where a drop onto `target` goes: the target, or an invalid id when it
    // takes no drop of `dragged`.
    wxTreeItemId DropTargetFor(const wxTreeItemId& dragged, const wxTreeItemId& target) const;
    // Moves `dragged` (with its children) to the end of `target`'s children and
    // selects it there.  The moved item's new id, invalid when refused.
    wxTreeItemId MoveItem(const wxTreeItemId& dragged, const wxTreeItemId& target);

  private:
    void OnLeftDown(wxMouseEvent& event);
    void OnBeginDrag(wxTreeEvent& event);
    void OnEndDrag(wxTreeEvent& event);
    bool IsFolder(const wxTreeItemId& item) const;
    bool IsAncestor(const wxTreeItemId& ancestor, wxTreeItemId item) const;
    wxTreeItemId CopySubtree(const wxTreeItemId& source, const wxTreeItemId& parent);

    wxLongLong m_LastClick = 0;
    wxTreeItemId m_Dragged;
};
