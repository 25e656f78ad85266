// The undo steps of placed objects: Place Object, Move/Rotate Object and
// Delete Objects.  Steps refer to their object by id and find it in the
// document when they are redone or undone, so no step keeps an address that a
// later Undo or Redo may have freed.  A Place step re-creates its object with
// the id it was given the first time, so the steps recorded after it still
// find the object.
#pragma once

#include "CHistoryStep.h"

#include "Q_Quaternion.h"
#include "Q_Vec3.h"

#include <cstdint>
#include <vector>

class CMapObject;
class CWedDoc;

namespace WedStepIcon {
constexpr int32_t kObjects = 11;
} // namespace WedStepIcon

// Creates an object of the recorded type at the recorded position; Undo
// deletes it.
class CPlaceObjectStep : public CHistoryStep {
  public:
    // The document's selected object type and the position.
    CPlaceObjectStep(CWedDoc* doc, const Q_Vec3& position);
    CPlaceObjectStep(CWedDoc* doc, const Q_Vec3& position, int32_t typeIndex);

    // First Redo: only while the type is placement-ready (its ready flag is
    // cleared); a type that is not ready places nothing and returns 1.  Later
    // Redos re-create the object with the id of the first.  0 (after message
    // 61248) when the object could not be created.
    int32_t RedoOwn() override;
    // Deletes the recorded object; 0 when the document has no object with
    // that id.
    int32_t UndoOwn() override;
    int32_t GetSize() const override;

    // Whether the first Redo placed an object (a step that placed nothing is
    // not kept in the history).
    bool HasPlaced() const { return m_nObjectId != -1; }
    int32_t GetObjectId() const { return m_nObjectId; }

    Q_Vec3 m_vPosition;
    int32_t m_nTypeIndex = -1;
    int32_t m_nObjectId = -1;
};

// Moves and turns an object from one placement to another.
class CMoveRotateObjectStep : public CHistoryStep {
  public:
    CMoveRotateObjectStep(CWedDoc* doc, int32_t objectId, const Q_Vec3& oldPosition,
                          const Q_Vec3& newPosition, const Q_Quaternion& oldOrientation,
                          const Q_Quaternion& newOrientation);

    // 0 when the document has no object with the id.
    int32_t RedoOwn() override;
    int32_t UndoOwn() override;
    int32_t GetSize() const override;

    int32_t m_nObjectId = 0;
    Q_Vec3 m_vOldPosition;
    Q_Vec3 m_vNewPosition;
    Q_Quaternion m_qOldOrientation;
    Q_Quaternion m_qNewOrientation;
};

// Takes an object out of the document; Undo appends it at the tail again.
// The step owns the object exactly while its Redo is in effect; an effect
// object gives its instance back to the pool while it is out.
class CDeleteObjectsStep : public CHistoryStep {
  public:
    CDeleteObjectsStep(CWedDoc* doc, int32_t objectId);
    ~CDeleteObjectsStep() override;

    // 0 when the document has no object with the id.
    int32_t RedoOwn() override;
    // 0 when the step does not hold the object.
    int32_t UndoOwn() override;
    int32_t GetSize() const override;


    int32_t m_nObjectId = 0;

  private:
    CMapObject* m_pObject = nullptr; // owned while removed
};

// What the object tool does, as one call each: the step is made, applied and
// handed to the history, or discarded when it changed nothing.

// Places an object of the type at the position; the new object, or null when
// nothing was placed.
CMapObject* Wed_PlaceObject(CWedDoc& doc, const Q_Vec3& position, int32_t typeIndex);
// Deletes the objects of those ids as one history step (the first a step, the
// others its children); false when none was deleted.
bool Wed_DeleteObjects(CWedDoc& doc, const std::vector<int32_t>& ids);
// Records a move or turn already shown on the object (the object is put at
// the new placement); false when no object has the id.
bool Wed_MoveRotateObject(CWedDoc& doc, int32_t objectId, const Q_Vec3& oldPosition,
                          const Q_Vec3& newPosition, const Q_Quaternion& oldOrientation,
                          const Q_Quaternion& newOrientation);
