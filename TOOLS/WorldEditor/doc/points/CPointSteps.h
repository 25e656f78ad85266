// The undo steps of the lights, placed sounds, tag points and camera points:
// placing (or making) one, moving one, deleting one.  A tool sets a step up,
// applies it (Redo) and hands it to the history.
//
// Steps name the thing they work on by its id and look it up in the
// document's list at every Redo and Undo, so no step ever holds a pointer to
// a thing the document may have destroyed since.  A Place step's first Redo
// gives the new thing the document's next id; every later Redo makes the
// thing again with that same id, so the steps after it still find it.  A
// Delete step owns its thing exactly while the deletion is in effect.
//
// Every Redo and Undo needs the document, its 3D view and the terrain and
// fails (0) without them.  Redo does its own work and then redoes the
// children; Undo undoes the children (last first) and then its own work.
#pragma once

#include "CHistoryStep.h"
#include "CMapMarker.h"

#include "Q_RasterTypes.h"
#include "Q_Vec3.h"
#include "WedHints.h"

#include <cstdint>

class CEditorLight;
class Q_Terrain;
class CWedDoc;

// The step icons of the point kinds.
namespace WedStepIcon {
constexpr int32_t kTagPoint = 12;
constexpr int32_t kSound = 15;
constexpr int32_t kLight = 16;
constexpr int32_t kCameraPoint = 17;
} // namespace WedStepIcon

// A level holds at most this many start points.
constexpr int32_t kWedMaxStartPoints = 8;
// The message that refuses one more start point; the next click is ignored.
void Wed_ShowTooManyStartPoints(CWedDoc& doc);

// --- finding and detaching the document's points ---

// A hint of the 3D view (origin 5), which the view itself does not hear.
void Wed_NotifyFromView(CWedDoc& doc, WedHint hint);

// The document's list of that marker kind; null for a kind without one.
Q_List<CMapMarker*>* Wed_MarkerList(CWedDoc& doc, CMarkerKind kind);
// The marker of the kind with the id, or null.
CMapMarker* Wed_FindMarker(CWedDoc& doc, CMarkerKind kind, int32_t id);
CEditorLight* Wed_FindLight(CWedDoc& doc, int32_t id);
// Takes the thing out of its list and out of every list and selection of the
// 3D view; the caller owns it then.  Its name stays registered.
void Wed_DetachMarker(CWedDoc& doc, CMapMarker* marker);
void Wed_DetachLight(CWedDoc& doc, CEditorLight* light);
// The first name of the pattern ("Waypoint %d") not registered, counting
// from n upwards.
Q_String Wed_FreeName(const CWedDoc& doc, const char* pattern, int32_t n);

// Where a water gather point found at `found` stands: its sphere resting on
// the water there (a point found where it stood keeps resting, instead of
// climbing by its radius at every snap).
Q_Vec3 Wed_RestingOnWater(Q_Terrain& terrain, const Q_Vec3& found, float radius);

// --- the step layouts ---

// Deletes one marker of its kind; Undo appends it again at the end of its list.
class CDeleteMarkerStep : public CHistoryStep {
  public:
    ~CDeleteMarkerStep() override;
    int32_t RedoOwn() override;
    int32_t UndoOwn() override;
    int32_t GetSize() const override;

    CMarkerKind m_nKind;
    int32_t m_nId = 0;
    CMapMarker* m_pRemoved = nullptr; // owned while the deletion is in effect

  protected:
    CDeleteMarkerStep(CWedDoc* doc, CMarkerKind kind, const CMapMarker& marker, const char* name,
                      int32_t icon);
    // What a kind does besides: the hints, the sound.  A tag or camera point
    // tells the views as a placed one does, so their lists follow Undo and
    // Redo too.
    virtual void Removed(CMapMarker& marker);
    virtual void Restored(CMapMarker& marker);
};

class CDeleteWayPointsStep : public CDeleteMarkerStep {
  public:
    CDeleteWayPointsStep(CWedDoc* doc, const CMapMarker& marker);
};
class CDeleteDefensivePointsStep : public CDeleteMarkerStep {
  public:
    CDeleteDefensivePointsStep(CWedDoc* doc, const CMapMarker& marker);
};
class CDeleteCreatureSpawnPointsStep : public CDeleteMarkerStep {
  public:
    CDeleteCreatureSpawnPointsStep(CWedDoc* doc, const CMapMarker& marker);
};
class CDeleteStartPointsStep : public CDeleteMarkerStep {
  public:
    CDeleteStartPointsStep(CWedDoc* doc, const CMapMarker& marker);
};
class CDeleteWaterGatherPointsStep : public CDeleteMarkerStep {
  public:
    CDeleteWaterGatherPointsStep(CWedDoc* doc, const CMapMarker& marker);
};
class CDeleteCameraPointsStep : public CDeleteMarkerStep {
  public:
    CDeleteCameraPointsStep(CWedDoc* doc, const CMapMarker& marker);
};
// A deleted sound falls silent; undeleted, it plays again.
class CDeleteSoundsStep : public CDeleteMarkerStep {
  public:
    CDeleteSoundsStep(CWedDoc* doc, const CMapMarker& marker);

  protected:
    void Removed(CMapMarker& marker) override;
    void Restored(CMapMarker& marker) override;
};
// The Delete step of a marker's kind (null for a kind without one).
CDeleteMarkerStep* Wed_NewDeleteStep(CWedDoc* doc, const CMapMarker& marker);

class CDeleteLightsStep : public CHistoryStep {
  public:
    CDeleteLightsStep(CWedDoc* doc, const CEditorLight& light);
    ~CDeleteLightsStep() override;
    int32_t RedoOwn() override;
    int32_t UndoOwn() override;
    int32_t GetSize() const override;

    int32_t m_nId = 0;
    CEditorLight* m_pRemoved = nullptr; // owned while the deletion is in effect
    uint32_t m_bWasSwitchedOff = 0;
};

// Moves a placed thing between two positions.
class CMoveStep : public CHistoryStep {
  public:
    // Redo puts the thing at the new position, Undo back at the old one.
    int32_t RedoOwn() override;
    int32_t UndoOwn() override;
    int32_t GetSize() const override;

    int32_t m_nId = 0;
    Q_Vec3 m_vOld;
    Q_Vec3 m_vNew;

  protected:
    CMoveStep(CWedDoc* doc, int32_t id, const Q_Vec3& from, const Q_Vec3& to, const char* name, int32_t icon);
    // Puts the thing at the position: 0 when it is not there.
    virtual int32_t MoveTo(const Q_Vec3& position) = 0;
};

// Moves a marker of the kind between two positions.
class CMovePointStep : public CMoveStep {
  public:
    CMarkerKind m_nKind;

  protected:
    CMovePointStep(CWedDoc* doc, const CMapMarker& marker, const Q_Vec3& from, const Q_Vec3& to,
                   const char* name, int32_t icon);
    int32_t MoveTo(const Q_Vec3& position) override;
};
class CMoveTagPointStep : public CMovePointStep {
  public:
    CMoveTagPointStep(CWedDoc* doc, const CMapMarker& marker, const Q_Vec3& from, const Q_Vec3& to);
};
// The sound follows its marker.
class CMoveSoundStep : public CMovePointStep {
  public:
    CMoveSoundStep(CWedDoc* doc, const CMapMarker& marker, const Q_Vec3& from, const Q_Vec3& to);
};

class CMoveLightStep : public CMoveStep {
  public:
    CMoveLightStep(CWedDoc* doc, const CEditorLight& light, const Q_Vec3& from, const Q_Vec3& to);

  private:
    int32_t MoveTo(const Q_Vec3& position) override;
};

// Makes a point at a position; Undo destroys it again.
class CPlacePointStep : public CHistoryStep {
  public:
    int32_t UndoOwn() override;
    int32_t GetSize() const override;

    Q_Vec3 m_vPosition;
    int32_t m_nCreatedId = -1; // -1 before the first Redo

  protected:
    CPlacePointStep(CWedDoc* doc, const Q_Vec3& position, CMarkerKind kind, const char* name, int32_t icon);
    bool CanRun() const;
    // The new marker of the step's kind with its id (the document's next one
    // the first time, the recorded one after).
    CMapMarker* MakeMarker();
    // Registers the name, records the id, appends to the kind's list.
    void Add(CMapMarker* marker);

    CMarkerKind m_nKind;
    WedHint m_nAddedHint = WedHint::kTagPointAdded;
    WedHint m_nRemovedHint = WedHint::kTagPointsRemoved;
};

// The tag kinds: a marker at the position, its sphere resting on the ground.
class CPlaceTagPointStep : public CPlacePointStep {
  public:
    int32_t RedoOwn() override;

  protected:
    CPlaceTagPointStep(CWedDoc* doc, const Q_Vec3& position, CMarkerKind kind, const char* name,
                       const char* pattern);
    // Names the new marker (and sets what else of it the kind decides); false
    // when it cannot be placed.
    virtual bool Prepare(CMapMarker& marker);
    const char* m_pszPattern;
};
class CPlaceWayPointStep : public CPlaceTagPointStep {
  public:
    CPlaceWayPointStep(CWedDoc* doc, const Q_Vec3& position);
};
class CPlaceDefensivePointStep : public CPlaceTagPointStep {
  public:
    CPlaceDefensivePointStep(CWedDoc* doc, const Q_Vec3& position);
};
// Starts with 5 creatures.
class CPlaceCreatureSpawnPointStep : public CPlaceTagPointStep {
  public:
    CPlaceCreatureSpawnPointStep(CWedDoc* doc, const Q_Vec3& position);

  protected:
    bool Prepare(CMapMarker& marker) override;
};
// Takes the lowest team 0..9 no start point has; refused when all are taken.
class CPlaceStartPointStep : public CPlaceTagPointStep {
  public:
    CPlaceStartPointStep(CWedDoc* doc, const Q_Vec3& position);

  protected:
    bool Prepare(CMapMarker& marker) override;
};
// Goes to the nearest passable water; fails where there is none.
class CPlaceWaterGatherPointStep : public CPlaceTagPointStep {
  public:
    CPlaceWaterGatherPointStep(CWedDoc* doc, const Q_Vec3& position);

  protected:
    bool Prepare(CMapMarker& marker) override;
};

// A camera point looking as the view looks: at the target, from the eye.
class CPlaceCameraPointStep : public CPlacePointStep {
  public:
    CPlaceCameraPointStep(CWedDoc* doc, const Q_LookAt& view);
    int32_t RedoOwn() override;
    int32_t GetSize() const override;

    Q_LookAt m_View;
};

// A placed sound of a sound entry of the document (m_SoundEvents), playing.
class CPlaceSoundStep : public CPlacePointStep {
  public:
    CPlaceSoundStep(CWedDoc* doc, const Q_Vec3& position, int32_t entry);
    int32_t RedoOwn() override;
    int32_t GetSize() const override;

    int32_t m_nEntry;
};

// A point light at the position, named after its type.
class CNewLightStep : public CHistoryStep {
  public:
    CNewLightStep(CWedDoc* doc, const Q_Vec3& position);
    int32_t RedoOwn() override;
    int32_t UndoOwn() override;
    int32_t GetSize() const override;

    Q_Vec3 m_vPosition;
    int32_t m_nCreatedId = -1;
};

// Applies the step and hands it to the history (as a child of the current
// step when asked); a step whose Redo fails is destroyed.  True when added.
bool Wed_ApplyStep(CWedDoc& doc, CHistoryStep* step, bool asChild = false);
