/*
 * Gathers the markers in view into two draw lists of the document and draws from those lists.
 * Drawing walks what the last collection left, so collecting comes first in a frame. The lists
 * hold pointers to the document's own markers, which must stay alive while they are listed.
 */
#include "WedMarkerScene.h"

#include "CMapMarker.h"
#include "WedDoc.h"

#include "Q_Matrix4.h"
#include "Q_Rasterizer.h"

namespace {

// The markers' spheres are lit by the lights that light everything.
void LightMarkers(CWedDoc& doc)
{
    static constexpr int32_t kGroups[] = {CLightGroup::kScene, CLightGroup::kEverything};
    doc.EnableLightGroups(kGroups, 2);
}

void Collect(const Q_List<CMapMarker*>& all, Q_List<CMapMarker*>& visible)
{
    for (Q_ListNode<CMapMarker*>* node = all.head; node; node = node->next)
        if (node->item->UpdateVisibility())
            visible.AddTail(node->item);
}

} // namespace

void Wed_CollectVisibleSounds(CWedDoc& doc)
{
    // Tested before the clear, as a freeze would otherwise empty the list.
    if (doc.m_bFreezeVisibility)
        return;
    doc.m_VisibleSounds.Clear();
    Collect(doc.m_Sounds, doc.m_VisibleSounds);
}

void Wed_CollectVisibleTags(CWedDoc& doc)
{
    if (doc.m_bFreezeVisibility)
        return;
    doc.m_TagDrawList.Clear();
    for (const Q_List<CMapMarker*>* list : {&doc.m_Waypoints, &doc.m_DefensivePoints, &doc.m_SpawnPoints,
                                            &doc.m_StartPoints, &doc.m_WaterGathers, &doc.m_CameraPoints})
        Collect(*list, doc.m_TagDrawList);
}

void Wed_DrawVisibleSounds(CWedDoc& doc)
{
    LightMarkers(doc);
    for (Q_ListNode<CMapMarker*>* node = doc.m_VisibleSounds.head; node; node = node->next) {
        // Set at each draw, so switching the ranges takes effect without a new collection, even
        // while visibility is frozen.
        if (auto* sound = dynamic_cast<CSoundMarker*>(node->item))
            sound->m_bShowRanges = doc.m_bShowSoundRanges ? 1 : 0;
        node->item->Draw();
    }
    // Keeps a world matrix left by a marker's Draw from reaching what is drawn next.
    Rasterizer_SetWorld(Q_Matrix4());
}

void Wed_DrawTagPoints(CWedDoc& doc)
{
    LightMarkers(doc);
    for (Q_ListNode<CMapMarker*>* node = doc.m_TagDrawList.head; node; node = node->next)
        node->item->Draw();
    Rasterizer_SetWorld(Q_Matrix4());
}
