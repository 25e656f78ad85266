/*
 * Holds the logic behind the property dialogs of placed things: loading values, checking texts,
 * deciding which controls are enabled and writing accepted values back. The Wed_Edit functions at
 * the end drive it: each loads a fresh values object, runs its dialog, then applies or cancels.
 * LoadFrom and LoadFromLight begin with CScriptNameValue::Begin, which changes the document's name
 * registry at once, so a load must be paired with either an accepted name or a Restore. The apply
 * methods write what they are given and leave the name check to the dialog's OK. The sound preview
 * stands apart and shares just the text conversion and the message boxes.
 */
#include "WedPropertyValues.h"

#include "CEditorLight.h"
#include "CMapMarker.h"
#include "WedDoc.h"
#include "WedStrings.h"

#include "Q_LightMgr.h"
#include "win32/Win32Text.h"

#include <algorithm>
#include <cmath>

namespace {

// A string without wide text becomes an empty one, so the null pointer never reaches the
// conversion.
std::string Utf8(const Q_String& text)
{
    return text.GetWide() ? Win32_WideToUtf8String(text.GetWide()) : std::string();
}

// The framework's length check of a text field.
std::optional<WedFieldError> CheckLength(int32_t control, const Q_String& text, uint32_t maxChars)
{
    return Wed_CheckTextLength(uint32_t(control), Utf8(text), maxChars);
}

// The checks of a dialog's texts in the order its fields come.
std::optional<WedFieldError> FirstError(std::initializer_list<std::optional<WedFieldError>> errors)
{
    // The caller has already run all the checks by the time this loop starts; the order of the
    // list decides only which error is reported.
    for (const auto& error : errors)
        if (error)
            return error;
    return std::nullopt;
}

} // namespace

// --- the script name ---

void CScriptNameValue::Begin(CWedDoc* registry, const Q_String& name)
{
    // Beginning again on a values object in use first hands back what the earlier Begin or Accept
    // changed, while the old owner and names are still known.
    Restore();
    m_pOwner = registry;
    m_pRegistry = registry;
    m_strName = name;
    m_strOriginal = name;
    // Remembered so that Restore puts back a name only if it was really there; a thing whose name
    // was not registered must not gain an entry through Cancel.
    m_bOriginalTaken = registry && !name.IsEmpty() && registry->IsNameRegistered(name);
    if (m_bOriginalTaken)
        registry->UnregisterName(name);
}

bool CScriptNameValue::Accept()
{
    // A null registry means either that none was given or that a name was accepted already. An
    // emptied name passes too, and the original then stays out of the registry, free for other
    // things.
    if (!m_pRegistry || m_strName.IsEmpty())
        return true;
    if (m_pRegistry->IsNameRegistered(m_strName)) {
        m_pRegistry->ShowMessageText(Utf8(m_strName) + std::string(Wed_GetString(IDS_NAME_IN_USE)),
                                     WedButtons::kOK, WedIcon::kWarning, IDS_NAME_IN_USE);
        return false;
    }
    m_pRegistry->RegisterName(m_strName);
    // Kept apart from m_strName, which is public and may be edited after this point; Restore has
    // to remove the name that was really registered.
    m_strRegistered = m_strName;
    m_bRegistered = true;
    m_pRegistry = nullptr;
    return true;
}

void CScriptNameValue::Restore()
{
    if (m_pOwner) {
        // Only the entries this edit made or took: another thing of the same
        // name keeps its own.
        if (m_bRegistered)
            m_pOwner->UnregisterName(m_strRegistered);
        // This comes after the removal above so that a name accepted unchanged, which is both the
        // registered and the original one, ends up registered.
        if (m_bOriginalTaken)
            m_pOwner->RegisterName(m_strOriginal);
    }
    // With both flags down a second Restore touches no registry entry. The owner pointer stays,
    // but Accept now passes without a check until the next Begin.
    m_bRegistered = false;
    m_bOriginalTaken = false;
    m_pRegistry = nullptr;
    m_strName = m_strOriginal;
}

void Wed_NoteThingEdited(CWedDoc& doc)
{
    if (!doc.m_bFirstNew)
        doc.BumpVersion();
    // The redraw is asked for even when the version wasn't raised; a document without view
    // services just skips it.
    if (IWedViewServices* view = doc.GetViewServices())
        view->Redraw();
}

// --- units, buildings, objects, effects ---

std::optional<WedFieldError> CUnitBuildingValues::CheckTexts() const
{
    using namespace WedPropertyLimits;
    return FirstError({CheckLength(IDC_SCRIPT_NAME, m_Name.m_strName, kScriptName),
                       CheckLength(IDC_OBJECT_NAME, m_strObjectName, kShownName),
                       CheckLength(IDC_TYPE_NAME, m_strTypeName, kShownName),
                       CheckLength(IDC_TYPE_ID, m_strTypeId, kTypeId)});
}

int32_t CUnitBuildingValues::ClampPlayer(int32_t player)
{
    // The highest index is kPlayers - 1, so player 8 becomes 7 and -1 becomes 0.
    return std::clamp(player, 0, kPlayers - 1);
}

int32_t CUnitBuildingValues::ClampPercent(int32_t value)
{
    return std::clamp(value, 0, 100);
}

std::optional<WedFieldError> CObjectPropertyValues::CheckTexts() const
{
    using namespace WedPropertyLimits;
    return FirstError({CheckLength(IDC_SCRIPT_NAME, m_Name.m_strName, kScriptName),
                       CheckLength(IDC_OBJECT_NAME, m_strObjectName, kShownName),
                       CheckLength(IDC_TYPE_NAME, m_strTypeName, kShownName),
                       CheckLength(IDC_TYPE_ID, m_strTypeId, kTypeId)});
}

Q_Vec3 CObjectPropertyValues::ScaleFromEdits(float x, float y, float z) const
{
    // Edits of -2, 5 and 7 give (2, 2, 2) in alert mode and (2, 5, 7) otherwise.
    if (m_bAlertMode)
        return Q_Vec3(std::fabs(x), std::fabs(x), std::fabs(x));
    return Q_Vec3(std::fabs(x), std::fabs(y), std::fabs(z));
}

std::vector<Q_String> CObjectPropertyValues::AlertNames() const
{
    // The names keep the order of m_Alerts, since m_nAlertType is an index into that same order.
    std::vector<Q_String> names;
    for (const CForestAlertEntry& alert : m_Alerts)
        names.push_back(alert.strName);
    return names;
}

std::optional<WedFieldError> CEffectPropertyValues::CheckTexts() const
{
    using namespace WedPropertyLimits;
    return FirstError({CheckLength(IDC_SCRIPT_NAME, m_Name.m_strName, kScriptName),
                       CheckLength(IDC_EFFECT_NAME, m_strEffectName, kShownName),
                       CheckLength(IDC_TYPE_NAME, m_strTypeName, kShownName),
                       CheckLength(IDC_TYPE_ID, m_strTypeId, kTypeId)});
}

Q_Vec3 CEffectPropertyValues::ObjectScale() const
{
    // The sign is dropped: an edit of -2.5 gives (2.5, 1, 1).
    return Q_Vec3(std::fabs(m_fScale), 1.0f, 1.0f);
}

// --- markers ---

void CWaypointValues::LoadFrom(CWedDoc& doc, const CMapMarker& marker, bool cameraMode)
{
    m_Name.Begin(&doc, marker.m_strName);
    m_bCameraMode = cameraMode ? 1 : 0;
    m_fHeightAboveGround = marker.m_fHeightAboveGround;
    m_fRadius = marker.m_fRadius;
    m_bAlwaysOnGround = marker.m_bAlwaysOnGround;
}

std::optional<WedFieldError> CWaypointValues::CheckTexts() const
{
    return CheckLength(IDC_SCRIPT_NAME, m_Name.m_strName, WedPropertyLimits::kScriptName);
}

void CWaypointValues::ApplyTo(CWedDoc& doc, CMapMarker& marker) const
{
    marker.m_strName = m_Name.m_strName;
    // In camera mode the loaded height, radius and ground flag are left out, so the marker's own
    // stay as they are.
    if (!m_bCameraMode) {
        marker.m_bAlwaysOnGround = m_bAlwaysOnGround;
        marker.m_fHeightAboveGround = m_fHeightAboveGround;
        marker.m_fRadius = m_fRadius;
    }
    Wed_NoteThingEdited(doc);
}

void CDefensiveObjectiveValues::LoadFrom(CWedDoc& doc, const CMapMarker& marker)
{
    m_Name.Begin(&doc, marker.m_strName);
    m_fRadius = marker.m_fRadius;
    // A marker of another class has no value to read, and the default of 0 stays.
    if (const auto* point = dynamic_cast<const CDefensivePointMarker*>(&marker))
        m_nValue = point->m_nValue;
}

std::optional<WedFieldError> CDefensiveObjectiveValues::ExchangeValueText(const std::string& text)
{
    int32_t value = 0;
    // The number lands in a local first, so refused text such as "150" leaves m_nValue at its last
    // good value.
    if (auto error = Wed_CheckIntText(IDC_VALUE, text, 0, kMaxValue, &value))
        return error;
    m_nValue = value;
    return std::nullopt;
}

std::optional<WedFieldError> CDefensiveObjectiveValues::CheckTexts() const
{
    return CheckLength(IDC_SCRIPT_NAME, m_Name.m_strName, WedPropertyLimits::kScriptName);
}

void CDefensiveObjectiveValues::ApplyTo(CWedDoc& doc, CMapMarker& marker) const
{
    marker.m_strName = m_Name.m_strName;
    marker.m_fRadius = m_fRadius;
    // The clamp has to come before the cast: 300 cast straight to uint8_t would wrap to 44, while
    // clamped it is stored as 100.
    if (auto* point = dynamic_cast<CDefensivePointMarker*>(&marker))
        point->m_nValue = uint8_t(std::clamp(m_nValue, 0, kMaxValue));
    Wed_NoteThingEdited(doc);
}

void CCreatureSpawnValues::LoadFrom(CWedDoc& doc, const CMapMarker& marker)
{
    m_Name.Begin(&doc, marker.m_strName);
    m_fRadius = marker.m_fRadius;
    m_Types.clear();
    // The types are copied in list order, so an index from the combo keeps its meaning in m_Types
    // even if the document's list changes.
    for (const Q_ListNode<CNamedValue*>* node = doc.m_TagValues.head; node; node = node->next)
        m_Types.push_back(*node->item);
    if (const auto* point = dynamic_cast<const CSpawnPointMarker*>(&marker)) {
        m_strCreatureType = point->m_strCreatureType;
        m_nCreatureType = point->m_nCreatureType;
        m_nStartSpawnCount = point->m_nStartSpawnCount;
    }
}

int32_t CCreatureSpawnValues::InitialSelection() const
{
    // This only finds the item to show. Falling back to the first item doesn't change the stored
    // creature type; that takes a call to Choose.
    if (m_Types.empty())
        return -1;
    for (size_t i = 0; i < m_Types.size(); ++i)
        if (m_Types[i].strName == m_strCreatureType)
            return int32_t(i);
    return 0;
}

void CCreatureSpawnValues::Choose(int32_t index)
{
    // An index outside the list, such as -1 for no selection, keeps the present type. Otherwise
    // value and name change together, so they describe the same entry.
    if (index < 0 || size_t(index) >= m_Types.size())
        return;
    m_nCreatureType = m_Types[size_t(index)].nValue;
    m_strCreatureType = m_Types[size_t(index)].strName;
}

std::optional<WedFieldError> CCreatureSpawnValues::ExchangeSpawnCountText(const std::string& text)
{
    int32_t count = 0;
    if (auto error = Wed_CheckIntText(IDC_SPAWN_COUNT, text, 0, kMaxSpawnCount, &count))
        return error;
    m_nStartSpawnCount = count;
    return std::nullopt;
}

std::optional<WedFieldError> CCreatureSpawnValues::CheckTexts() const
{
    return CheckLength(IDC_SCRIPT_NAME, m_Name.m_strName, WedPropertyLimits::kScriptName);
}

void CCreatureSpawnValues::ApplyTo(CWedDoc& doc, CMapMarker& marker) const
{
    marker.m_strName = m_Name.m_strName;
    marker.m_fRadius = m_fRadius;
    // Name and radius belong to every marker; the creature fields exist only in a spawn point, so
    // another class skips them.
    if (auto* point = dynamic_cast<CSpawnPointMarker*>(&marker)) {
        point->m_nCreatureType = m_nCreatureType;
        point->m_strCreatureType = m_strCreatureType;
        point->m_nStartSpawnCount = m_nStartSpawnCount;
    }
    Wed_NoteThingEdited(doc);
}

void CSoundPointValues::LoadFrom(CWedDoc& doc, const CSoundMarker& marker)
{
    m_Name.Begin(&doc, marker.m_strName);
    m_bAlwaysOnGround = marker.m_bAlwaysOnGround;
    m_fHeightAboveGround = marker.m_fHeightAboveGround;
    m_fMinDistance = marker.m_fMinDistance;
    m_fMaxDistance = marker.m_fMaxDistance;
    m_fVolume = marker.m_fVolume;
}

void CSoundPointValues::ApplyTo(CWedDoc& doc, CSoundMarker& marker) const
{
    marker.m_fVolume = m_fVolume;
    // Both distances are clamped before they are compared, so the comparison sees the numbers that
    // will be stored. A minimum of 50 with a maximum of 30 ends as 50 and 50.01.
    marker.m_fMinDistance = std::clamp(m_fMinDistance, kMinDistance, kMaxDistance);
    marker.m_fMaxDistance = std::clamp(m_fMaxDistance, kMinDistance, kMaxDistance);
    if (marker.m_fMaxDistance <= marker.m_fMinDistance)
        marker.m_fMaxDistance = marker.m_fMinDistance + 0.01f;
    marker.m_strName = m_Name.m_strName;
    marker.m_bAlwaysOnGround = m_bAlwaysOnGround ? 1 : 0;
    marker.m_fHeightAboveGround = HeightToStore();
    // Called once all the marker's fields are set, so that the sound is updated from the new
    // values and not from a mix of old and new.
    marker.UpdateSound();
    Wed_NoteThingEdited(doc);
}

int32_t CSoundPointValues::VolumePosition() const
{
    // Rounded, not cut off: a volume of 0.756 shows as 76, where a plain cast would give 75.
    return int32_t(std::lround(m_fVolume * 100.0f));
}

std::optional<WedFieldError> CSoundPointValues::CheckTexts() const
{
    return CheckLength(IDC_SCRIPT_NAME, m_Name.m_strName, WedPropertyLimits::kScriptName);
}

// --- lights ---

int32_t CLightPropsValues::TypeIndexOf(uint32_t lightType)
{
    // A type not listed here shows as a point light. The way back through LightTypeOf isn't an
    // exact inverse, because kSpot maps to Q_LIGHT_POINT there.
    switch (lightType) {
    case Q_LIGHT_SPOT:
        return kSpot;
    case Q_LIGHT_DIRECTIONAL:
        return kDirectional;
    case Q_LIGHT_AMBIENT:
        return kAmbient;
    default:
        return kPoint;
    }
}

uint32_t CLightPropsValues::LightTypeOf(int32_t typeIndex)
{
    switch (typeIndex) {
    case kDirectional:
        return Q_LIGHT_DIRECTIONAL;
    case kAmbient:
        return Q_LIGHT_AMBIENT;
    default:
        return Q_LIGHT_POINT;
    }
}

std::vector<int32_t> CLightPropsValues::DisabledControls(int32_t typeIndex)
{
    constexpr int32_t position[] = {IDC_X, IDC_Y, IDC_Z};
    constexpr int32_t direction[] = {IDC_DIR_X, IDC_DIR_Y, IDC_DIR_Z, IDC_TRACKBALL};
    constexpr int32_t attenuations[] = {IDC_ATTENUATION0, IDC_ATTENUATION1, IDC_ATTENUATION2};
    constexpr int32_t cones[] = {IDC_INNER_CONE, IDC_OUTER_CONE};
    std::vector<int32_t> controls;
    // Generic because the id arrays differ in length, and each length is a type of its own.
    const auto add = [&](const auto& ids) {
        controls.insert(controls.end(), std::begin(ids), std::end(ids));
    };
    // Point lights have no cone or direction, directional ones no position, range or falloff, and
    // ambient ones lose nearly everything but the ambient colour. Spot lights fall to the default
    // and keep all controls.
    switch (typeIndex) {
    case kPoint:
        add(cones);
        add(direction);
        break;
    case kDirectional:
        add(position);
        controls.push_back(IDC_RANGE);
        add(attenuations);
        add(cones);
        break;
    case kAmbient:
        controls.push_back(IDC_HEIGHT);
        add(position);
        add(attenuations);
        add(cones);
        add(direction);
        controls.push_back(IDC_DIFFUSE);
        break;
    default:
        break;
    }
    return controls;
}

bool CLightPropsValues::IsControlEnabled(int32_t control) const
{
    if (control == IDC_TYPE)
        return m_bTypeEnabled != 0;
    // The light type is asked before the ground flag: the height of an ambient light stays
    // disabled even off the ground, while for the other types the flag decides.
    const std::vector<int32_t> disabled = DisabledControls(m_nTypeIndex);
    if (std::find(disabled.begin(), disabled.end(), control) != disabled.end())
        return false;
    if (control == IDC_HEIGHT)
        return m_bAlwaysOnGround == 0;
    return true;
}

void CLightPropsValues::LoadFromLight(CWedDoc& doc, const CEditorLight& light, bool typeEnabled)
{
    m_Name.Begin(&doc, light.m_strName);
    m_bTypeEnabled = typeEnabled ? 1 : 0;
    m_bAlwaysOnGround = int32_t(light.m_bAlwaysOnGround);
    m_vPosition = light.m_vPosition;
    m_vDirection = light.GetDirection();
    m_Diffuse = light.GetDiffuse();
    m_Ambient = light.GetAmbient();
    m_fAttenuation[0] = light.GetAttenuation0();
    m_fAttenuation[1] = light.GetAttenuation1();
    m_fAttenuation[2] = light.GetAttenuation2();
    m_fInnerCone = light.GetInnerConeAngle();
    m_fOuterCone = light.GetOuterConeAngle();
    m_fRange = light.GetRange();
    m_fHeightAboveGround = light.m_fHeightAboveGround;
    m_nTypeIndex = TypeIndexOf(light.GetType());
    m_nId = light.GetLightIndex();
    // Loading has a visible effect here: the camera target moves as soon as a point light's values
    // are filled, before the dialog runs, and cancelling doesn't move it back.
    if (light.GetType() == Q_LIGHT_POINT)
        if (IWedViewServices* view = doc.GetViewServices()) {
            view->SetCameraTarget(light.m_vPosition.x, light.m_vPosition.y, light.m_vPosition.z);
            view->Redraw();
        }
}

bool CLightPropsValues::ChooseType(CWedDoc& doc, int32_t typeIndex)
{
    if (typeIndex == kSpot || typeIndex == kDirectional) {
        doc.ShowMessage(IDS_LIGHT_NOT_CREATABLE, WedButtons::kOK, WedIcon::kWarning);
        // The fallback is kPoint whatever was chosen before, so an ambient light on which the user
        // tries "spot" ends up as point and not as ambient.
        m_nTypeIndex = kPoint;
        return false;
    }
    // Any index other than kAmbient counts as point, including -1 for an empty selection.
    m_nTypeIndex = typeIndex == kAmbient ? kAmbient : kPoint;
    return true;
}

std::optional<WedFieldError> CLightPropsValues::ExchangeIdText(const std::string& text)
{
    int32_t id = 0;
    if (auto error = Wed_CheckIntText(IDC_ID, text, 0, kMaxId, &id))
        return error;
    m_nId = id;
    return std::nullopt;
}

std::optional<WedFieldError> CLightPropsValues::CheckTexts() const
{
    return CheckLength(IDC_SCRIPT_NAME, m_Name.m_strName, WedPropertyLimits::kScriptName);
}

bool CLightPropsValues::OnOK()
{
    // On a refused name the type combo keeps its state, since the dialog isn't finished yet.
    if (!m_Name.Accept())
        return false;
    m_bTypeEnabled = 1;
    return true;
}

void CLightPropsValues::OnCancel()
{
    m_Name.Restore();
    m_bTypeEnabled = 1;
}

// Unlike the ApplyTo methods of the markers, this doesn't mark the document modified; the caller
// does that.
void CLightPropsValues::ApplyToLight(CEditorLight& light, bool setType) const
{
    light.SetPosition(m_vPosition);
    light.SetDirection(m_vDirection);
    light.SetDiffuse(m_Diffuse);
    light.SetAmbient(m_Ambient);
    light.SetAttenuation0(m_fAttenuation[0]);
    light.SetAttenuation1(m_fAttenuation[1]);
    light.SetAttenuation2(m_fAttenuation[2]);
    light.SetInnerConeAngle(m_fInnerCone);
    light.SetOuterConeAngle(m_fOuterCone);
    // A range of 0 is stored as 0.01 and one of 50 as 20.
    light.SetRange(std::clamp(m_fRange, kMinRange, kMaxRange));
    light.SetHeightAboveGround(m_fHeightAboveGround);
    light.m_strName = m_Name.m_strName;
    light.m_bAlwaysOnGround = m_bAlwaysOnGround ? 1 : 0;
    if (setType)
        light.SetType(LightTypeOf(m_nTypeIndex));
}

// --- the sound list's preview ---

CSoundPreviewValues::~CSoundPreviewValues()
{
    // The player isn't owned, yet it is called here if a preview still plays, so it has to outlive
    // this object or be detached after a Stop.
    Stop();
}

bool Wed_IsPlainSoundFileName(const Q_String& fileName)
{
    // Must come first, because front() below needs at least one character.
    if (fileName.IsEmpty())
        return false;
    const std::string name = Utf8(fileName);
    // Sounds come from the sound folder and its archive only: no root, no
    // drive, no way up.
    if (name.front() == '\\' || name.front() == '/' || name.find(':') != std::string::npos)
        return false;
    // Walks the path piece by piece and compares whole pieces: "music\..\a.wav" is refused at its
    // second piece, while "a..b.wav" passes because the dots are only part of a name. After a
    // trailing slash start equals the size, which substr accepts and answers with an empty piece.
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = name.find_first_of("\\/", start);
        if (name.substr(start, end == std::string::npos ? std::string::npos : end - start) == "..")
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

void CSoundPreviewValues::Play(CWedDoc* doc)
{
    // A refused name returns before Stop, so a preview that is already running goes on.
    if (!Wed_IsPlainSoundFileName(m_Entry.strFileName)) {
        if (doc)
            doc->ShowMessage(IDS_SOUND_NO_FILE_NAME, WedButtons::kOK, WedIcon::kWarning);
        return;
    }
    // One preview at a time: a second play would lose the first's channel.
    Stop();
    // Without a player, or when Play returns 0, the handle stays 0 and the preview counts as not
    // playing.
    if (m_pPlayer)
        m_hSound = m_pPlayer->Play(m_Entry.strFileName);
}

void CSoundPreviewValues::Stop()
{
    // Handle 0 means nothing to stop, so Close, the destructor and Play can all call this without
    // asking first.
    if (m_hSound != 0 && m_pPlayer)
        m_pPlayer->Stop(m_hSound);
    m_hSound = 0;
}

// --- the openers ---

namespace {

// Loads, runs and applies or cancels one dialog's values.
template <class Values, class Thing, class Load, class Run>
bool RunEdit(CWedDoc& doc, Thing& thing, Load load, Run run)
{
    // Values can't be deduced from the arguments, so callers name it. The type must offer Cancel
    // and ApplyTo, and run must have had the name accepted before it returns true.
    Values values;
    load(values);
    if (!run(values)) {
        values.Cancel();
        return false;
    }
    values.ApplyTo(doc, thing);
    return true;
}

} // namespace

bool Wed_EditMarker(CWedDoc& doc, CMapMarker& marker, IWedPropertyDialogs& dialogs)
{
    switch (marker.m_nKind) {
    case CMarkerKind::kWaypoint:
    case CMarkerKind::kCameraPoint: {
        // Both kinds share one dialog and values type; this flag is what limits a camera point to
        // its name.
        const bool camera = marker.m_nKind == CMarkerKind::kCameraPoint;
        return RunEdit<CWaypointValues>(
            doc, marker, [&](CWaypointValues& v) { v.LoadFrom(doc, marker, camera); },
            [&](CWaypointValues& v) { return dialogs.RunWaypoint(v); });
    }
    case CMarkerKind::kDefensivePoint:
        return RunEdit<CDefensiveObjectiveValues>(
            doc, marker, [&](CDefensiveObjectiveValues& v) { v.LoadFrom(doc, marker); },
            [&](CDefensiveObjectiveValues& v) { return dialogs.RunDefensiveObjective(v); });
    case CMarkerKind::kSpawnPoint:
        return RunEdit<CCreatureSpawnValues>(
            doc, marker, [&](CCreatureSpawnValues& v) { v.LoadFrom(doc, marker); },
            [&](CCreatureSpawnValues& v) { return dialogs.RunCreatureSpawn(v); });
    // Returns before any values are loaded, so no name has left the registry and there is nothing
    // to restore.
    default:
        return false;
    }
}

bool Wed_EditSoundProperties(CWedDoc& doc, CSoundMarker& marker, IWedPropertyDialogs& dialogs)
{
    return RunEdit<CSoundPointValues>(
        doc, marker, [&](CSoundPointValues& v) { v.LoadFrom(doc, marker); },
        [&](CSoundPointValues& v) { return dialogs.RunSoundPoint(v); });
}

bool Wed_EditLight(CWedDoc& doc, CEditorLight& light, IWedPropertyDialogs& dialogs)
{
    // The terrain's lights keep their type.
    const bool typeEnabled = light.m_nGroup != CLightGroup::kTerrain;
    CLightPropsValues values;
    // typeEnabled is kept in a local because OnOK and OnCancel set m_bTypeEnabled back to 1.
    // Reading the member after the dialog would let a terrain light change its type.
    values.LoadFromLight(doc, light, typeEnabled);
    if (!dialogs.RunLight(values)) {
        values.OnCancel();
        return false;
    }
    values.ApplyToLight(light, typeEnabled);
    Wed_NoteThingEdited(doc);
    // Has to follow ApplyToLight, so that the copy is made from the light's new values.
    Wed_CopyLightToTerrain(doc, light);
    return true;
}
