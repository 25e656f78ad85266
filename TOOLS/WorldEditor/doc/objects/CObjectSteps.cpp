/*
 * Applies and reverses three kinds of edit on the document's placed objects: placing, moving or
 * turning, and deleting. Each Wed_ call builds a step, runs its Redo at once so the edit takes
 * effect, and then either hands the step to the document's history or deletes it when Redo reports
 * 0. Undo and Redo have to alternate, because each relies on the state the other left in the
 * document.
 */
#include "CObjectSteps.h"

#include "CMapObject.h"
#include "CObjectType.h"
#include "WedDoc.h"
#include "WedStrings.h"

namespace {

constexpr int32_t kPointerSize = 4; // the sizes the History window reports keep the 32-bit layouts
constexpr int32_t kVec3Size = 12;
constexpr int32_t kQuaternionSize = 16;

bool HasMap(const CWedDoc* doc)
{
    return doc && doc->HasMap();
}

} // namespace

// --- Place Object ---

CPlaceObjectStep::CPlaceObjectStep(CWedDoc* doc, const Q_Vec3& position)
    : CPlaceObjectStep(doc, position, doc ? doc->m_nSelectedObjectType : -1)
{
}

CPlaceObjectStep::CPlaceObjectStep(CWedDoc* doc, const Q_Vec3& position, int32_t typeIndex)
    : m_vPosition(position), m_nTypeIndex(typeIndex)
{
    m_pDoc = doc;
    m_strName = "Place Object";
    m_nIcon = WedStepIcon::kObjects;
}

int32_t CPlaceObjectStep::RedoOwn()
{
    // A negative index is refused here, such as the -1 the shorter constructor passes on when it
    // gets no document.
    if (!HasMap(m_pDoc) || m_nTypeIndex < 0 || uint32_t(m_nTypeIndex) >= m_pDoc->m_ObjectTypes.GetCount())
        return 0;
    CWedDoc& doc = *m_pDoc;
    CObjectType& type = doc.m_ObjectTypes[uint32_t(m_nTypeIndex)];
    if (m_nObjectId == -1) {
        // The first time only a type the placement preview made ready is
        // placed; otherwise nothing happens (and the tool drops the step).
        if (!type.m_bPlacementReady)
            return 1;
        // The flag is used up before Create runs, so even a failed creation needs a new preview
        // before another new step can place this type.
        type.m_bPlacementReady = 0;
    } else if (doc.FindObject(m_nObjectId)) {
        // An object with the recorded id is already in the document; a second one would make
        // lookups by id ambiguous.
        return 0;
    }

    auto* object = new CMapObject;
    // The type has to be set before the category is derived from it.
    object->SetType(doc, m_nTypeIndex);
    object->SetCategoryFromType();
    if (!object->Create(doc)) {
        delete object;
        doc.ShowMessage(IDS_MODEL_NOT_LOADED);
        return 0;
    }
    // A re-created object keeps the id it had, so the steps recorded after
    // this one still find it.
    if (m_nObjectId != -1)
        object->m_nId = m_nObjectId;
    object->SetPosition(m_vPosition);
    m_nObjectId = object->m_nId;
    doc.AddObject(object);
    return 1;
}

int32_t CPlaceObjectStep::UndoOwn()
{
    if (!HasMap(m_pDoc))
        return 0;
    CMapObject* object = m_pDoc->FindObject(m_nObjectId);
    if (!object)
        return 0;
    // RemoveObject unlinks the object but does not free it, so the delete has to follow.
    m_pDoc->RemoveObject(object);
    delete object;
    return 1;
}

int32_t CPlaceObjectStep::GetSize() const
{
    // The position, the type index and the object id add 12 + 4 + 4 = 20 to the base size.
    return CHistoryStep::GetSize() + kVec3Size + 4 + 4;
}

// --- Move/Rotate Object ---

CMoveRotateObjectStep::CMoveRotateObjectStep(CWedDoc* doc, int32_t objectId, const Q_Vec3& oldPosition,
                                             const Q_Vec3& newPosition, const Q_Quaternion& oldOrientation,
                                             const Q_Quaternion& newOrientation)
    : m_nObjectId(objectId), m_vOldPosition(oldPosition), m_vNewPosition(newPosition),
      m_qOldOrientation(oldOrientation), m_qNewOrientation(newOrientation)
{
    m_pDoc = doc;
    m_strName = "Move/Rotate Object";
    m_nIcon = WedStepIcon::kObjects;
}

int32_t CMoveRotateObjectStep::RedoOwn()
{
    CMapObject* object = HasMap(m_pDoc) ? m_pDoc->FindObject(m_nObjectId) : nullptr;
    if (!object)
        return 0;
    // The placement is set outright, not added to the current one, so it does not matter that the
    // tool has already shown the move.
    object->SetPosition(m_vNewPosition);
    object->SetOrientation(m_qNewOrientation);
    return 1;
}

int32_t CMoveRotateObjectStep::UndoOwn()
{
    if (!HasMap(m_pDoc))
        return 0;
    CMapObject* object = m_pDoc->FindObject(m_nObjectId);
    if (!object)
        return 0;
    object->SetPosition(m_vOldPosition);
    object->SetOrientation(m_qOldOrientation);
    return 1;
}

int32_t CMoveRotateObjectStep::GetSize() const
{
    // Adds 4 + 2 * 12 + 2 * 16 = 60 to the base size.
    return CHistoryStep::GetSize() + kPointerSize + 2 * kVec3Size + 2 * kQuaternionSize;
}

// --- Delete Objects ---

CDeleteObjectsStep::CDeleteObjectsStep(CWedDoc* doc, int32_t objectId) : m_nObjectId(objectId)
{
    m_pDoc = doc;
    m_strName = "Delete Objects";
    m_nIcon = WedStepIcon::kObjects;
}

CDeleteObjectsStep::~CDeleteObjectsStep()
{
    // After an Undo the pointer is null and nothing is freed here.
    delete m_pObject;
}

int32_t CDeleteObjectsStep::RedoOwn()
{
    // A held object means this Redo is already in effect; taking another would overwrite the
    // pointer and leak the first.
    if (!HasMap(m_pDoc) || m_pObject)
        return 0;
    CMapObject* object = m_pDoc->FindObject(m_nObjectId);
    if (!object)
        return 0;
    m_pDoc->RemoveObject(object);
    m_pObject = object;
    return 1;
}

int32_t CDeleteObjectsStep::UndoOwn()
{
    if (!HasMap(m_pDoc) || !m_pObject)
        return 0;
    // An effect takes an instance from the pool again; with the pool empty it
    // comes back without one and shows as a placeholder.
    if (m_pObject->m_nCategory == CMapObject::kEffect)
        m_pObject->RestoreEffect(*m_pDoc);
    m_pDoc->AddObject(m_pObject);
    // Without this the destructor would free an object the document still lists.
    m_pObject = nullptr;
    return 1;
}

int32_t CDeleteObjectsStep::GetSize() const
{
    return CHistoryStep::GetSize() + 2 * kPointerSize;
}

// --- the tool's calls ---

CMapObject* Wed_PlaceObject(CWedDoc& doc, const Q_Vec3& position, int32_t typeIndex)
{
    auto* step = new CPlaceObjectStep(&doc, position, typeIndex);
    // Redo alone does not tell enough: RedoOwn returns 1 for a type that is not ready, and only
    // the missing id shows that nothing was placed.
    if (!step->Redo() || !step->HasPlaced()) {
        delete step;
        return nullptr;
    }
    const int32_t id = step->GetObjectId();
    doc.AddHistoryStep(step);
    return doc.FindObject(id);
}

bool Wed_DeleteObjects(CWedDoc& doc, const std::vector<int32_t>& ids)
{
    CDeleteObjectsStep* first = nullptr;
    for (int32_t id : ids) {
        auto* step = new CDeleteObjectsStep(&doc, id);
        // Each deletion is applied before the next id is looked at, so a repeated id finds no
        // object the second time. With ids 7, 7, 9 and both objects present, 7 becomes the step,
        // the second 7 is dropped and 9 becomes a child.
        if (!step->Redo()) {
            delete step;
            continue;
        }
        if (!first)
            first = step;
        else
            first->AddChild(step);
    }
    if (!first)
        return false;
    doc.AddHistoryStep(first);
    return true;
}

bool Wed_MoveRotateObject(CWedDoc& doc, int32_t objectId, const Q_Vec3& oldPosition,
                          const Q_Vec3& newPosition, const Q_Quaternion& oldOrientation,
                          const Q_Quaternion& newOrientation)
{
    auto* step =
        new CMoveRotateObjectStep(&doc, objectId, oldPosition, newPosition, oldOrientation, newOrientation);
    if (!step->Redo()) {
        delete step;
        return false;
    }
    doc.AddHistoryStep(step);
    return true;
}
