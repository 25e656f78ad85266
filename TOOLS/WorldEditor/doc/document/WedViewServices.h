// What the document needs of the 3D view.  The view implements it and tells
// the document (CWedDoc::SetViewServices); tests fake it.  Without a view the
// document does the work that needs none and skips the rest.
#pragma once

#include "CBrushVertex.h"
#include "CTileTransitions.h"
#include "WedView.h"

#include "Q_List.h"
#include "Q_Vec3.h"

#include <cstdint>
#include <vector>

class CLakeUndo;
class CWedDoc;

class IWedViewServices {
  public:
    virtual ~IWedViewServices() = default;

    // The rendering engine runs (the view has started the rasterizer).
    virtual bool IsEngineStarted() const = 0;
    // Redraws the view at the next tick.
    virtual void Redraw() = 0;
    // Empties the view's two work lists (affected lakes, texture changes).
    virtual void ClearWorkLists() = 0;
    // The cloud layer's humidity (0..1).
    virtual void SetCloudHumidity(float humidity) = 0;
    // Lets the view resize its device to the new terrain.
    virtual void ResizeDevice() = 0;
    // Starts the view's frame timing afresh.
    virtual void ResetTiming() = 0;
    // Moves the camera to look at the world point (x, y) from above.
    virtual void LookAt(float x, float y) = 0;
    // Points the camera at a world point (keeping where it stands).
    virtual void SetCameraTarget(float /*x*/, float /*y*/, float /*z*/) {}
    // Fits the camera to the whole map.
    virtual void FitCamera() = 0;
    // The 3D view as a view of the document: the sender of the hints its
    // tools and their steps send, which it does not hear itself (null: none).
    virtual IWedView* GetSenderView() { return nullptr; }
    // The next input tick starts with every mouse button up (the click was
    // answered with a message box).
    virtual void SetIgnoreButtons() {}
    // A light was made: the light tool's next release counts as a click.
    virtual void SetLightClickPending() {}
    // The history changed (a step added, dropped, discarded, undone or
    // redone, or the history reset): the History window shows it again.
    virtual void HistoryChanged() {}
    // The ids of the lakes the current edit touches (stamping fills it), and
    // a second list that travels with it and stays empty.  Null without lakes.
    virtual Q_List<int32_t>* GetAffectedLakes() { return nullptr; }
    virtual Q_List<int32_t>* GetAffectedLakes2() { return nullptr; }
    // Re-floods the affected lakes after heights changed under the footprint
    // (or under the vertex selection); every vertex it changes is saved to
    // `undo` first when one is given.
    virtual void ReflowLakes(CWedDoc& /*doc*/, bool /*selectionMode*/, const CBrushVertex* /*footprint*/,
                             int32_t /*count*/, CLakeUndo* /*undo*/)
    {
    }
    // Fixes up the tile transitions around painted texture vertices (their
    // types set, their changed flags raised); `saved` comes back extended by
    // every vertex the fix-up changed.  False when the fix-up gave up.
    virtual bool ResolveTileTransitions(CWedDoc& doc, const std::vector<CBrushVertex>& painted,
                                        Q_List<CVertexTextureState>& saved)
    {
        return Wed_ResolveTileTransitions(doc, painted, saved);
    }

    // --- what the point tools' forms ask of the view ---
    // The camera's eye and target; false without a camera.
    virtual bool GetCameraLookAt(Q_Vec3& /*eye*/, Q_Vec3& /*target*/) const { return false; }
    // The camera looks from the eye at the target with up (0, 0, 1), at once.
    virtual void SetCameraLookAt(const Q_Vec3& /*eye*/, const Q_Vec3& /*target*/) {}
    // The next click of the tag, sound or object tool places a point or an
    // object.
    virtual void SetTagClickPending() {}
    virtual void SetSoundClickPending() {}
    virtual void SetObjectClickPending() {}
    // Clears the selection of every tag point (code 12 follows).
    virtual void DeselectAllTags() {}
    // Deletes the selected tag and camera points, or the selected sounds,
    // as one undoable step.
    virtual void DeleteSelectedTags() {}
    virtual void DeleteSelectedSounds() {}
};
