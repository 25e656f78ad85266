// The document's placed objects: finding, adding and removing them, the
// object types they are made of, and their hand-over to and from the world's
// object records.
#include "WedDoc.h"
#include "WedLevelNames.h"
#include "WedObjectTypes.h"

#include "Q_Terrain.h"
#include "Q_WorldRecords.h"
#include "win32/Win32File.h"
#include "win32/Win32Text.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>

namespace {

// An object stored this far or farther from the ground is lifted; nearer, it
// stands on the ground at its stored height.
constexpr float kGroundTolerance = 0.2f;

bool IsFinite(const Q_Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The stored orientation, or the identity for one that is not a rotation
// (not finite, or of zero length) as only a damaged file holds.
Q_Quaternion ValidOrientation(const Q_Quaternion& q)
{
    // The squared length saves a root. A NaN or infinity in one component carries into the sum, so
    // a single test covers all four; the limit 1e-12 stands for a length of 1e-6.
    const float length = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    if (!std::isfinite(length) || length <= 1e-12f)
        return Q_Quaternion();
    // Returned as stored, without being scaled to unit length.
    return q;
}

// The result is a position in the given list, which is what the records store in place of text. An
// empty name and a name the list lacks both give kNoName.
int32_t NameIndex(const Q_StringArray& names, const Q_String& name)
{
    int index = -1;
    return !name.IsEmpty() && names.Find(name, &index) ? index : kNoName;
}

template <class T> T* NewRecords(uint32_t count)
{
    // The parentheses value-initialize the records, so a field the bake does not set holds no
    // leftover memory. A count of 0 gives null.
    return count ? new T[count]() : nullptr;
}

} // namespace

// Walks the list from the head, so the cost grows with the number of objects. Null is an ordinary
// result that the history steps test for.
CMapObject* CWedDoc::FindObject(int32_t id) const
{
    if (id <= 0)
        return nullptr;
    for (const Q_ListNode<CMapObject*>* node = m_Objects.head; node; node = node->next)
        if (node->item->m_nId == id)
            return node->item;
    return nullptr;
}

void CWedDoc::AddObject(CMapObject* object)
{
    if (!object)
        return;
    RegisterName(object->m_strName);
    m_Objects.AddTail(object);
}

void CWedDoc::RemoveObject(CMapObject* object)
{
    // An object that is not in the list is left alone, so its name is not unregistered a second
    // time.
    if (!object || !m_Objects.Find(object))
        return;
    UnregisterName(object->m_strName);
    m_Objects.RemoveValue(object);
    // These lists hold plain pointers to the same objects. They have to let go here, since a
    // caller such as the Place step's Undo deletes the object right after.
    m_VisibleObjects.RemoveValue(object);
    m_BlendedObjects.RemoveValue(object);
    if (object->m_nId == m_nActiveObjectId)
        m_nActiveObjectId = 0;
    // The object itself stays alive: who called decides whether to delete it or, as the Delete
    // step does, to keep it for Undo.
    object->ReleaseEffect();
}

void CWedDoc::RegisterObjectTypes()
{
    // Each category row names the table whose rows become object types, so the outer read steers
    // the inner one.
    for (const CMapEditorObjectsRow& category : Wed_ReadObjectCategories(m_DataTables))
        for (const CObjectTypeRow& row : Wed_ReadCategoryTypes(m_DataTables, m_EnumTables, category))
            Wed_AddUnique(m_ObjectTypes, row.type);
}

int32_t CWedDoc::FindObjectType(const Q_String& typeName) const
{
    // The position found is what placed objects keep as their type; -1 means the name is not
    // registered.
    for (uint32_t i = 0; i < m_ObjectTypes.GetCount(); ++i)
        if (Wed_SameKey(m_ObjectTypes[i].m_strTypeName, typeName))
            return int32_t(i);
    return -1;
}

void CWedDoc::LoadCatalogues()
{
    m_ModelCatalog.Load(m_DataTables);
    m_EffectCatalog.Load(m_DataTables);
    LoadClanRemapTextures(*this);
}

void CWedDoc::LoadOwedCatalogues()
{
    if (!m_bCataloguesOwed)
        return;
    // Cleared before the loading starts, so a call that comes back here meanwhile returns at once.
    m_bCataloguesOwed = false;
    LoadCatalogues();
    LoadShadowMaterials();
}

// --- the hand-over ---

void CWedDoc::BakePlacedObjects(const Q_StringArray& names)
{
    uint32_t counts[6] = {}; // buildings, effects, objects, forest alerts, static objects, units
    // The number returned is the index into both counts and next. The two passes share this
    // function, so they sort an object the same way and the second pass cannot run past the arrays
    // sized by the first.
    const auto kindOf = [](const CMapObject& object) -> int {
        switch (object.m_nCategory) {
        case CMapObject::kBuilding:
            return 0;
        case CMapObject::kEffect:
            return 1;
        case CMapObject::kObject:
            return object.m_bForestAlert ? 3 : 2;
        case CMapObject::kStaticObject:
            return 4;
        case CMapObject::kUnit:
            return 5;
        default:
            return -1; // no record kind: not written
        }
    };
    for (const Q_ListNode<CMapObject*>* node = m_Objects.head; node; node = node->next) {
        const int kind = kindOf(*node->item);
        if (kind >= 0)
            ++counts[kind];
    }

    // The old arrays go before their pointers and counts are overwritten below. Nothing is read
    // back from them: the new records come from m_Objects alone.
    m_World.ReleaseBuildingRecords();
    m_World.ReleaseEffectRecords();
    m_World.ReleaseObjectRecords();
    m_World.ReleaseForestAlertRecords();
    // Its entries belong to positions in the name list the old records used. While it is empty,
    // ObjectTypeOfName searches by name instead.
    m_UnbakeTypeOfName.clear();
    m_World.ReleaseStaticObjectRecords();
    m_World.ReleaseUnitRecords();
    m_World.m_nBuildingCount = counts[0];
    m_World.m_pBuildings = NewRecords<Q_WorldObject>(counts[0]);
    m_World.m_nEffectCount = counts[1];
    m_World.m_pEffects = NewRecords<Q_ScaledWorldObject>(counts[1]);
    m_World.m_nObjectCount = counts[2];
    m_World.m_pObjects = NewRecords<Q_ScaledWorldObject>(counts[2]);
    m_World.m_nForestAlertCount = counts[3];
    m_World.m_pForestAlerts = NewRecords<Q_WorldForestAlert>(counts[3]);
    m_World.m_nStaticObjectCount = counts[4];
    m_World.m_pStaticObjects = NewRecords<Q_ScaledWorldObject>(counts[4]);
    m_World.m_nUnitCount = counts[5];
    m_World.m_pUnits = NewRecords<Q_WorldObject>(counts[5]);

    // Each kind fills its own array in list order. For a building, a unit and another building,
    // counts holds 2 buildings and 1 unit; the buildings go to places 0 and 1 and the unit to
    // place 0 of its array.
    uint32_t next[6] = {};
    for (const Q_ListNode<CMapObject*>* node = m_Objects.head; node; node = node->next) {
        const CMapObject& object = *node->item;
        const int kind = kindOf(object);
        if (kind < 0)
            continue;
        Q_String typeName, objectName;
        object.GetTypeName(typeName);
        object.GetObjectName(objectName);
        // Generic because the record structs are separate types that share these field names.
        const auto common = [&](auto& record) {
            // m_vPosition alone would not do: for an object that KeepUnbakedObject lifted, its z
            // is the ground height and the lift is kept apart.
            record.position = object.GetWorldPosition();
            record.typeId = uint32_t(object.GetTypeId());
            record.typeName = NameIndex(names, typeName);
            record.objectName = NameIndex(names, objectName);
            record.scriptName = NameIndex(names, object.m_strName);
        };
        if (kind == 0 || kind == 5) {
            Q_WorldObject& record = (kind == 0 ? m_World.m_pBuildings : m_World.m_pUnits)[next[kind]++];
            common(record);
            record.orientation = object.m_qOrientation;
            record.player = uint32_t(object.m_nPlayer);
            record.fire = uint32_t(object.m_nFire);
            record.health = uint32_t(object.m_nHealth);
        } else if (kind == 3) {
            Q_WorldForestAlert& record = m_World.m_pForestAlerts[next[kind]++];
            common(record);
            // This record has one scale for all axes, so x stands for the three;
            // MakeUnbakedObjects copies it back to each axis.
            record.scale = object.m_vScale.x;
            // An object whose alert index names no entry writes "none".
            const int32_t alert = object.m_nForestAlertType;
            if (alert >= 0 && uint32_t(alert) < m_ForestAlerts.count) {
                record.alertValue = uint32_t(m_ForestAlerts[uint32_t(alert)].nType);
                record.alertName = NameIndex(names, m_ForestAlerts[uint32_t(alert)].strType);
            } else {
                record.alertValue = 0xFFFFFFFFu;
                record.alertName = kNoName;
            }
        } else {
            // Kinds 1, 2 and 4 are left at this point, and they share one record type.
            Q_ScaledWorldObject* array = kind == 1   ? m_World.m_pEffects
                                         : kind == 2 ? m_World.m_pObjects
                                                     : m_World.m_pStaticObjects;
            Q_ScaledWorldObject& record = array[next[kind]++];
            common(record);
            record.orientation = object.m_qOrientation;
            record.scale = object.m_vScale;
        }
    }
}

// Collects the names that BakePlacedObjects looks up through NameIndex. The two must stay in step:
// a name left out here and not in the list by another way is written as kNoName.
void CWedDoc::AddObjectNames(Q_Array<Q_String>& names) const
{
    for (const Q_ListNode<CMapObject*>* node = m_Objects.head; node; node = node->next) {
        const CMapObject& object = *node->item;
        Q_String typeName, objectName;
        object.GetTypeName(typeName);
        object.GetObjectName(objectName);
        Wed_AddNames(names, {&object.m_strName, &typeName, &objectName});
        const int32_t alert = object.m_nForestAlertType;
        if (object.m_bForestAlert && alert >= 0 && uint32_t(alert) < m_ForestAlerts.count &&
            !m_ForestAlerts[uint32_t(alert)].strType.IsEmpty())
            names.AddUnique(m_ForestAlerts[uint32_t(alert)].strType);
    }
}

int32_t CWedDoc::ObjectTypeOfName(int32_t typeName, const Q_String& name)
{
    // A position outside the table, or a table that is empty, falls back to a plain search that is
    // not remembered.
    if (typeName < 0 || uint32_t(typeName) >= m_UnbakeTypeOfName.size())
        return FindObjectType(name);
    int32_t& type = m_UnbakeTypeOfName[uint32_t(typeName)];
    // -2 means not yet looked up, while -1 is a remembered miss. If three records share name 7,
    // the first searches the types and the other two read the answer, even when it is -1.
    if (type == -2)
        type = FindObjectType(name);
    return type;
}

CMapObject* CWedDoc::UnbakeObjectRecord(int32_t typeName, const Q_Vec3& position, UnbakeFailure* failure,
                                        int32_t player)
{
    UnbakeFailure scratch;
    UnbakeFailure& why = failure ? *failure : scratch;
    // The cause is set ahead of the tests it belongs to, so each early return leaves the right one
    // behind.
    why = UnbakeFailure::kDamaged;
    const Q_String* name = m_World.GetName(typeName);
    if (!name || name->IsEmpty() || !IsFinite(position))
        return nullptr;
    why = UnbakeFailure::kUnknownType;
    const int32_t typeIndex = ObjectTypeOfName(typeName, *name);
    if (typeIndex < 0)
        return nullptr;
    auto* object = new CMapObject;
    object->SetType(*this, typeIndex);
    object->SetCategoryFromType();
    // The team colour the creation takes is the player's.
    object->SetPlayer(player);
    if (!object->Create(*this)) {
        // A listed type whose model (or effect) the archives did not give.
        const CObjectType* type = object->GetType();
        // A type with a model number failed for want of its model. With -1 there is no model to
        // blame, so an effect is reported as a missing effect and anything else as an unknown
        // type.
        if (!type || type->m_nModelType != -1)
            why = UnbakeFailure::kNoModel;
        else
            why = object->m_nCategory == CMapObject::kEffect ? UnbakeFailure::kNoEffect
                                                             : UnbakeFailure::kUnknownType;
        delete object;
        return nullptr;
    }
    why = UnbakeFailure::kNone;
    // The caller owns the returned object; it is not in m_Objects yet and its name is not set.
    object->SetPosition(position);
    return object;
}

void CWedDoc::WorkOutUnbakeGround()
{
    // Every record's ground height, in the order the unbake takes them,
    // before any object is made: each is a read of the vertex under the
    // object from memory (the objects lie all over the map), which waited
    // alone between two objects' creations; in one loop the reads overlap.
    // (Shared out over the helpers the loop took several times as long as
    // on this thread: the helpers' wake-up outweighs the reads.)
    m_UnbakePoints.clear();
    const auto add = [&](const auto* records, uint32_t count) {
        // A record with a position that is not finite still gets a point, as a skipped one would
        // shift the heights of the records after it.
        for (uint32_t i = 0; i < count && records; ++i)
            m_UnbakePoints.push_back(IsFinite(records[i].position)
                                         ? Q_Vec2(records[i].position.x, records[i].position.y)
                                         : Q_Vec2(-1.0f, -1.0f));
    };
    // This order has to match the one in MakeUnbakedObjects, since heights and objects are paired
    // by index alone.
    add(m_World.m_pUnits, m_World.m_nUnitCount);
    add(m_World.m_pBuildings, m_World.m_nBuildingCount);
    add(m_World.m_pObjects, m_World.m_nObjectCount);
    add(m_World.m_pStaticObjects, m_World.m_nStaticObjectCount);
    add(m_World.m_pEffects, m_World.m_nEffectCount);
    add(m_World.m_pForestAlerts, m_World.m_nForestAlertCount);
    // Without a terrain these zeros are the result, and KeepUnbakedObject does not use them then.
    m_UnbakeGround.assign(m_UnbakePoints.size(), 0.0f);
    const Q_Terrain* terrain = GetTerrain();
    if (!terrain || m_UnbakePoints.empty())
        return;
    for (size_t i = 0; i < m_UnbakePoints.size(); ++i)
        m_UnbakeGround[i] = terrain->GetGroundHeight(m_UnbakePoints[i].x, m_UnbakePoints[i].y);
}

void CWedDoc::KeepUnbakedObject(CMapObject* object, float ground)
{
    // Stored more than a little above (or below) the ground: lifted by the
    // difference; otherwise it stands on the ground at its stored height.
    if (GetTerrain()) {
        // With the ground at 10, a stored z of 12.5 gives a lift of 2.5: the object keeps 2.5 as
        // its height and its z becomes 10. A stored z of 10.1 is within the tolerance and stays as
        // it is.
        const float lift = object->m_vPosition.z - ground;
        if (std::fabs(lift) >= kGroundTolerance) {
            object->m_bAlwaysOnGround = 0;
            object->m_fHeightAboveGround = lift;
            object->m_vPosition.z = ground;
        }
    }
    // Added directly and not through AddObject, because MakeUnbakedObjects has already registered
    // the name.
    m_Objects.AddTail(object);
}

void CWedDoc::UnbakeObjects()
{
    // The objects may have been made ahead by a separate call; then just the keeping is left to
    // do.
    if (!m_bUnbakeMade)
        MakeUnbakedObjects();
    KeepUnbakedObjects();
}

void CWedDoc::MakeUnbakedObjects(bool holdMessages)
{
    // Objects from an earlier making that were not kept are freed first, along with their names,
    // messages and counts.
    DropUnbakedObjects();
    // Puts the previous message target back however the function is left, by an exception too. The
    // member is a reference, so the destructor writes to m_pHeldMessages itself.
    struct HoldScope {
        std::vector<WedMessage>*& held;
        std::vector<WedMessage>* const before;
        ~HoldScope() { held = before; }
    } holdScope{m_pHeldMessages, m_pHeldMessages};
    // Messages raised while the objects are made are collected for KeepUnbakedObjects to show,
    // instead of appearing now.
    if (holdMessages)
        m_pHeldMessages = &m_UnbakeMessages;
    UnbakeFailure why = UnbakeFailure::kNone;
    // Takes the outcome of one record. A null object is counted under its cause and still pushed,
    // so that the place in m_UnbakeMade remains the record's place in the overall order.
    const auto keep = [&](CMapObject* object, int32_t scriptName) {
        if (object)
            object->m_strName = RegisterStoredName(scriptName);
        else
            ++m_UnbakeDroppedBy[size_t(why == UnbakeFailure::kNone ? UnbakeFailure::kDamaged : why)];
        m_UnbakeMade.push_back(object);
    };
    const auto players = [&](const Q_WorldObject* records, uint32_t count) {
        for (uint32_t i = 0; i < count && records; ++i) {
            const Q_WorldObject& r = records[i];
            CMapObject* object = UnbakeObjectRecord(r.typeName, r.position, &why, int32_t(r.player));
            if (object) {
                object->SetOrientation(ValidOrientation(r.orientation));
                object->SetFire(int32_t(r.fire));
                object->SetHealth(int32_t(r.health));
            }
            keep(object, r.scriptName);
        }
    };
    const auto scaled = [&](const Q_ScaledWorldObject* records, uint32_t count) {
        for (uint32_t i = 0; i < count && records; ++i) {
            const Q_ScaledWorldObject& r = records[i];
            // Set here because a bad scale skips UnbakeObjectRecord, which would otherwise set the
            // cause; the value left by the previous record must not be counted.
            why = UnbakeFailure::kDamaged;
            CMapObject* object =
                IsFinite(r.scale) ? UnbakeObjectRecord(r.typeName, r.position, &why) : nullptr;
            if (object) {
                object->SetOrientation(ValidOrientation(r.orientation));
                object->m_vScale = r.scale;
            }
            keep(object, r.scriptName);
        }
    };
    WithUnbakeLookups([&] {
        // Most records share a few type names: each is looked up once.
        m_UnbakeTypeOfName.assign(m_World.m_names.GetCount(), -2);
        m_UnbakeMade.reserve(size_t{m_World.m_nUnitCount} + m_World.m_nBuildingCount + m_World.m_nObjectCount +
                             m_World.m_nStaticObjectCount + m_World.m_nEffectCount +
                             m_World.m_nForestAlertCount);
        players(m_World.m_pUnits, m_World.m_nUnitCount);
        players(m_World.m_pBuildings, m_World.m_nBuildingCount);
        scaled(m_World.m_pObjects, m_World.m_nObjectCount);
        scaled(m_World.m_pStaticObjects, m_World.m_nStaticObjectCount);
        scaled(m_World.m_pEffects, m_World.m_nEffectCount);
        // The alert is matched by its name, not by the stored alertValue, and the first match ends
        // the search.
        for (uint32_t i = 0; i < m_World.m_nForestAlertCount && m_World.m_pForestAlerts; ++i) {
            const Q_WorldForestAlert& r = m_World.m_pForestAlerts[i];
            int32_t alert = -1;
            if (const Q_String* alertName = m_World.GetName(r.alertName))
                for (uint32_t a = 0; a < m_ForestAlerts.count && alert < 0; ++a)
                    if (m_ForestAlerts[a].strType == *alertName)
                        alert = int32_t(a);
            // An alert name that matches nothing counts as an unknown type. With a match, this
            // cause stands only when the scale is not finite.
            why = alert >= 0 ? UnbakeFailure::kDamaged : UnbakeFailure::kUnknownType;
            CMapObject* object = alert >= 0 && std::isfinite(r.scale)
                                     ? UnbakeObjectRecord(r.typeName, r.position, &why)
                                     : nullptr;
            if (object) {
                object->m_vScale = Q_Vec3(r.scale, r.scale, r.scale);
                object->m_nForestAlertType = alert;
            }
            keep(object, r.scriptName);
        }
    });
    // Set last, so a making cut short by an exception is not taken for a finished one and the next
    // UnbakeObjects starts over.
    m_bUnbakeMade = true;
}

void CWedDoc::KeepUnbakedObjects()
{
    // What the making would have told as it made them, in its order.
    std::vector<WedMessage> held = std::move(m_UnbakeMessages);
    // The member is empty before the first message is shown; the loop below runs on the local
    // list.
    m_UnbakeMessages.clear();
    for (const WedMessage& message : held)
        ShowMessageText(message.text, message.buttons, message.icon, message.stringId, message.caption);
    // The ground heights of the records, in the order they were made.
    WorkOutUnbakeGround();
    // Guards the index should the two lists differ in length; an object without a height is given
    // 0.
    const size_t count = std::min(m_UnbakeMade.size(), m_UnbakeGround.size());
    // The slot is nulled as the object passes to m_Objects, so DropUnbakedObjects can no longer
    // free it. Null slots are records that were dropped.
    for (size_t i = 0; i < m_UnbakeMade.size(); ++i)
        if (CMapObject* object = std::exchange(m_UnbakeMade[i], nullptr))
            KeepUnbakedObject(object, i < count ? m_UnbakeGround[i] : 0.0f);
    m_UnbakeMade.clear();
    m_bUnbakeMade = false;
    // The records can go only now, as WorkOutUnbakeGround reads their positions. From here
    // m_Objects holds the level's objects until the next bake.
    m_World.ReleaseUnitRecords();
    m_World.ReleaseBuildingRecords();
    m_World.ReleaseObjectRecords();
    m_World.ReleaseStaticObjectRecords();
    m_World.ReleaseEffectRecords();
    m_World.ReleaseForestAlertRecords();

    uint32_t droppedBy[5];
    std::copy(std::begin(m_UnbakeDroppedBy), std::end(m_UnbakeDroppedBy), droppedBy);
    // The counts are copied and reset before any warning is shown, so the next load starts from
    // zero.
    std::fill(std::begin(m_UnbakeDroppedBy), std::end(m_UnbakeDroppedBy), 0u);
    const auto shownPath = [&](const char* relative) {
        return Win32_EngineToPosixPath(Win32_WideToUtf8String(ProgramPath(relative).GetWide()).c_str());
    };
    // The reason is put in words only for a cause that dropped something.
    const auto tell = [&](UnbakeFailure cause, const auto& reason) {
        // Causes with a count of 0 stay silent. Three records of unknown type give "3 placed
        // objects of this level name a type the game database does not list and were left out."
        if (const uint32_t dropped = droppedBy[size_t(cause)])
            ShowMessageText(std::to_string(dropped) + " placed objects of this level " + std::string(reason()) +
                                " and were left out. Saving it writes the level without them.",
                            WedButtons::kOK, WedIcon::kWarning);
    };
    tell(UnbakeFailure::kUnknownType, [] { return "name a type the game database does not list"; });
    tell(UnbakeFailure::kNoModel,
         [&] { return "have models that did not load from " + shownPath("models\\Models.ZPK"); });
    tell(UnbakeFailure::kNoEffect,
         [&] { return "have effects that did not load from " + shownPath("effects\\Effects.ZPK"); });
    tell(UnbakeFailure::kDamaged, [] { return "hold values no object can take"; });
}

// Undoes MakeUnbakedObjects for objects not yet kept. They are in no document list, so it is
// enough to give back the registered name and delete them; on an empty list it just resets the
// state.
void CWedDoc::DropUnbakedObjects()
{
    for (CMapObject*& made : m_UnbakeMade)
        if (CMapObject* object = std::exchange(made, nullptr)) {
            UnregisterName(object->m_strName);
            delete object;
        }
    m_UnbakeMade.clear();
    m_bUnbakeMade = false;
    m_UnbakeMessages.clear();
    std::fill(std::begin(m_UnbakeDroppedBy), std::end(m_UnbakeDroppedBy), 0u);
}
