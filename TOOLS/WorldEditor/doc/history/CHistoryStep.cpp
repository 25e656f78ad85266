/*
 * Runs a step together with its children: redoing goes parent first and then down the child list,
 * while undoing walks the list backwards and ends with the parent, so each change is reverted from
 * the state it left behind.
 */
#include "CHistoryStep.h"

#include "WedDoc.h"

CHistoryStep::~CHistoryStep()
{
    for (Q_ListNode<CHistoryStep*>* node = m_Children.head; node; node = node->next)
        delete node->item;
    m_Children.Clear();
}

int32_t CHistoryStep::Redo()
{
    // The pathing data an open left for its first use is made from the
    // ground before this step changes it.
    if (m_pDoc && ChangesTerrain())
        m_pDoc->MakePendingPathing();
    if (!RedoOwn())
        return 0;
    return RedoChildren();
}

int32_t CHistoryStep::Undo()
{
    if (m_pDoc && ChangesTerrain())
        m_pDoc->MakePendingPathing();
    const int32_t children = UndoChildren();
    const int32_t own = UndoOwn();
    return children && own ? 1 : 0;
}

int32_t CHistoryStep::GetSize() const
{
    // A step with two children gives 4 * 2 + 8 = 16; the children's own bytes are added in
    // GetTotalSize.
    return int32_t(4 * m_Children.count + 8);
}

int32_t CHistoryStep::RedoChildren()
{
    for (Q_ListNode<CHistoryStep*>* node = m_Children.head; node; node = node->next)
        if (!node->item->Redo())
            return 0;
    return 1;
}

int32_t CHistoryStep::UndoChildren()
{
    // A failing child ends the walk, so the children before it stay applied.
    for (Q_ListNode<CHistoryStep*>* node = m_Children.tail; node; node = node->prev)
        if (!node->item->Undo())
            return 0;
    return 1;
}

int32_t CHistoryStep::GetTotalSize() const
{
    int32_t total = GetSize();
    for (Q_ListNode<CHistoryStep*>* node = m_Children.head; node; node = node->next)
        total += node->item->GetSize();
    return total;
}

CStartHistoryStep::CStartHistoryStep(CWedDoc* doc)
{
    m_pDoc = doc;
    m_strName = "Start History";
    m_nIcon = -1;
}
