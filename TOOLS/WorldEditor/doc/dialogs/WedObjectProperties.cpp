/*
 * Runs the properties dialog for one placed object and carries the result back. Wed_EditObject
 * picks a values type by category, fills it from the object and hands it to RunObjectDialog with
 * two callbacks: one shows the dialog, the other writes back the fields particular to that
 * category. Loading takes the script name out of the document's registry, so every path after it
 * has to end in an accepted name or in Restore.
 */
#include "WedObjectProperties.h"

#include "CMapObject.h"
#include "WedDoc.h"
#include "WedPropertyValues.h"

namespace {

void LoadGround(CGroundValues& values, const CMapObject& object)
{
    values.m_vPosition = object.m_vPosition;
    values.m_fHeightAboveGround = object.m_fHeightAboveGround;
    values.m_bAlwaysOnGround = object.m_bAlwaysOnGround ? 1 : 0;
}

void ApplyGround(const CGroundValues& values, CMapObject& object)
{
    object.SetPosition(values.m_vPosition);
    object.m_fHeightAboveGround = values.m_fHeightAboveGround;
    object.m_bAlwaysOnGround = values.m_bAlwaysOnGround ? 1 : 0;
}

// The names the dialogs show and the script name, out of the registry while
// the dialog runs.
template <class Values> void LoadNames(CWedDoc& doc, Values& values, const CMapObject& object, Q_String& shown)
{
    values.m_Name.Begin(&doc, object.m_strName);
    object.GetObjectName(shown);
    object.GetTypeName(values.m_strTypeName);
    values.m_strTypeId = Q_String(object.GetTypeId());
}

// Accept isn't called here: run must have done that before it returns true, or the new name
// reaches the object without being registered. The edit is noted last, so the redraw it asks for
// comes after all fields are written.
template <class Values, class Run, class Apply>
bool RunObjectDialog(CWedDoc& doc, CMapObject& object, Values& values, Run run, Apply apply)
{
    if (!run(values)) {
        values.m_Name.Restore();
        return false;
    }
    object.m_strName = values.m_Name.m_strName;
    ApplyGround(values, object);
    apply(values);
    Wed_NoteThingEdited(doc);
    return true;
}

} // namespace

bool Wed_EditObject(CWedDoc& doc, CMapObject& object, IWedPropertyDialogs& dialogs)
{
    switch (object.m_nCategory) {
    case CMapObject::kBuilding:
    case CMapObject::kUnit: {
        CUnitBuildingValues values;
        LoadNames(doc, values, object, values.m_strObjectName);
        LoadGround(values, object);
        // OK writes the clamped numbers back even if the user touches nothing: a stored health of
        // 130 loads as 100 and is saved as 100.
        values.m_nPlayer = CUnitBuildingValues::ClampPlayer(object.m_nPlayer);
        values.m_nHealth = CUnitBuildingValues::ClampPercent(object.m_nHealth);
        values.m_nFireValue = CUnitBuildingValues::ClampPercent(object.m_nFire);
        return RunObjectDialog(
            doc, object, values, [&](CUnitBuildingValues& v) { return dialogs.RunUnitBuilding(v); },
            [&](const CUnitBuildingValues& v) {
                object.m_nPlayer = v.m_nPlayer;
                object.m_nHealth = v.m_nHealth;
                object.m_nFire = v.m_nFireValue;
                // The player's team colour.
                object.LoadTeamMask(doc);
            });
    }
    case CMapObject::kEffect: {
        CEffectPropertyValues values;
        LoadNames(doc, values, object, values.m_strEffectName);
        LoadGround(values, object);
        // Just x is edited. ObjectScale puts 1 on the other axes, so an effect scaled (2, 3, 4)
        // comes back from OK as (2, 1, 1).
        values.m_fScale = object.m_vScale.x;
        return RunObjectDialog(
            doc, object, values, [&](CEffectPropertyValues& v) { return dialogs.RunEffect(v); },
            [&](const CEffectPropertyValues& v) { object.m_vScale = v.ObjectScale(); });
    }
    case CMapObject::kObject:
    case CMapObject::kStaticObject: {
        CObjectPropertyValues values;
        LoadNames(doc, values, object, values.m_strObjectName);
        LoadGround(values, object);
        values.m_vScale = object.m_vScale;
        if (object.m_bForestAlert) {
            values.m_bAlertMode = 1;
            values.m_nAlertType = object.m_nForestAlertType;
            for (uint32_t i = 0; i < doc.m_ForestAlerts.GetCount(); ++i)
                values.m_Alerts.push_back(doc.m_ForestAlerts[i]);
        }
        return RunObjectDialog(
            doc, object, values, [&](CObjectPropertyValues& v) { return dialogs.RunObject(v); },
            [&](const CObjectPropertyValues& v) {
                object.m_vScale = v.m_vScale;
                // Other objects never loaded their alert type, so without this test the default of
                // -1 would overwrite it.
                if (object.m_bForestAlert)
                    object.m_nForestAlertType = v.m_nAlertType;
            });
    }
    default:
        return false;
    }
}
