// The values of the property dialogs of placed things, without their windows.
// An opener fills a values object from the thing (which takes the thing's
// script name out of the document's name registry), runs the dialog over it,
// and then either applies the values to the thing (OK) or cancels, which puts
// the old name back.  The dialogs are thin shells: they show the members,
// read them back and ask these classes what to enable and what to refuse.
#pragma once

#include "WedCatalogs.h"
#include "WedDdx.h"

#include "Q_Color.h"
#include "Q_String.h"
#include "Q_Vec3.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CEditorLight;
class CMapMarker;
class CSoundMarker;
class CWedDoc;
struct CNamedValue;

// Text lengths the dialogs' fields accept.
namespace WedPropertyLimits {
constexpr uint32_t kScriptName = 255;
constexpr uint32_t kShownName = 255;
constexpr uint32_t kTypeId = 50;
} // namespace WedPropertyLimits

// The script name of a named thing and its place in the document's registry.
// Begin takes the thing's own name out, so keeping it is accepted; Accept is
// OK's check, which refuses a name another thing holds and registers the one
// it accepts; Restore (Cancel) undoes both, so the registry ends as it began.
class CScriptNameValue {
  public:
    // The registry may be null: then no name is checked or registered.
    void Begin(CWedDoc* registry, const Q_String& name);
    // True when the name may be kept.  A registered name (letter case aside)
    // shows "<name> is already being used, please enter another." and is
    // refused; an empty name is never checked.  Once accepted, a second call
    // accepts without checking again.
    bool Accept();
    void Restore();

    CWedDoc* Registry() const { return m_pOwner; }

    Q_String m_strName;

  private:
    CWedDoc* m_pOwner = nullptr;    // the document whose registry this uses
    CWedDoc* m_pRegistry = nullptr; // cleared once a name was accepted
    Q_String m_strOriginal;         // taken out of the registry by Begin
    Q_String m_strRegistered;       // registered by Accept
    bool m_bOriginalTaken = false;
    bool m_bRegistered = false;
};

// Marks the document modified after an accepted edit (unless it is still the
// start-up document) and asks the 3D view to redraw.
void Wed_NoteThingEdited(CWedDoc& doc);

// The fields every dialog of a thing on the ground shares.
struct CGroundValues {
    Q_Vec3 m_vPosition;
    float m_fHeightAboveGround = 0.0f;
    int32_t m_bAlwaysOnGround = 1;
    // The height edit is disabled while the thing sits on the ground.
    bool IsHeightEnabled() const { return m_bAlwaysOnGround == 0; }
};

// "Unit \ Building Properties".
class CUnitBuildingValues : public CGroundValues {
  public:
    static constexpr int32_t IDD = 198;
    static constexpr int32_t IDC_SCRIPT_NAME = 1296, IDC_PLAYER = 1149, IDC_X = 1293, IDC_Y = 1294, IDC_Z = 1295,
                             IDC_HEIGHT = 1302, IDC_ON_GROUND = 1260, IDC_HEALTH = 1013, IDC_FIRE = 1014,
                             IDC_OBJECT_NAME = 1297, IDC_TYPE_NAME = 1298, IDC_TYPE_ID = 1091;
    static constexpr int32_t kPlayers = 8;

    // The text checks of OK (script name, the three shown texts).
    std::optional<WedFieldError> CheckTexts() const;
    // The player index as the combo can show it (0..7).
    static int32_t ClampPlayer(int32_t player);
    // The combo's item of a player, -1 when it has none.
    static int32_t PlayerItem(int32_t player) { return player >= 0 && player < kPlayers ? player : -1; }
    static int32_t ClampPercent(int32_t value);

    CScriptNameValue m_Name;
    int32_t m_nPlayer = 0;
    int32_t m_nHealth = 100;
    int32_t m_nFireValue = 0;
    Q_String m_strObjectName;
    Q_String m_strTypeName;
    Q_String m_strTypeId;
};

// "Object \ Static Object Properties" (also forest alerts).
class CObjectPropertyValues : public CGroundValues {
  public:
    static constexpr int32_t IDD = 203;
    static constexpr int32_t IDC_SCRIPT_NAME = 1296, IDC_X = 1293, IDC_Y = 1294, IDC_Z = 1295, IDC_SCALE_X = 1299,
                             IDC_SCALE_Y = 1300, IDC_SCALE_Z = 1301, IDC_HEIGHT = 1302, IDC_ON_GROUND = 1260,
                             IDC_ALERT_LABEL = 1375, IDC_ALERT = 1374, IDC_OBJECT_NAME = 1297, IDC_TYPE_NAME = 1298,
                             IDC_TYPE_ID = 1091;

    std::optional<WedFieldError> CheckTexts() const;
    // The scale the edits give: absolute values, and in alert mode the x
    // value on all three axes (the y and z edits are empty then).
    Q_Vec3 ScaleFromEdits(float x, float y, float z) const;
    // The alert combo's items: the names of the document's forest alerts.
    std::vector<Q_String> AlertNames() const;
    bool IsAlertEnabled() const { return m_bAlertMode != 0; }
    // The y and z scale edits are empty and disabled in alert mode.
    bool AreScaleYZEnabled() const { return m_bAlertMode == 0; }

    CScriptNameValue m_Name;
    Q_Vec3 m_vScale{1.0f, 1.0f, 1.0f};
    int32_t m_bAlertMode = 0;
    int32_t m_nAlertType = -1; // the combo's index, -1 for none
    std::vector<CForestAlertEntry> m_Alerts;
    Q_String m_strObjectName;
    Q_String m_strTypeName;
    Q_String m_strTypeId;
};

// "Effect Properties".
class CEffectPropertyValues : public CGroundValues {
  public:
    static constexpr int32_t IDD = 208;
    static constexpr int32_t IDC_SCRIPT_NAME = 1296, IDC_X = 1293, IDC_Y = 1294, IDC_Z = 1295, IDC_SCALE = 1299,
                             IDC_HEIGHT = 1302, IDC_ON_GROUND = 1260, IDC_EFFECT_NAME = 1297, IDC_TYPE_NAME = 1298,
                             IDC_TYPE_ID = 1091;

    std::optional<WedFieldError> CheckTexts() const;
    // The object's scale: the edit's absolute value on x, 1 on y and z.
    Q_Vec3 ObjectScale() const;

    CScriptNameValue m_Name;
    float m_fScale = 1.0f;
    Q_String m_strEffectName;
    Q_String m_strTypeName;
    Q_String m_strTypeId;
};

// "Waypoint Properties": waypoints, and in camera-point mode camera points,
// whose dialog shows only the name.
class CWaypointValues {
  public:
    static constexpr int32_t IDD = 204;
    static constexpr int32_t IDC_SCRIPT_NAME = 1283, IDC_HEIGHT = 1302, IDC_HEIGHT_LABEL = 1371, IDC_RADIUS = 1319,
                             IDC_RADIUS_LABEL = 1372, IDC_ON_GROUND = 1260;

    void LoadFrom(CWedDoc& doc, const CMapMarker& marker, bool cameraMode);
    std::optional<WedFieldError> CheckTexts() const;
    // Waypoints: name, always-on-ground, height and radius; camera points the
    // name only.  Marks the document modified.
    void ApplyTo(CWedDoc& doc, CMapMarker& marker) const;
    void Cancel() { m_Name.Restore(); }

    bool AreFieldsShown() const { return m_bCameraMode == 0; }
    bool IsHeightEnabled() const { return m_bCameraMode == 0 && m_bAlwaysOnGround == 0; }

    CScriptNameValue m_Name;
    int32_t m_bCameraMode = 0;
    float m_fHeightAboveGround = 0.0f;
    float m_fRadius = 0.5f;
    int32_t m_bAlwaysOnGround = 1;
};

// "Defensive Objective": its value slider and edit are kept equal.
class CDefensiveObjectiveValues {
  public:
    static constexpr int32_t IDD = 260;
    static constexpr int32_t IDC_SCRIPT_NAME = 1284, IDC_VALUE_SLIDER = 1013, IDC_VALUE = 1285, IDC_RADIUS = 1319;
    static constexpr int32_t kMaxValue = 100;

    void LoadFrom(CWedDoc& doc, const CMapMarker& marker);
    // The value edit's text: an integer 0..100, else the framework's message.
    std::optional<WedFieldError> ExchangeValueText(const std::string& text);
    std::optional<WedFieldError> CheckTexts() const;
    void ApplyTo(CWedDoc& doc, CMapMarker& marker) const;
    void Cancel() { m_Name.Restore(); }

    CScriptNameValue m_Name;
    int32_t m_nValue = 0;
    float m_fRadius = 0.5f;
};

// "Creature Spawn Points".
class CCreatureSpawnValues {
  public:
    static constexpr int32_t IDD = 261;
    static constexpr int32_t IDC_SCRIPT_NAME = 1286, IDC_CREATURE = 1320, IDC_SPAWN_COUNT = 1373, IDC_RADIUS = 1319;
    static constexpr int32_t kMaxSpawnCount = 100;

    // The creature types come from the document's tag values.
    void LoadFrom(CWedDoc& doc, const CMapMarker& marker);
    // The combo item the dialog opens on: the type whose name equals the
    // marker's, else the first.  -1 without types.
    int32_t InitialSelection() const;
    // The combo's choice: the type's value and name.
    void Choose(int32_t index);
    std::optional<WedFieldError> ExchangeSpawnCountText(const std::string& text);
    std::optional<WedFieldError> CheckTexts() const;
    void ApplyTo(CWedDoc& doc, CMapMarker& marker) const;
    void Cancel() { m_Name.Restore(); }

    CScriptNameValue m_Name;
    std::vector<CNamedValue> m_Types;
    Q_String m_strCreatureType;
    int32_t m_nCreatureType = -1;
    int32_t m_nStartSpawnCount = 0;
    float m_fRadius = 1.0f;
};

// "Sound Properties" of a placed sound.
class CSoundPointValues {
  public:
    static constexpr int32_t IDD = 286;
    static constexpr int32_t IDC_SCRIPT_NAME = 1351, IDC_VOLUME = 1350, IDC_MIN_DISTANCE = 1348,
                             IDC_MAX_DISTANCE = 1349, IDC_ON_GROUND = 1260, IDC_HEIGHT = 1302;

    // The slider shows the volume in hundredths.
    int32_t VolumePosition() const;
    void SetVolumePosition(int32_t position) { m_fVolume = float(position) / 100.0f; }
    // The height written back: 0 while the sound sits on the ground.
    float HeightToStore() const { return m_bAlwaysOnGround ? 0.0f : m_fHeightAboveGround; }
    std::optional<WedFieldError> CheckTexts() const;
    bool IsHeightEnabled() const { return m_bAlwaysOnGround == 0; }

    static constexpr float kMinDistance = 0.1f;
    static constexpr float kMaxDistance = 100.0f;

    void LoadFrom(CWedDoc& doc, const CSoundMarker& marker);
    // Name, volume, distances (each kept in 0.1..100, the maximum above the
    // minimum), always-on-ground and height; the playing sound follows.
    void ApplyTo(CWedDoc& doc, CSoundMarker& marker) const;
    void Cancel() { m_Name.Restore(); }

    CScriptNameValue m_Name;
    float m_fVolume = 1.0f;
    float m_fMinDistance = 20.0f;
    float m_fMaxDistance = 40.0f;
    int32_t m_bAlwaysOnGround = 1;
    float m_fHeightAboveGround = 0.0f;
};

// "Light Props".
class CLightPropsValues {
  public:
    static constexpr int32_t IDD = 263;
    static constexpr int32_t IDC_SCRIPT_NAME = 1308, IDC_ID = 1289, IDC_TYPE = 1288, IDC_DIFFUSE = 1290,
                             IDC_AMBIENT = 1291, IDC_X = 1293, IDC_Y = 1294, IDC_Z = 1295, IDC_DIR_X = 1296,
                             IDC_DIR_Y = 1297, IDC_DIR_Z = 1298, IDC_RANGE = 1299, IDC_ATTENUATION0 = 1300,
                             IDC_ATTENUATION1 = 1303, IDC_ATTENUATION2 = 1304, IDC_INNER_CONE = 1305,
                             IDC_OUTER_CONE = 1306, IDC_HEIGHT = 1302, IDC_ON_GROUND = 1260, IDC_TRACKBALL = 1012;
    // The type combo's items.
    enum TypeIndex : int32_t { kPoint = 0, kSpot = 1, kDirectional = 2, kAmbient = 3 };
    static constexpr int32_t kMaxId = 2000;
    static constexpr float kMinRange = 0.01f;
    static constexpr float kMaxRange = 20.0f;

    static int32_t TypeIndexOf(uint32_t lightType);
    // The light type an index sets: spot is made a point light.
    static uint32_t LightTypeOf(int32_t typeIndex);
    // The controls a light of the type does not use.
    static std::vector<int32_t> DisabledControls(int32_t typeIndex);
    bool IsControlEnabled(int32_t control) const;

    // Fills the values from the light; its name leaves the document's
    // registry.  A point light turns the 3D view's camera towards it.
    void LoadFromLight(CWedDoc& doc, const CEditorLight& light, bool typeEnabled);
    // The type combo's choice: spot and directional lights can't be made by
    // the user, so they are refused with "Sorry, these lights don't support
    // creation by the user." and the choice goes back to "Point".  False
    // when refused.
    bool ChooseType(CWedDoc& doc, int32_t typeIndex);
    std::optional<WedFieldError> ExchangeIdText(const std::string& text);
    std::optional<WedFieldError> CheckTexts() const;
    // The name check of OK; the combo is enabled again when the dialog ends.
    bool OnOK();
    void OnCancel();
    // Writes the values into the light (range kept in 0.01..20); with
    // setType also its type.
    void ApplyToLight(CEditorLight& light, bool setType) const;

    CScriptNameValue m_Name;
    int32_t m_nId = 0;
    int32_t m_nTypeIndex = kPoint;
    int32_t m_bTypeEnabled = 1;
    Q_Color m_Diffuse;
    Q_Color m_Ambient;
    Q_Vec3 m_vPosition;
    Q_Vec3 m_vDirection{0.0f, 1.0f, 0.0f};
    float m_fRange = 1.0f;
    float m_fAttenuation[3] = {};
    float m_fInnerCone = 0.0f;
    float m_fOuterCone = 0.0f;
    float m_fHeightAboveGround = 0.0f;
    int32_t m_bAlwaysOnGround = 1;
    // Told while the trackball drags the direction (the light tool sets it
    // for directional lights), with the trackball's vector.
    std::function<void(const Q_Vec3&)> m_LiveDirection;
};

// A sound file name from the database that names a file inside the sound
// folder: not empty, not rooted, no drive, no "..".
bool Wed_IsPlainSoundFileName(const Q_String& fileName);

// What the sound list dialog plays through; the editor's is the sound-effect
// player, tests record.
class IWedSoundPreview {
  public:
    virtual ~IWedSoundPreview() = default;
    // A handle, 0 when the file could not be played.
    virtual uint32_t Play(const Q_String& fileName) = 0;
    virtual void Stop(uint32_t handle) = 0;
};

// "Sound Properties" of one entry of the sound list: its texts, and Play and
// Stop of a preview.  A new play stops the one before; closing stops it.
class CSoundPreviewValues {
  public:
    static constexpr int32_t IDD = 285;
    static constexpr int32_t IDC_PLAY = 1012, IDC_STOP = 1013, IDC_NAME = 1342, IDC_FILE = 1341, IDC_TYPE = 1343,
                             IDC_EVENT = 1344;

    explicit CSoundPreviewValues(IWedSoundPreview* player = nullptr) : m_pPlayer(player) {}
    ~CSoundPreviewValues();
    CSoundPreviewValues(const CSoundPreviewValues&) = delete;
    CSoundPreviewValues& operator=(const CSoundPreviewValues&) = delete;

    void SetPlayer(IWedSoundPreview* player) { m_pPlayer = player; }
    void SetEntry(const CSoundEventEntry& entry) { m_Entry = entry; }
    const CSoundEventEntry& Entry() const { return m_Entry; }

    // Play (also when the dialog is shown): an entry without a file (or with
    // one outside the sound folder) shows "Sorry. No valid file name to
    // play."; a sound already playing stops
    // first.  Play is disabled only while a sound plays.
    void Play(CWedDoc* doc);
    void Stop();
    // The dialog closes or goes.
    void Close() { Stop(); }

    bool IsPlaying() const { return m_hSound != 0; }
    bool IsPlayEnabled() const { return m_hSound == 0; }

  private:
    IWedSoundPreview* m_pPlayer;
    CSoundEventEntry m_Entry;
    uint32_t m_hSound = 0;
};

// The dialogs an opener runs over the values, true for OK.  The editor shows
// its dialogs; tests answer for the user.
class IWedPropertyDialogs {
  public:
    virtual ~IWedPropertyDialogs() = default;
    virtual bool RunWaypoint(CWaypointValues& values) = 0;
    virtual bool RunDefensiveObjective(CDefensiveObjectiveValues& values) = 0;
    virtual bool RunCreatureSpawn(CCreatureSpawnValues& values) = 0;
    virtual bool RunSoundPoint(CSoundPointValues& values) = 0;
    virtual bool RunLight(CLightPropsValues& values) = 0;
    // The placed objects' dialogs, by category.
    virtual bool RunUnitBuilding(CUnitBuildingValues& /*values*/) { return false; }
    virtual bool RunObject(CObjectPropertyValues& /*values*/) { return false; }
    virtual bool RunEffect(CEffectPropertyValues& /*values*/) { return false; }
};

// The properties of a tag or camera point: waypoints, defensive objectives,
// creature spawn points and (with the waypoint dialog, name only) camera
// points; other kinds have none.  On OK the values go into the marker and
// the document is marked modified; otherwise the registry is as before.
// True when the marker was changed.
bool Wed_EditMarker(CWedDoc& doc, CMapMarker& marker, IWedPropertyDialogs& dialogs);
// The properties of a placed sound.
bool Wed_EditSoundProperties(CWedDoc& doc, CSoundMarker& marker, IWedPropertyDialogs& dialogs);
// The properties of a light opened in the 3D view: on OK the light takes
// the values (its type too), a directional one drives its terrain light.
bool Wed_EditLight(CWedDoc& doc, CEditorLight& light, IWedPropertyDialogs& dialogs);
