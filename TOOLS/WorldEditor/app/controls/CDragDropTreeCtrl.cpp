/*
 * Lets the user drag an item into a folder of the same tree. A press records its time, the start
 * of a drag checks that time and the item, and the end of the drag moves the item by copying its
 * subtree under the target and deleting the original. Item ids change in a move, so ids held
 * elsewhere for the moved items become invalid.
 */
#include "CDragDropTreeCtrl.h"

#include <wx/time.h>

CDragDropTreeCtrl::CDragDropTreeCtrl(wxWindow* parent, wxWindowID id, const wxSize& size)
    : wxTreeCtrl(parent, id, wxDefaultPosition, size, wxTR_DEFAULT_STYLE | wxTR_SINGLE)
{
    Bind(wxEVT_LEFT_DOWN, &CDragDropTreeCtrl::OnLeftDown, this);
    Bind(wxEVT_TREE_BEGIN_DRAG, &CDragDropTreeCtrl::OnBeginDrag, this);
    Bind(wxEVT_TREE_END_DRAG, &CDragDropTreeCtrl::OnEndDrag, this);
}

void CDragDropTreeCtrl::OnLeftDown(wxMouseEvent& event)
{
    m_LastClick = wxGetLocalTimeMillis();
    event.Skip();
}

bool CDragDropTreeCtrl::IsFolder(const wxTreeItemId& item) const
{
    // Either image is enough to make a folder, whereas the default drag rule refuses only items
    // having both.
    return GetItemImage(item, wxTreeItemIcon_Normal) == kFolderImage ||
           GetItemImage(item, wxTreeItemIcon_Selected) == kFolderSelectedImage;
}

bool CDragDropTreeCtrl::IsAncestor(const wxTreeItemId& ancestor, wxTreeItemId item) const
{
    // Starts at the parent, so an item is not its own ancestor; the walk ends when the root's
    // parent comes back invalid.
    for (item = GetItemParent(item); item.IsOk(); item = GetItemParent(item))
        if (item == ancestor)
            return true;
    return false;
}

void CDragDropTreeCtrl::OnBeginDrag(wxTreeEvent& event)
{
    // A drag begun too soon after the press is taken for a shaky click. Returning without Allow()
    // refuses it, as tree drags are vetoed by default.
    if (wxGetLocalTimeMillis() - m_LastClick < wxLongLong(kDragDelayMs))
        return;
    const wxTreeItemId item = event.GetItem();
    if (!item.IsOk())
        return;
    SelectItem(item);
    const int image = GetItemImage(item, wxTreeItemIcon_Normal);
    const int selectedImage = GetItemImage(item, wxTreeItemIcon_Selected);
    const bool allowed = m_CanDrag ? m_CanDrag(item, image, selectedImage)
                                   : !(image == kFolderImage && selectedImage == kFolderSelectedImage);
    if (!allowed)
        return;
    m_Dragged = item;
    event.Allow();
}

wxTreeItemId CDragDropTreeCtrl::DropTargetFor(const wxTreeItemId& dragged, const wxTreeItemId& target) const
{
    if (!dragged.IsOk() || !target.IsOk())
        return {};
    if (m_CanDrop && !m_CanDrop(target))
        return {};
    // The current parent is refused because nothing would change, and a descendant because the
    // copy would land inside the subtree about to be deleted.
    if (!IsFolder(target) || target == dragged || target == GetItemParent(dragged) || IsAncestor(dragged, target))
        return {};
    return target;
}

wxTreeItemId CDragDropTreeCtrl::CopySubtree(const wxTreeItemId& source, const wxTreeItemId& parent)
{
    const wxTreeItemId copy =
        AppendItem(parent, GetItemText(source), GetItemImage(source, wxTreeItemIcon_Normal),
                   GetItemImage(source, wxTreeItemIcon_Selected));
    // The item data moves with the item: the original is deleted afterwards.
    wxTreeItemData* data = GetItemData(source);
    if (data) {
        // Detached from the source first: the tree deletes an item's data along with the item, so
        // data left on both would be freed while the copy still uses it.
        SetItemData(source, nullptr);
        SetItemData(copy, data);
    }
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(source, cookie); child.IsOk(); child = GetNextChild(source, cookie))
        CopySubtree(child, copy);
    // Done after the children are copied, since an item without children cannot be expanded.
    if (IsExpanded(source))
        Expand(copy);
    return copy;
}

wxTreeItemId CDragDropTreeCtrl::MoveItem(const wxTreeItemId& dragged, const wxTreeItemId& target)
{
    if (!DropTargetFor(dragged, target).IsOk())
        return {};
    Expand(target);
    const wxTreeItemId copy = CopySubtree(dragged, target);
    // Deletes the whole original subtree, so it must follow the copy.
    Delete(dragged);
    SelectItem(copy);
    if (m_Dropped)
        m_Dropped();
    return copy;
}

void CDragDropTreeCtrl::OnEndDrag(wxTreeEvent& event)
{
    const wxTreeItemId dragged = m_Dragged;
    // Cleared before the move, so a drag that ends nowhere valid leaves no stale item behind.
    m_Dragged = wxTreeItemId();
    if (dragged.IsOk())
        MoveItem(dragged, event.GetItem());
}
