// The hand-over between the document's lists and the world's record arrays:
// baked into records just before the world writes a level, unbaked from them
// just after it read one.  Names travel as indices into one sorted name
// table.  The kinds whose document classes arrive later (placed objects,
// forest and rice) join here with them.
#include "WedDoc.h"

#include "WedColumnLookups.h"
#include "WedLevelNames.h"
#include "WedStrings.h"
#include "WedTypeFacts.h"
#include "WedVegetation.h"

#include "Q_Terrain.h"
#include "Q_WorldRecords.h"

#include <algorithm>
#include <string>
#include <cmath>
#include <memory>

namespace {

// The trailing parentheses value-initialise the records, which matters for fields that the baking
// loops fill only when a marker's dynamic_cast succeeds. A count of 0 gives null and allocates
// nothing.
template <class T> T* NewRecords(uint32_t count)
{
    return count ? new T[count]() : nullptr;
}

// Each node must hold a marker, since the item is dereferenced without a test.
template <class Fn> void ForEachMarker(const Q_List<CMapMarker*>& list, Fn fn)
{
    for (const Q_ListNode<CMapMarker*>* node = list.head; node; node = node->next)
        fn(*node->item);
}

} // namespace

// BakeObjects builds the name table it needs itself; the other two take their numbers from the
// document's slots and marker lists and look up no names.
void CWedDoc::Bake()
{
    BakeObjects();
    BakePlayers();
    BakeMiniMap();
}

// Players go back into their fixed slots, while the other kinds replace the document's lists.
void CWedDoc::Unbake()
{
    UnbakePlayers();
    UnbakeAll();
}

// Every string that a baking method passes to Wed_NameIndex has to be collected here first, so a
// new named field needs a line in both places. A spawn point, for instance, adds its script name,
// creature type and object type, and BakeObjects looks up those same three.
void CWedDoc::BuildNameTable(Q_StringArray& table) const
{
    Q_Array<Q_String> names(64, 64);
    const auto add = [&](const Q_String& name) { Wed_AddNames(names, {&name}); };
    AddObjectNames(names);
    for (const Q_List<CMapMarker*>* list :
         {&m_Waypoints, &m_DefensivePoints, &m_StartPoints, &m_WaterGathers, &m_CameraPoints})
        ForEachMarker(*list, [&](const CMapMarker& marker) { add(marker.m_strName); });
    ForEachMarker(m_SpawnPoints, [&](const CMapMarker& marker) {
        add(marker.m_strName);
        if (const auto* spawn = dynamic_cast<const CSpawnPointMarker*>(&marker)) {
            add(spawn->m_strCreatureType);
            add(spawn->m_strObjectType);
        }
    });
    m_Forest.CollectNames(names);
    m_Rice.CollectNames(names);
    ForEachMarker(m_Sounds, [&](const CMapMarker& marker) {
        add(marker.m_strName);
        if (const auto* sound = dynamic_cast<const CSoundMarker*>(&marker))
            add(sound->m_Entry.strEventType);
    });
    for (const Q_ListNode<CEditorLight*>* node = m_Lights.head; node; node = node->next)
        add(node->item->m_strName);
    // Indices refer to the finished table, so sorting must be over before the first lookup: a name
    // inserted later could shift the ones after it.
    table.SetSorted(names);
}

// Makes the name table first, since all later steps store indices into it. Each marker kind then
// follows one pattern: free the old records, store the count, allocate, and fill in list order, so
// that record i belongs to the i-th marker.
void CWedDoc::BakeObjects()
{
    BuildNameTable(m_World.m_names);
    m_World.PackNameTable(m_World.m_names);
    const Q_StringArray& names = m_World.m_names;
    BakePlacedObjects(names);

    // The previous records are freed before their pointer is overwritten, or they would leak.
    m_World.ReleaseWaypointRecords();
    m_World.m_nWaypointCount = m_Waypoints.count;
    // Array size and loop length both come from the same list, and i advances once per marker, so
    // the last write lands on index count - 1.
    m_World.m_pWaypoints = NewRecords<Q_WorldWaypoint>(m_Waypoints.count);
    uint32_t i = 0;
    ForEachMarker(m_Waypoints, [&](const CMapMarker& m) {
        // Braced values are matched to fields by position, so their order has to follow the
        // record's declaration; the start point record below, for one, takes the position before
        // the name.
        m_World.m_pWaypoints[i++] = {Wed_NameIndex(names, m.m_strName), m.m_vPosition, m.m_fRadius};
    });

    m_World.ReleaseDefensivePointRecords();
    m_World.m_nDefensivePointCount = m_DefensivePoints.count;
    m_World.m_pDefensivePoints = NewRecords<Q_WorldDefensivePoint>(m_DefensivePoints.count);
    i = 0;
    ForEachMarker(m_DefensivePoints, [&](const CMapMarker& m) {
        Q_WorldDefensivePoint& record = m_World.m_pDefensivePoints[i++];
        record.scriptName = Wed_NameIndex(names, m.m_strName);
        record.position = m.m_vPosition;
        // The value exists only in the derived marker class; if the cast fails, the record keeps
        // what NewRecords gave it.
        if (const auto* point = dynamic_cast<const CDefensivePointMarker*>(&m))
            record.value = point->m_nValue;
        record.radius = m.m_fRadius;
    });

    m_World.ReleaseSpawnPointRecords();
    m_World.m_nSpawnPointCount = m_SpawnPoints.count;
    m_World.m_pSpawnPoints = NewRecords<Q_WorldSpawnPoint>(m_SpawnPoints.count);
    i = 0;
    ForEachMarker(m_SpawnPoints, [&](const CMapMarker& m) {
        Q_WorldSpawnPoint& record = m_World.m_pSpawnPoints[i++];
        record.scriptName = Wed_NameIndex(names, m.m_strName);
        record.position = m.m_vPosition;
        record.radius = m.m_fRadius;
        if (const auto* spawn = dynamic_cast<const CSpawnPointMarker*>(&m)) {
            record.creatureTypeId = spawn->m_nCreatureType;
            record.creatureTypeName = Wed_NameIndex(names, spawn->m_strCreatureType);
            // The count is stored unsigned and cast back in UnbakeTagPoints, so a negative count
            // survives the round trip.
            record.spawnCount = uint32_t(spawn->m_nStartSpawnCount);
            record.objectTypeName = Wed_NameIndex(names, spawn->m_strObjectType);
            // No such object type in the database: no type rather than type 0.
            record.objectTypeId = uint32_t(-1);
            // The number is derived from the type's name at every bake, and the first match wins:
            // if the entry at t = 4 bears the name and its m_nTypeValue is 212, the record gets
            // 212.
            for (uint32_t t = 0; t < m_ObjectTypes.GetCount(); ++t)
                if (m_ObjectTypes[t].m_strTypeName == spawn->m_strObjectType) {
                    record.objectTypeId = uint32_t(m_ObjectTypes[t].m_nTypeValue);
                    break;
                }
        }
    });

    m_World.ReleaseStartPointRecords();
    m_World.m_nStartPointRecordCount = m_StartPoints.count;
    m_World.m_pStartPoints = NewRecords<Q_WorldStartPoint>(m_StartPoints.count);
    i = 0;
    ForEachMarker(m_StartPoints, [&](const CMapMarker& m) {
        const auto* start = dynamic_cast<const CStartPointMarker*>(&m);
        // A marker that is no CStartPointMarker gets player -1, the value UnbakeTagPoints also
        // uses for no player.
        m_World.m_pStartPoints[i++] = {m.m_vPosition, Wed_NameIndex(names, m.m_strName),
                                       start ? start->m_nPlayer : -1};
    });

    m_World.ReleaseWaterGatherRecords();
    m_World.m_nWaterGatherPointCount = m_WaterGathers.count;
    m_World.m_pWaterGatherPoints = NewRecords<Q_WorldWaterGatherPoint>(m_WaterGathers.count);
    i = 0;
    ForEachMarker(m_WaterGathers, [&](const CMapMarker& m) {
        m_World.m_pWaterGatherPoints[i++] = {Wed_NameIndex(names, m.m_strName), m.m_vPosition, m.m_fRadius};
    });

    m_World.ReleaseCameraPointRecords();
    m_World.m_nCameraPointCount = m_CameraPoints.count;
    m_World.m_pCameraPoints = NewRecords<Q_WorldCameraPoint>(m_CameraPoints.count);
    i = 0;
    ForEachMarker(m_CameraPoints, [&](const CMapMarker& m) {
        const auto* camera = dynamic_cast<const CCameraPointMarker*>(&m);
        // For a camera point m_vPosition is the spot looked at: UnbakeTagPoints reads it back from
        // the record's target and takes m_vEye from its eye.
        m_World.m_pCameraPoints[i++] = {Wed_NameIndex(names, m.m_strName), m.m_vPosition,
                                        camera ? camera->m_vEye : Q_Vec3()};
    });

    // Forest and rice look their names up in the same table, which works because BuildNameTable
    // asked both for their names.
    m_Forest.BakeToWorld(m_World, names);
    m_Rice.BakeToWorld(m_World, names);
    BakeSounds(names);
    BakeLights(names);
}

void CWedDoc::BakeSounds(const Q_StringArray& names)
{
    m_World.ReleaseSoundRecords();
    m_World.m_nSoundCount = m_Sounds.count;
    m_World.m_pSounds = NewRecords<Q_WorldSound>(m_Sounds.count);
    uint32_t i = 0;
    ForEachMarker(m_Sounds, [&](const CMapMarker& m) {
        Q_WorldSound& record = m_World.m_pSounds[i++];
        // The record takes the world position, where the tag points store m_vPosition.
        // UnbakeSounds compares the stored z with the ground to recover the height above it.
        record.position = m.GetWorldPosition();
        record.scriptName = Wed_NameIndex(names, m.m_strName);
        record.reserved = kNoName;
        if (const auto* sound = dynamic_cast<const CSoundMarker*>(&m)) {
            record.value = uint32_t(sound->m_Entry.nEventType);
            // Loading finds the event by this name and does not read the number in record.value,
            // so a sound still finds its event after the event types are renumbered.
            record.eventName = Wed_NameIndex(names, sound->m_Entry.strEventType);
            record.volumeScale = sound->m_fVolume;
            record.minDistance = sound->m_fMinDistance;
            record.maxDistance = sound->m_fMaxDistance;
        }
    });
}

void CWedDoc::BakeLights(const Q_StringArray& names)
{
    m_World.ReleaseLightRecords();
    m_World.m_nLightCount = m_Lights.count;
    m_World.m_pLights = NewRecords<Q_WorldLight>(m_Lights.count);
    uint32_t i = 0;
    // Lights are not map markers, so ForEachMarker does not accept their list.
    for (const Q_ListNode<CEditorLight*>* node = m_Lights.head; node; node = node->next) {
        const CEditorLight& light = *node->item;
        Q_WorldLight& record = m_World.m_pLights[i++];
        record.diffuse = light.GetDiffuse().packed;
        record.specular = light.GetSpecular().packed;
        record.ambient = light.GetAmbient().packed;
        // As with sounds, this is the world position; UnbakeLights splits it into ground and
        // height again for point and spot lights.
        record.position = light.GetWorldPosition();
        record.direction = light.GetDirection();
        record.range = light.GetRange();
        record.attenuation[0] = light.GetAttenuation0();
        record.attenuation[1] = light.GetAttenuation1();
        record.attenuation[2] = light.GetAttenuation2();
        record.innerCone = light.GetInnerConeAngle();
        record.outerCone = light.GetOuterConeAngle();
        record.type = light.GetType();
        record.group = uint32_t(light.m_nGroup);
        record.scriptName = Wed_NameIndex(names, light.m_strName);
    }
}

// Works in two passes, one to count the enabled slots and one to fill exactly that many records.
// Disabled slots leave no record, so each record carries its slot index: with slots 0 and 3
// enabled, records 0 and 1 hold slots 0 and 3.
void CWedDoc::BakePlayers()
{
    m_World.ReleasePlayerRecords();
    uint32_t enabled = 0;
    // The comparison makes any non-zero flag count as one; adding a raw flag of 2 would reserve a
    // record that the second pass never fills.
    for (const CPlayerSlot& slot : m_Players)
        enabled += slot.m_bEnabled != 0;
    m_World.m_nPlayerCount = enabled;
    m_World.m_pPlayers = NewRecords<Q_WorldPlayer>(enabled);
    uint32_t i = 0;
    for (uint32_t s = 0; s < kPlayerCount; ++s) {
        const CPlayerSlot& slot = m_Players[s];
        if (!slot.m_bEnabled)
            continue;
        Q_WorldPlayer& record = m_World.m_pPlayers[i++];
        for (int w = 0; w < 3; ++w)
            record.values[w] = uint32_t(slot.m_nWords[w]);
        record.slot = s;
        record.clanType = slot.m_nClan;
        record.color = slot.m_nTeamColor;
        record.control = slot.m_nControl;
        for (uint32_t a = 0; a < CPlayerSlot::kAllianceCount; ++a)
            record.alliances[a] = uint32_t(slot.m_nAlliances[a]);
        record.enabled = 1;
    }
}

void CWedDoc::BakeMiniMap()
{
    // This count is kept apart from m_nStartPointRecordCount, which BakeObjects sets along with
    // the record array.
    m_World.m_nStartPointCount = m_StartPoints.count;
    // Both flags are cleared first, so that a spawn point deleted since the last bake leaves no
    // trace. After that a single matching marker is enough to set one.
    m_World.m_bHorseSpawn = 0;
    m_World.m_bWolfSpawn = 0;
    ForEachMarker(m_SpawnPoints, [&](const CMapMarker& m) {
        if (const auto* spawn = dynamic_cast<const CSpawnPointMarker*>(&m)) {
            if (spawn->m_strCreatureType == Q_String("CREATURE_WOLF"))
                m_World.m_bWolfSpawn = 1;
            if (spawn->m_strCreatureType == Q_String("CREATURE_HORSE"))
                m_World.m_bHorseSpawn = 1;
        }
    });
    if (Q_Terrain* terrain = GetTerrain())
        m_MiniMapMemo.StoreInWorld(m_World, *terrain);
}

// Slots that no record names keep what they held, and if two records name one slot the later wins.
// The records are freed at the end.
void CWedDoc::UnbakePlayers()
{
    for (uint32_t i = 0; i < m_World.m_nPlayerCount && m_World.m_pPlayers; ++i) {
        const Q_WorldPlayer& record = m_World.m_pPlayers[i];
        // A slot index from the file names one of the ten slots or nothing.
        if (record.slot >= kPlayerCount)
            continue;
        CPlayerSlot& slot = m_Players[record.slot];
        for (int w = 0; w < 3; ++w)
            slot.m_nWords[w] = int32_t(record.values[w]);
        slot.m_nPlayerNumber = int32_t(record.slot);
        slot.m_nClan = record.clanType;
        // A colour the file holds out of the eight team colours is the first.
        slot.m_nTeamColor = record.color >= 0 && record.color < kTeamColorCount ? record.color : 0;
        // Control and alliances choose entries of the player dialogs' lists:
        // a value the lists do not hold is the default.
        slot.m_nControl = record.control == CPlayerSlot::kAI ? CPlayerSlot::kAI : CPlayerSlot::kHuman;
        // The comparison is unsigned, so a stored 4294967295 lies above kNeutral and becomes
        // kNeutral instead of turning into -1.
        for (uint32_t a = 0; a < CPlayerSlot::kAllianceCount; ++a)
            slot.m_nAlliances[a] = record.alliances[a] <= uint32_t(CPlayerSlot::kNeutral)
                                       ? int32_t(record.alliances[a])
                                       : CPlayerSlot::kNeutral;
        slot.m_bEnabled = record.enabled ? 1 : 0;
    }
    m_World.ReleasePlayerRecords();
}

// Runs the work with the column cache and the type facts reachable through the document's
// pointers, and takes both pointers away again afterwards.
void CWedDoc::WithUnbakeLookups(const std::function<void()>& work)
{
    // A set m_pTypeFacts means that a run is already under way. The nested call then uses the
    // outer run's lookups and leaves the clearing to it.
    if (m_pTypeFacts) {
        work();
        return;
    }
    // Every object looks its type up in the same few tables, and most
    // objects share their type with others; the next open asks the same
    // tables again.
    if (!m_pUnbakeLookups)
        m_pUnbakeLookups = std::make_shared<WedColumnLookups>(m_DataTables);
    // The facts live on this stack frame and last for one run, while the column cache is held by
    // the document and serves later runs too.
    WedTypeFacts typeFacts(m_ObjectTypes.GetCount());
    m_pColumnLookups = m_pUnbakeLookups.get();
    m_pTypeFacts = &typeFacts;
    // The destructor clears the pointers even when the work throws. Since forget is declared after
    // typeFacts it is destroyed first, so m_pTypeFacts never points to a dead object.
    struct Forget {
        CWedDoc& doc;
        ~Forget()
        {
            doc.m_pColumnLookups = nullptr;
            doc.m_pTypeFacts = nullptr;
        }
    } forget{*this};
    work();
}

// Empties the document's lists before filling them, because the unbaking steps append. Everything
// runs inside one WithUnbakeLookups call so that all steps share the same cached table reads.
void CWedDoc::UnbakeAll()
{
    WithUnbakeLookups([this] {
        DeleteTagPoints();
        DeleteSounds();
        DeleteObjects();
        DeleteLights();
        // The order also settles name clashes: tag points register their names before sounds, and
        // sounds before lights, so the earlier kind keeps the name and the later one gets the
        // altered form.
        UnbakeObjects();
        UnbakeTagPoints();
        UnbakeSounds();
        UnbakeLights();
        // Trees and plants find their kinds among the object types, whatever
        // tool forms were opened before.  Registered once for the database:
        // nothing takes a type or a forest kind away, and registering them
        // again finds each by its name and adds nothing.
        if (!m_bVegetationTypesRegistered) {
            Wed_LoadVegetationTypes(*this);
            m_bVegetationTypesRegistered = true;
        }
        // Each call returns how many records it could not keep. C++ leaves open which operand of
        // the sum runs first, so neither load may depend on the other.
        const uint32_t dropped = m_Forest.LoadFromWorld(this) + m_Rice.LoadFromWorld(this);
        ReportRecordsNotKept(dropped);
    });
}

void CWedDoc::ReportRecordsNotKept(uint32_t alsoDropped)
{
    // Records the editor could not keep (their type unknown): say how many a
    // level held, so that a save never drops them unnoticed.
    const uint32_t dropped = alsoDropped;
    if (dropped)
        ShowMessageText("This level holds " + std::to_string(dropped) +
                            " placed objects, trees or rice plants that this version of the editor "
                            "cannot keep yet. Saving it writes the level without them.",
                        WedButtons::kOK, WedIcon::kWarning);
}

Q_String CWedDoc::RegisterStoredName(int32_t index)
{
    // A script name from the file; one already in use gets itself appended
    // once (as the level's own tools did) and, should that be taken as well,
    // a number, so that it is unique; then it is registered.
    const Q_String* name = m_World.GetName(index);
    // A missing or empty name is returned as an empty string without being registered, so unnamed
    // items do not clash with each other.
    if (!name || name->IsEmpty())
        return Q_String();
    Q_String unique = *name;
    if (IsNameRegistered(unique)) {
        // With "Gate" in use the result is "GateGate"; if that is taken as well, the loop tries
        // "GateGate_2", then "GateGate_3", until one is free.
        const Q_String doubled = *name + *name;
        unique = doubled;
        for (int32_t n = 2; IsNameRegistered(unique); ++n)
            unique = doubled + Q_String("_%d", n);
    }
    RegisterName(unique);
    return unique;
}

// Turns each record into a marker with a new id and a unique name, appends it to the list of its
// kind, and frees the record arrays once all loops have read them.
void CWedDoc::UnbakeTagPoints()
{
    const auto nameOf = [&](int32_t index) { return RegisterStoredName(index); };
    // Fills what all kinds share. The marker comes back as a bare pointer, so every caller has to
    // add it to a list, and its name is registered by then.
    const auto make = [&](CMarkerKind kind, int32_t nameIndex, const Q_Vec3& position) {
        CMapMarker* marker = Wed_NewMarker(kind);
        marker->m_nId = TakeNextId();
        marker->m_strName = nameOf(nameIndex);
        marker->m_vPosition = position;
        return marker;
    };

    // Testing the array as well as the count ends the loop at once when a count comes without
    // records.
    for (uint32_t i = 0; i < m_World.m_nWaypointCount && m_World.m_pWaypoints; ++i) {
        const Q_WorldWaypoint& r = m_World.m_pWaypoints[i];
        CMapMarker* marker = make(CMarkerKind::kWaypoint, r.scriptName, r.position);
        marker->m_fRadius = r.radius;
        m_Waypoints.AddTail(marker);
    }
    for (uint32_t i = 0; i < m_World.m_nDefensivePointCount && m_World.m_pDefensivePoints; ++i) {
        const Q_WorldDefensivePoint& r = m_World.m_pDefensivePoints[i];
        // The static_cast relies on Wed_NewMarker returning the class that belongs to the kind, so
        // kind and cast must be changed together.
        auto* marker =
            static_cast<CDefensivePointMarker*>(make(CMarkerKind::kDefensivePoint, r.scriptName, r.position));
        // A stored 250 becomes 100 and 40 stays 40; the type is unsigned, so no lower bound is
        // needed.
        marker->m_nValue = std::min<uint8_t>(r.value, 100);
        marker->m_fRadius = r.radius;
        m_DefensivePoints.AddTail(marker);
    }
    for (uint32_t i = 0; i < m_World.m_nSpawnPointCount && m_World.m_pSpawnPoints; ++i) {
        const Q_WorldSpawnPoint& r = m_World.m_pSpawnPoints[i];
        auto* marker =
            static_cast<CSpawnPointMarker*>(make(CMarkerKind::kSpawnPoint, r.scriptName, r.position));
        // An index without a name leaves the marker's creature type as its constructor set it.
        if (const Q_String* creature = m_World.GetName(r.creatureTypeName))
            marker->m_strCreatureType = *creature;
        marker->m_nCreatureType = r.creatureTypeId;
        marker->m_fRadius = r.radius;
        marker->m_nStartSpawnCount = int32_t(r.spawnCount);
        m_SpawnPoints.AddTail(marker);
    }
    m_StartPoints.Init(10, 0);
    for (uint32_t i = 0; i < m_World.m_nStartPointRecordCount && m_World.m_pStartPoints; ++i) {
        const Q_WorldStartPoint& r = m_World.m_pStartPoints[i];
        auto* marker =
            static_cast<CStartPointMarker*>(make(CMarkerKind::kStartPoint, r.scriptName, r.position));
        // A player from the file names one of the ten slots or none.
        marker->m_nPlayer = r.player >= 0 && r.player < int32_t(kPlayerCount) ? r.player : -1;
        m_StartPoints.AddTail(marker);
    }
    for (uint32_t i = 0; i < m_World.m_nWaterGatherPointCount && m_World.m_pWaterGatherPoints; ++i) {
        const Q_WorldWaterGatherPoint& r = m_World.m_pWaterGatherPoints[i];
        CMapMarker* marker = make(CMarkerKind::kWaterGather, r.scriptName, r.position);
        // Water gather points are named after their new id.
        UnregisterName(marker->m_strName);
        // The stored name that make registered is given up before it is replaced, or it would stay
        // taken with no marker bearing it. A marker with id 57 becomes "WaterGather_57".
        marker->m_strName = Q_String("WaterGather_%d", marker->m_nId);
        RegisterName(marker->m_strName);
        marker->m_fRadius = r.radius;
        m_WaterGathers.AddTail(marker);
    }
    for (uint32_t i = 0; i < m_World.m_nCameraPointCount && m_World.m_pCameraPoints; ++i) {
        const Q_WorldCameraPoint& r = m_World.m_pCameraPoints[i];
        auto* marker =
            static_cast<CCameraPointMarker*>(make(CMarkerKind::kCameraPoint, r.scriptName, r.target));
        marker->m_vEye = r.eye;
        m_CameraPoints.AddTail(marker);
    }
    m_World.ReleaseWaypointRecords();
    m_World.ReleaseDefensivePointRecords();
    m_World.ReleaseSpawnPointRecords();
    m_World.ReleaseStartPointRecords();
    m_World.ReleaseWaterGatherRecords();
    m_World.ReleaseCameraPointRecords();
}

// Restores a sound by matching its event name against the database and copying that entry, so the
// type numbers and the sound file come from the database and only placement, volume, distances and
// script name come from the record.
void CWedDoc::UnbakeSounds()
{
    Q_Terrain* terrain = GetTerrain();
    for (uint32_t i = 0; i < m_World.m_nSoundCount && m_World.m_pSounds; ++i) {
        const Q_WorldSound& r = m_World.m_pSounds[i];
        // The sound must be one of the database's placeable sound events,
        // and one with a sound file; others are dropped.
        const Q_String* event = m_World.GetName(r.eventName);
        const CSoundEventEntry* entry = nullptr;
        // The loop stops at the first match, and a null event skips it altogether, which leaves
        // entry null and drops the record.
        for (uint32_t e = 0; event && e < m_SoundEvents.GetCount() && !entry; ++e)
            if (Wed_SameKey(m_SoundEvents[e].strEventType, *event))
                entry = &m_SoundEvents[e];
        if (!entry || entry->strFileName.IsEmpty())
            continue;
        // The unique_ptr owns the marker until release hands it to the list at the end of the
        // pass.
        auto marker = std::make_unique<CSoundMarker>();
        marker->m_nId = TakeNextId();
        marker->m_Entry.Copy(*entry);
        marker->m_fVolume = r.volumeScale;
        marker->m_fMinDistance = r.minDistance;
        marker->m_fMaxDistance = r.maxDistance;
        marker->m_vPosition = r.position;
        if (terrain) {
            const float ground = terrain->GetGroundHeight(r.position.x, r.position.y);
            const float above = r.position.z - ground;
            // With ground at 10 and a stored z of 13 the marker gets height 3 and its z is set to
            // 10. At z 10.1 the gap is under 0.2, so the position stays as stored and the marker
            // keeps its default ground setting. A sound 3 below the ground is treated like the
            // first case, with height -3.
            if (std::fabs(above) >= 0.2f) {
                marker->m_bAlwaysOnGround = 0;
                marker->m_fHeightAboveGround = above;
                marker->m_vPosition.z = ground;
            }
        }
        marker->m_strName = RegisterStoredName(r.scriptName);
        // The sound starts only after its entry, volume, distances and position are in place.
        marker->StartSound();
        m_Sounds.AddTail(marker.release());
    }
    m_World.ReleaseSoundRecords();
}

// Clears the list itself, so it also works when called alone; within UnbakeAll the lights are
// already gone by now. The result is false only when a Create failed, not when a record was
// dropped for its type or group.
bool CWedDoc::UnbakeLights()
{
    DeleteLights();
    bool allCreated = true;
    Q_Terrain* terrain = GetTerrain();
    for (uint32_t i = 0; i < m_World.m_nLightCount && m_World.m_pLights; ++i) {
        const Q_WorldLight& r = m_World.m_pLights[i];
        // A type or group the editor does not know would make a light the
        // device cannot show: such a record is dropped.
        if (!CEditorLight::IsValidType(r.type) || !CEditorLight::IsValidGroup(int32_t(r.group)))
            continue;
        auto light = std::make_unique<CEditorLight>();
        // Group and switch state are set before Create, while the remaining values go through the
        // setters of a light that has been created.
        light->m_nGroup = int32_t(r.group);
        light->m_bSwitchedOff = r.group == uint32_t(CLightGroup::kTerrain);
        // One failure does not stop the rest: the unique_ptr deletes this light and the loop goes
        // on. No name has been registered for it yet, so none stays taken.
        if (!light->Create(*this)) {
            allCreated = false;
            continue;
        }
        light->SetAmbient(Q_Color(r.ambient));
        light->SetAttenuation0(r.attenuation[0]);
        light->SetAttenuation1(r.attenuation[1]);
        light->SetAttenuation2(r.attenuation[2]);
        light->SetDiffuse(Q_Color(r.diffuse));
        light->SetDirection(r.direction);
        light->SetInnerConeAngle(r.innerCone);
        light->SetOuterConeAngle(r.outerCone);
        light->SetPosition(r.position);
        light->SetRange(r.range);
        light->SetSpecular(Q_Color(r.specular));
        light->SetType(r.type);
        // Only point and spot lights are measured against the ground; other types keep the stored
        // position unchanged.
        if (terrain && (r.type == Q_LIGHT_POINT || r.type == Q_LIGHT_SPOT)) {
            const float ground = terrain->GetGroundHeight(r.position.x, r.position.y);
            const float above = r.position.z - ground;
            if (std::fabs(above) >= 0.2f) {
                light->m_bAlwaysOnGround = 0;
                // A light stored at z 25 over ground at 10 gets z 10 and height 15, the same split
                // and 0.2 threshold as for sounds.
                light->m_vPosition.z = ground;
                light->SetHeightAboveGround(above);
            }
        }
        light->m_strName = RegisterStoredName(r.scriptName);
        m_Lights.AddTail(light.release());
    }
    m_World.ReleaseLightRecords();
    // The message appears once after the loop, however many lights failed.
    if (!allCreated)
        ShowMessage(IDS_LIGHT_NOT_CREATED);
    return allCreated;
}
