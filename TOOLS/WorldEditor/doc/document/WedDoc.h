// CWedDoc: the map document, the editor's only document.  One instance lives as
// long as the program runs and is reused for every New, Open and Save.  It
// holds the map being edited (the world with its terrain), every editor list of
// things placed on the map, the catalogues read from the game database, the
// undo history, the tool state that the frame and the 3D view share, and the
// per-user settings.
//
// The document knows no window.  What it needs of them it reaches through the
// small interfaces it is given: views it tells of changes (IWedView), message
// boxes (IWedMessageSink), the 3D view's services (IWedViewServices), the wait
// cursor and the title.  Without them it still works, silently.
//
// Construction opens the game database of the program folder (on this system,
// the data folder the editor starts in).  When that fails the document cannot
// be built: the fatal message "OpenArchives() failed.\n" is shown and the
// process ends (see Wed_SetStartupFailureHandler for tests).
#pragma once

#include "CBrushVertex.h"
#include "CEffectCatalog.h"
#include "CEditorLight.h"
#include "CForest.h"
#include "CHistoryStep.h"
#include "CPositionSnapshot.h"
#include "CLakeList.h"
#include "CMapMarker.h"
#include "CMapObject.h"
#include "CModelCatalog.h"
#include "CNewLevelDlg.h"
#include "CObjectType.h"
#include "CPlayerSlot.h"
#include "CRandomTerrainValues.h"
#include "CRiceField.h"
#include "CTerrainBrush.h"
#include "CTileSet.h"
#include "WedCatalogs.h"
#include "WedHints.h"
#include "WedMessages.h"
#include "WedGroundLight.h"
#include "WedTileArea.h"
#include "WedTitle.h"
#include "WedView.h"
#include "WedViewServices.h"
#include "WedWaitCursor.h"

#include "CDataTables.h"
#include "CEnumTables.h"
#include "Q_Array.h"
#include "Q_BitSet.h"
#include "Q_Color.h"
#include "Q_File.h"
#include "Q_GameCamera.h"
#include "Q_Handle.h"
#include "Q_List.h"
#include "Q_MaterialMgr.h"
#include "Q_Random.h"
#include "Q_RingOffsetTable.h"
#include "Q_String.h"
#include "Q_StringArray.h"
#include "Q_TeamColors.h"
#include "Q_TextureDriver.h"
#include "Q_Vec3.h"
#include "Q_MiniMapMemo.h"
#include "Q_World.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

class Q_Terrain;
class Q_TerrainPatch;

// Thrown by the constructor when the start-up failure handler returns (a test's
// handler, or a debugger that resumed): the document is never half built.
class CWedStartupError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What happens after the fatal start-up message was shown: by default the
// process ends with exit code 1 (or stops in an attached debugger).  A handler
// that returns makes the constructor throw CWedStartupError.  Returns the
// previous handler; null restores the default.
using WedStartupFailureHandler = void (*)();
WedStartupFailureHandler Wed_SetStartupFailureHandler(WedStartupFailureHandler handler);

// The settings of the editor's own start-up that the engine does not decide.
struct CWedDocSetup {
    // The program folder in the engine's path form ("C:\home\me\Demo"), without
    // a trailing backslash.  Empty: the process's working directory.
    Q_String programFolder;
    // Seed of m_Random; 0: the millisecond clock.
    uint32_t randomSeed = 0;
};

// Whatever shows the history (the History window) hears of every change.
class IWedHistoryListener {
  public:
    virtual ~IWedHistoryListener() = default;
    virtual void HistoryChanged() = 0;
};

class WedColumnLookups;
class WedTypeFacts;
class CWedDoc {
  public:
    static constexpr uint32_t kFootprintMax = 900;
    static constexpr uint32_t kPlayerCount = 10;
    static constexpr int32_t kTeamColorCount = 8;
    static constexpr uint32_t kPathingCategoryCount = 4;
    static constexpr uint32_t kHistoryMaxSteps = 10;
    // The show flags' default ("ViewOptions").
    static constexpr int32_t kDefaultViewOptions = 8959;
    static constexpr const char* kDefaultBrushFileName = "TempBrushes.wbr";

    // "ViewOptions" bits.
    enum ViewOption : uint32_t {
        kViewObjects = 1u << 0,
        kViewClouds = 1u << 1,
        kViewEffects = 1u << 2,
        kViewForest = 1u << 3,
        kViewRice = 1u << 4,
        kViewSoundPoints = 1u << 5,
        kViewTagPoints = 1u << 6,
        kViewWater = 1u << 7,
        kViewEmitters = 1u << 8,
        kViewSoundRanges = 1u << 9,
        kViewNormals = 1u << 10,
        kViewGrid = 1u << 11,
        kViewAnimate = 1u << 13,
    };

    // The size choices of the New Level dialog.
    enum SizeChoice : int32_t {
        kSizeSmall = 0,     // 64 x 64 tiles
        kSizeMedium = 1,    // 128 x 128
        kSizeLarge = 2,     // 196 x 196
        kSizeVeryLarge = 3, // 256 x 256
        kSizeCustom = 4,    // half the dialog's custom width and height
    };

    CWedDoc();
    explicit CWedDoc(const CWedDocSetup& setup);
    ~CWedDoc();
    CWedDoc(const CWedDoc&) = delete;
    CWedDoc& operator=(const CWedDoc&) = delete;

    // --- the windows' interfaces ---

    // The document keeps the pointers; the owner clears them (null) before the
    // object goes.
    void SetMessageSink(IWedMessageSink* sink) { m_pMessageSink = sink; }
    void SetViewServices(IWedViewServices* services) { m_pView = services; }
    void SetWaitCursor(IWedWaitCursor* cursor) { m_pWaitCursor = cursor; }
    void SetTitleSink(IWedTitleSink* sink) { m_pTitleSink = sink; }
    IWedMessageSink* GetMessageSink() const { return m_pMessageSink; }
    IWedViewServices* GetViewServices() const { return m_pView; }
    IWedWaitCursor* GetWaitCursor() const { return m_pWaitCursor; }

    // Views: register to be told of changes; the registration unregisters
    // when it goes.
    [[nodiscard]] CWedViewRegistration RegisterView(IWedView* view)
    {
        return CWedViewRegistration(this, view);
    }
    // Tells every registered view but the sender, in registration order.  A
    // view may unregister itself or others while being told.
    void UpdateAllViews(IWedView* sender, WedOrigin origin, WedHint hint);

    // A message box with the text of the string-table id, or with a text.
    WedAnswer ShowMessage(uint32_t stringId, WedButtons buttons = WedButtons::kOK,
                          WedIcon icon = WedIcon::kNone);
    WedAnswer ShowMessageText(const std::string& text, WedButtons buttons = WedButtons::kOK,
                              WedIcon icon = WedIcon::kNone, uint32_t stringId = 0,
                              const std::string& caption = {});

    // --- the document's life (the framework's part is the application's) ---

    // File New.  The first call at start-up (and the first after a failed
    // open) creates no map.  Otherwise the New Level dialog's values
    // (m_NewLevelDlg, filled by the dialog after OK) make a new map.  A size the
    // terrain cannot take is refused with a message before anything changes.
    // TRUE/FALSE as the framework's.
    int32_t OnNewDocument();
    // File Open.  Before the engine runs only the path is remembered
    // (m_strPendingPath) and TRUE returned.  FALSE for a file that does not
    // exist (nothing changed) or that the world could not read (no map left;
    // WantsNewLevelDialog() is then false and the application calls
    // OnNewDocument() to start an empty document, as after start-up).
    int32_t OnOpenDocument(const Q_String& path);
    // Why the last open failed (kNone after one that succeeded), and the text
    // that tells the user: the file's name and that reason.  Every place that
    // reports a failed open shows this text.
    enum class OpenFailure : int32_t { kNone, kMissing, kUnreadable, kNotALevel, kDamaged, kLakes };
    OpenFailure GetOpenFailure() const { return m_nOpenFailure; }
    static std::string OpenFailureMessage(const std::string& path, OpenFailure failure);
    // Opens the remembered path once the engine runs; FALSE when there is none
    // or the open failed.
    int32_t OpenPendingDocument();
    // Save, Save As.  FALSE without a map, when the checks refuse the map or
    // the file could not be written; the old file then stays as it was and
    // the document stays modified.
    int32_t OnSaveDocument(const Q_String& path);
    // The level handed to the world's records and written, without the map
    // checks (for the save itself and for tests of what a level file keeps).
    int32_t WriteLevel(const Q_String& path);
    // Empties the map and the lists (the framework calls it before New and
    // Open).  `terrainGoesWithTheLoad`: the map's terrain is only set aside,
    // for the next level load to delete beside its own read (an open's).
    void DeleteContents(bool terrainGoesWithTheLoad = false);
    // The frame closes the document.
    void OnCloseDocument();
    // True when File New shows the New Level dialog: false for the first New
    // at start-up and the first after a failed open, which create no map.
    bool WantsNewLevelDialog() const { return !m_bFirstNew; }
    // The rendering engine runs: the 3D view says so, or without a view the
    // rasterizer is installed.
    bool IsEngineStarted() const;
    // The checks a map must pass before it is saved; true when it passes.
    bool RunMapChecks();
    // The hand-over of the document's lists to the world's records before a
    // save, and back after an open, kind by kind.
    void Bake();
    void Unbake();
    // The parts of the hand-over.
    void BuildNameTable(Q_StringArray& names) const;
    void BakeObjects();
    void BakePlayers();
    void BakeMiniMap();
    void UnbakePlayers();
    void UnbakeAll();
    void UnbakeTagPoints();
    // Counts, releases and reports the records of kinds not kept yet.
    // `alsoDropped` records of kept kinds were dropped (their type unknown).
    void ReportRecordsNotKept(uint32_t alsoDropped = 0);
    void BakeLights(const Q_StringArray& names);
    void BakeSounds(const Q_StringArray& names);
    // The placed sounds from the world's sound records, each playing.
    void UnbakeSounds();
    // Every placed sound that is not playing starts: the sound module came
    // up after the level was opened (a sound started before it plays on).
    void StartSoundPoints();
    // The stored script name of that index made unique and registered; empty
    // when the table has none.
    Q_String RegisterStoredName(int32_t index);
    // The editor lights from the world's light records (after an open, and
    // for a new map from its default lights); false when some light could not
    // be created (the user has been told).
    bool UnbakeLights();
    // The lake list from the terrain's water bodies; false when it cannot be
    // rebuilt.  `waterVertices`: see CLakeList::RebuildFromTerrain.
    bool RebuildLakes(const std::vector<uint32_t>* waterVertices = nullptr);
    // Tells how many vertices the lake rebuild of an open dried (none: no word).
    void ReportDriedLakeVertices();
    // Every terrain vertex gets the terrain type's code.
    void FillTerrainType(uint8_t code);

    // Create Random Terrain, after the user confirmed: the values go into
    // the document and a new map of their size, with hills of their height
    // range, detail and seed, replaces the old one as File New does (the
    // placed things, the vegetation, the lakes, the selection and the history
    // of the old map go).  It keeps the old map's tile set and ground type.  A
    // size the terrain cannot take is refused with a message first; FALSE and
    // nothing changed then.
    int32_t CreateRandomTerrain(const CRandomTerrainValues& values);
    // The command after the dialog's OK: with a map, the user is warned that
    // it goes (OK / Cancel); Cancel changes nothing and gives FALSE.
    int32_t ConfirmRandomTerrain(const CRandomTerrainValues& values);

    // Before New, Open, a dropped file or closing: whether the application
    // must ask the unsaved-changes question (Yes saves, No goes on, Cancel
    // stops).  Without a map there is nothing to save: the mark is cleared.
    bool NeedsSaveQuestion();

    // The modified mark follows the history: the document keeps a version
    // that every change of the level moves on, and is modified when that
    // version is not the one last saved (or opened).  Each history step keeps
    // the version it left, so undoing back to the saved step makes the level
    // unmodified again and redoing past it modified.  Steps never mark the
    // document themselves; an edit that is no step calls BumpVersion.
    bool IsModified() const { return m_nVersion != m_nSavedVersion; }
    // An edit of the level outside the history (a form's button, a dialog's
    // OK): the level is modified, and since no Undo takes the edit back, no
    // Undo or Redo brings the saved state back either.
    void BumpVersion();
    // The level as it is now is the saved one (a save, an open, a map that
    // was closed).
    void MarkSaved() { m_nSavedVersion = m_nVersion; }
    uint64_t GetVersion() const { return m_nVersion; }
    // The framework's form: false is MarkSaved, true BumpVersion.
    void SetModifiedFlag(bool modified = true);
    // Path of the file the document was opened from or saved to (engine form);
    // empty before.
    const Q_String& GetPathName() const { return m_strPathName; }
    void SetPathName(const Q_String& path) { m_strPathName = path; }
    // The title: what the application passed (its file name or "Untitled"),
    // with " (Version: 0.68000)" after it while a map is loaded.
    void SetTitle(const std::string& title);
    const std::string& GetTitle() const { return m_strTitle; }

    bool HasMap() const { return m_World.m_pTerrain != nullptr; }
    Q_Terrain* GetTerrain() const { return m_World.m_pTerrain; }

    // --- ids, history ---

    // The next id of a placed thing: the counter advances first, so the first
    // id handed out is 2.
    int32_t TakeNextId() { return ++m_nNextId; }
    // Deletes every step and starts again with the root "Start History".
    void ResetHistory();
    // Deletes every step, root included.
    void DeleteHistory();
    CHistoryStep* GetCurrentStep() const { return m_pCurrentStep ? m_pCurrentStep->item : nullptr; }
    // Hands an applied step to the history, which owns it from now on.  As a
    // child it joins the current step (a stroke's later ticks); at the top
    // level it becomes the current step after the undone steps are discarded
    // and, past the limits, the oldest step after the root is dropped.  The
    // root takes no children: a child arriving while the root is current is
    // added at the top level, so it can be undone.
    void AddHistoryStep(CHistoryStep* step, bool bAsChild = false);
    // Deletes the undone steps after the current one.
    void DiscardRedoSteps();
    // Undoes or redoes the steps on the way until the target is current.  A
    // node that is not in the history is ignored.
    void JumpToHistoryStep(Q_ListNode<CHistoryStep*>* target);
    void Undo();
    void Redo();
    // After steps that changed the ground were undone or redone: the ground
    // drawn and lit as a fresh refresh and Light Terrain of the whole map
    // give it, and what stands on it put back onto it.  `bounded`: the steps
    // changed the tiles of `area` only (the lighting reaches as far as their
    // shadows do); else the whole map is refreshed.
    void RefreshGroundAfterSteps(const CWedTileArea& area, bool bounded);
    // Light Terrain: the whole map's lighting, remembered for the relights
    // of later Undos and Redos.
    void LightTerrain();
    // What Light Terrain would remember of the ground as it is now, worked
    // out in the background unless it is remembered for these lights: when
    // a level is opened or made, when the lights change and before a step
    // first changes the heights, so that the first Undo after them relights
    // only what the step changed.
    void PrepareGroundLight();
    CWedGroundLight& GetGroundLight() { return m_GroundLight; }
    bool CanUndo() const;
    bool CanRedo() const;
    // The node is the current step or lies before it.
    bool IsStepApplied(const Q_ListNode<CHistoryStep*>* node) const;
    bool IsInHistory(const Q_ListNode<CHistoryStep*>* node) const;
    // GetTotalSize summed over every step.
    uint32_t GetHistorySize() const;
    // The History window, told of every change of the history (null: none).
    void SetHistoryListener(IWedHistoryListener* listener) { m_pHistoryListener = listener; }

    // --- the checks before a save ---

    // The first building (in list order) standing on impassable ground or
    // reaching past the map: the passability display shows category 1 and
    // the camera looks at it.  False when every building stands well.
    bool FindBuildingOnImpassable();
    // The building type may stand on impassable ground ("Data_Buildings").
    bool IsPlaceableOnImpassable(int32_t typeId);
    // A building whose type needs passable ground may stand on the box's
    // ground: the box grown by 1 world unit in x and y lies inside the map
    // and every tile under it is passable in pathing category 1.
    bool IsGroundClearForBuilding(const Q_Vec3& min, const Q_Vec3& max) const;

    // --- script names ---

    // Adds a name to the registry of names in use (empty names are not kept).
    void RegisterName(const Q_String& name);
    // Takes one entry of the name out of the registry.
    void UnregisterName(const Q_String& name);
    bool IsNameRegistered(const Q_String& name) const;

    // --- keeping placed things on the ground ---

    // After a height change: the passability display, then objects, tag
    // points and water gather points follow the ground (a water gather point
    // that finds no passable water any more is removed).
    void SettleObjectsOnTerrain();
    // The same after an edit that changed the ground inside the area only:
    // the passability display is redone there (see RecomputePassability).
    void SettleObjectsOnTerrain(const CWedTileArea& changed);
    // Objects, tag points and water gather points onto the ground as it is.
    void SettlePlacedThings();
    void ReheightTagPoints();
    void SnapAllWaterGatherPoints();
    // Puts a placed or moved water gather point on the nearest passable water,
    // or removes it (the marker is deleted) when there is none.
    void SnapWaterGatherPoint(CMapMarker* marker);
    // Names the water gather points a snap removed (none: no word); while
    // the reports are held, the names wait for the release.
    void ReportRemovedWaterGathers(const std::vector<std::string>& names);
    // A stroke of the 3D view runs: a message box would cut it, so the
    // removals it causes are told once it has ended (the release names
    // every point removed meanwhile, in one message).
    void HoldRemovalReports();
    void ReleaseRemovalReports();
    // The passable water nearest to p in pathing category 3; false when none.
    bool FindWaterGatherPosition(const Q_Vec3& p, Q_Vec3& out) const;
    // Appends where every object, tag point and water gather point stands.
    void TakePositionSnapshot(Q_List<CPositionSnapshot>& snapshot) const;
    // Puts them back, consuming the records; a water gather point removed
    // since comes back with its id.
    void RestorePositionSnapshot(Q_List<CPositionSnapshot>& snapshot);
    // The shown passability of the selected pathing category, rebuilt.
    void RecomputePassability();
    // The same for the tiles of the area only, when the ground changed there
    // and nowhere else since the last rebuild of the same category on the
    // same terrain; otherwise the whole display is rebuilt.
    void RecomputePassability(const CWedTileArea& changed);
    // The display an open left for its first use (m_bPassabilityPending),
    // made as the open would have made it: RecomputePassability, the
    // "built" state kept.  Nothing when it is made already.
    void MakePendingPassability();
    // The pathing data an open left for its first use (the display and the
    // grids), made before an edit changes what they are made from.
    void MakePendingPathing();

    // --- placed objects ---

    // The placed object with that id; null when none.
    CMapObject* FindObject(int32_t id) const;
    // Appends an object to the placed objects and registers its name.
    void AddObject(CMapObject* object);
    // Takes an object out of the placed objects: its name is unregistered,
    // the drag and draw lists forget it and an effect gives its instance back
    // to the pool.  The caller owns the object afterwards.
    void RemoveObject(CMapObject* object);
    // Registers the types of every category of "MapEditorObjects" (Buildings
    // and Units included) in m_ObjectTypes, so that every placed record of a
    // level finds its type whatever the Objects view has shown.
    void RegisterObjectTypes();
    // Index in m_ObjectTypes of the type with that enum name; -1 for none.
    int32_t FindObjectType(const Q_String& typeName) const;
    // The model and effect catalogues and the clan remap textures, once the
    // rasterizer runs (the 3D view calls it as it sets up the engine).
    void LoadCatalogues();
    // The catalogues and the shadow materials noted as owed instead (the 3D
    // view's first picture of an empty level needs none of them), and loaded
    // by LoadOwedCatalogues: by the 3D view right after that picture, and
    // first by whatever needs them sooner (an open, an object type chosen,
    // the 3D view's input).  Nothing when none is owed.
    void LoadCataloguesLater() { m_bCataloguesOwed = true; }
    void LoadOwedCatalogues();
    bool AreCataloguesOwed() const { return m_bCataloguesOwed; }
    // The world's object records of every kind from the placed objects, and
    // back (records whose type or values cannot be resolved are dropped and
    // counted for the user).
    void BakePlacedObjects(const Q_StringArray& names);
    void UnbakeObjects();
    // The placed objects' names for the name table.
    void AddObjectNames(Q_Array<Q_String>& names) const;

    // --- the placed things in the 3D view ---

    // Each frame: the placed objects and lights inside the view volume.
    void CollectVisibleObjects();
    void CollectVisibleLights();
    void CollectVisibleSounds();
    // The tag and camera points in view, kind by kind.
    void CollectVisibleTagPoints();
    // Switches every editor light on exactly when its group is one of the
    // first `count` entries; a null array or a count of 0 changes nothing.
    void EnableLightGroups(const int32_t* groups, uint32_t count);
    // Only the lights that light everything (groups 1 and 3): what markers,
    // trees and rice are drawn with.
    void EnableSceneLightGroups();
    // The lights of groups 1 and 3, and those of the object's category group.
    void EnableLightsForObject(const CMapObject& object);
    // The light group that lights one category of placed object besides
    // groups 1 and 3; 0 for none.
    static int32_t LightGroupOfCategory(int32_t category);
    // The visible objects with their boxes, blended ones last in a pass of
    // their own; the chosen type's preview first unless a drag runs.
    void DrawVisibleObjects(bool bDragging);
    void DrawPlacementPreview();
    void DrawObjectShadows();
    void DrawBuildingDecals();
    void DrawVisibleLights();
    void DrawVisibleSounds();
    // The tag points in view, and with the tag tool on water gather points
    // the cursor and where it snaps to.
    void DrawTagPoints();
    // While animating: the visible effects show the tick.
    void AnimateVisibleEffects(uint32_t tickMs);
    // The object last picked by the object tool (by id: an object that left
    // the document is no longer active), or null.
    CMapObject* GetActiveObject();
    void SetActiveObject(const CMapObject* object);

    // --- clearing operations ---

    void DeleteObjects();
    void DeleteLights();
    void DeleteSounds();
    void DeleteTagPoints();
    void ResetPlayers();
    void ResetObjectTypes();

    // --- the game database and the settings ---

    bool OpenArchives();
    bool LoadPathingCategories();
    bool LoadSoundEvents();
    bool LoadUnitShadows();
    bool LoadBuildingDecals();
    bool LoadForestAlerts();
    bool LoadShadowMaterials();
    void ListTileSets();
    // Gives the tile set's textures back and deletes it (the selected tile with it).
    void ReleaseTileSet();
    void LoadSettings();
    void SaveSettings();
    // The show flags as a "ViewOptions" mask, and back.
    int32_t GetViewOptions() const;
    void SetViewOptions(int32_t mask);

    // The start-up folder + "\" + relative (engine form).
    Q_String ProgramPath(const char* relative) const;

    // ===== members, in declaration order =====

    // History and ids
    int32_t m_nNextId = 1;
    Q_List<CHistoryStep*> m_History{16, 16};             // owned steps, root first
    Q_ListNode<CHistoryStep*>* m_pCurrentStep = nullptr; // node of the step applied last
    // The last lighting's work, for the relights after Undo and Redo.
    CWedGroundLight m_GroundLight;
    // The water gather points removed while the reports are held.
    bool m_bHoldRemovalReports = false;
    bool m_bCataloguesOwed = false; // LoadCataloguesLater
    std::vector<std::string> m_HeldRemovals;
    IWedViewServices* m_pView = nullptr; // the 3D view, null until it attaches
    Q_GameCamera m_GameCamera;
    Q_Random m_Random;

    // New-map input
    CNewLevelDlg m_NewLevelDlg;
    Q_String m_strPendingPath;
    OpenFailure m_nOpenFailure = OpenFailure::kNone;

    // Terrain editing state
    int32_t* m_pVertexValues = nullptr; // (w+1)(h+1), owned
    int32_t m_bMapLoaded = 0;
    int32_t m_bGameCameraActive = 0;
    int32_t m_bFirstNew = 1;
    int32_t m_nFrameActivation = 0;
    int32_t m_nViewActivation = 0;
    Q_MaterialHandle m_hShadowMaterial = nullptr;
    Q_MaterialHandle m_hHorseShadowMaterial = nullptr;
    Q_TextureHandle m_hShadowTexture = nullptr;
    Q_TextureHandle m_hHorseShadowTexture = nullptr;
    Q_BitSet m_DirtyPatchBits;
    Q_List<Q_TerrainPatch*> m_DirtyPatches;
    Q_List<CBrushVertex> m_Selection;
    Q_List<CBrushVertex> m_ChangedVertices;
    CBrushVertex m_Footprint[kFootprintMax];
    int32_t m_nFootprintCount = 0;
    int32_t m_PolyCounts[4] = {0, 0, 0, 0};
    float m_fScrollSpeed = 2.0f;
    uint32_t m_dwSelectionColor = 0xFF00FF00u;
    uint32_t m_dwAddBrushColor = 0xFF00FF00u;
    uint32_t m_dwDeleteBrushColor = 0xFF0000FFu;
    uint32_t m_dwTileSelectColor = 0xFFDF4800u;
    uint32_t m_dwPaintColor = 0xFFFFFFFFu; // red in the lowest byte
    Q_String m_strProgramFolder;
    Q_String m_strDefaultBrushFile{"defBrush.wbr"};
    Q_String m_strLakeBrushFile;
    Q_String m_strRiverBrushFile;
    Q_String m_strHeightBrushFile;
    Q_String m_strTextureBrushFile;
    Q_String m_strSmoothBrushFile;
    Q_String m_strMoveBrushFile;
    Q_String m_strPaintBrushFile;
    Q_String m_strPathDataBrushFile;
    Q_String m_strSelectBrushFile;
    Q_String m_strVeggieBrushFile;
    Q_String m_strFlattenBrushFile;
    Q_String m_strRoughenBrushFile;
    Q_String m_strVdfPath;
    float m_fBackClip = 300.0f;
    CTerrainBrush m_CurrentBrush;
    int32_t m_nFillMode = 0;
    int32_t m_nShadeMode = 0;
    int32_t m_nCameraMode = 32782;
    uint32_t m_nToolMode = 256;
    int32_t m_nPickMode = 0;
    float m_fNearPlane = 5.0f;
    int32_t m_nStatWindowX = -1;
    int32_t m_nStatWindowY = -1;
    int32_t m_nMuteToken = 0;
    int32_t m_bShowClouds = 1;
    int32_t m_bShowObjects = 1;
    int32_t m_bShowGrid = 0;
    int32_t m_bFreezeVisibility = 0;
    int32_t m_bAnimate = 1;
    int32_t m_bShowForest = 1;
    int32_t m_bShowRice = 1;
    int32_t m_bShowWater = 1;
    int32_t m_bShowTagPoints = 1;
    int32_t m_bShowNormals = 0;
    int32_t m_bShowEffects = 1;
    int32_t m_bShowSoundPoints = 1;
    int32_t m_bShowEmitters = 0;
    int32_t m_bShowSoundRanges = 1;
    int32_t m_nLakeToolMode = 0;
    int32_t m_nLakeToolValue = 0;
    float m_fFixedTranslucency = 0.4f;
    int32_t m_bBatchMode = 0;
    int32_t m_bCheckHorses = 0;

    // Tile set and database
    Q_List<Q_String> m_TileSetNames{10, 1};
    CTileSet* m_pTileSet = nullptr; // owned, null without a map
    uint8_t m_nSelectedTerrainType = 0;
    // The tile the texture tool last chose (one of m_pTileSet's; cleared with it).
    const CTerrainTile* m_pSelectedTile = nullptr;
    // Per terrain vertex: its type changed in the running texture operation.
    std::vector<uint8_t> m_TextureChanged;
    int32_t m_nTexturePaintWord = 0;
    CDataTables m_DataTables;
    CEnumTables m_EnumTables;
    // While the level's objects are unbaked: what their database lookups
    // have read, so that each table is read once (null otherwise).
    WedColumnLookups* m_pColumnLookups = nullptr;
    // What the unbakes' lookups read, kept from one open to the next until
    // the database is loaded again (null before the first unbake).
    std::shared_ptr<WedColumnLookups> m_pUnbakeLookups;
    // The forest's and the rice's object types and the forest kinds have
    // been registered from the database as it stands.
    bool m_bVegetationTypesRegistered = false;
    // While the level's objects are unbaked: what their creation looked up
    // about each type (null otherwise).
    WedTypeFacts* m_pTypeFacts = nullptr;
    int32_t m_nRandomTerrain[4] = {0, 0, 1, 70};
    Q_TeamColors m_TeamColors;
    CPlayerSlot m_Players[kPlayerCount];

    // The map
    Q_World m_World;
    int32_t m_nSizeChoice = -1;
    int32_t m_nMapWidth = 0; // tiles
    int32_t m_nMapHeight = 0;
    float m_fMaxLakeDepth = 0.0f;
    Q_Color m_LakeColorStart;
    Q_Color m_LakeColorEnd;
    float m_fColorRangeStart = 0.0f;
    float m_fColorRangeEnd = 0.0f;
    float m_fRoughenRange = 0.5f;
    int32_t m_bFlattenFixed = 0;
    float m_fFlattenHeight = 0.0f;
    Q_String m_strWaterTexture{"waterpattern.tga"};
    Q_String m_strCloudMap{"cloudmap.tga"};
    Q_Color m_FogOfWarColor{0.25f, 0.5f, 0.5f, 0.3f};
    CPathingCategoryRecord m_PathingCategories[kPathingCategoryCount];
    int32_t m_nPassabilityCategory = -1;
    int32_t m_bShowPassability = 0;
    int32_t m_nPassabilityPaint = 0;
    int32_t m_bPassabilityBuilt = 0;
    int32_t m_bGenerateRegions = 1;
    Q_BitSet m_PassableBits;
    Q_BitSet m_MaskBits;
    // The display's bits are still to be made for the selected category (an
    // open leaves them while the display is off; MakePendingPassability).
    int32_t m_bPassabilityPending = 0;
    // What the display was last rebuilt whole for (an area rebuild needs it).
    int32_t m_nPassabilityShownCategory = -1;
    const Q_Terrain* m_pPassabilityShownTerrain = nullptr;
    CModelCatalog m_ModelCatalog;
    CEffectCatalog m_EffectCatalog;
    // The ring offsets of the map's vertex grid, as New and Open built them,
    // built at their first use after either (New and Open only drop the
    // last map's).
    Q_RingOffsetTable& RingOffsets();
    Q_RingOffsetTable m_RingOffsets;
    // The last saved mini-map and what it was drawn from.
    Q_MiniMapMemo m_MiniMapMemo;
    CForest m_Forest;
    CRiceField m_Rice;

    // Lists and catalogues
    Q_Array<Q_String> m_UniqueNames{100, 10};
    int32_t m_nSelectedObjectType = -1;
    Q_Array<CObjectType> m_ObjectTypes{100, 10};
    Q_List<CMapObject*> m_Objects{100, 10}; // owned
    Q_List<CMapObject*> m_VisibleObjects;
    Q_List<CMapObject*> m_BlendedObjects;
    int32_t m_nActiveObjectId = 0; // the object tool's active object, 0 for none
    Q_Array<CUnitShadow> m_UnitShadows{4, 4};
    Q_Array<CBuildingDecalEntry> m_BuildingDecals{4, 4};
    Q_Array<CForestAlertEntry> m_ForestAlerts{4, 4};
    int32_t m_nSelectedSoundEvent = -1;
    Q_Array<CSoundEventEntry> m_SoundEvents{10, 10};
    Q_List<CMapMarker*> m_Sounds{25, 10}; // owned
    Q_List<CMapMarker*> m_VisibleSounds;
    CMapMarker* m_pSelectedSound = nullptr;
    Q_Array<CForestType> m_ForestTypes{10, 10};
    CObjectType m_RiceType;
    int32_t m_nForestToolWords[3] = {1, 100, 0};
    CLakeList m_Lakes;
    int32_t m_nTagKind = 3;
    Q_List<CMapMarker*> m_Waypoints{10, 10}; // owned, as are the marker lists below
    Q_List<CMapMarker*> m_DefensivePoints{10, 10};
    Q_List<CMapMarker*> m_SpawnPoints{10, 10};
    Q_List<CNamedValue*> m_TagValues{10, 10};
    Q_List<CMapMarker*> m_StartPoints{10, 0};
    Q_List<CMapMarker*> m_WaterGathers{10, 10};
    Q_List<CMapMarker*> m_CameraPoints{10, 10};
    Q_Vec3 m_vWaterCursor;
    Q_Vec3 m_vWaterCursorSnapped;
    int32_t m_nWaterPointDensity = 80;
    Q_List<CMapMarker*> m_TagDrawList;
    CMapMarker* m_pSelectedCameraPoint = nullptr;
    Q_List<CEditorLight*> m_Lights{100, 10}; // owned
    Q_List<CEditorLight*> m_VisibleLights;
    CEditorLight* m_pSelectedLight = nullptr;

  private:
    friend class CWedViewRegistration;
    // WriteLevel once the world packs the vertex block ahead.
    int32_t WriteLevelPackedAhead(const Q_String& path);
    void AddView(IWedView* view);
    void RemoveView(IWedView* view);
    void NotifyHistoryChanged();
    void Construct(const CWedDocSetup& setup);
    void StartupFailed();
    void CopyWorldColorsIn();
    void ClearViewWorkLists();
    void ClearSelectionAndFootprint();
    // An object of the record's type at the position (of the player, for
    // units and buildings), created; null when the name, the type or the
    // creation fails (and why, when asked).
    // Why a stored object could not be made again.
    enum class UnbakeFailure { kNone, kDamaged, kUnknownType, kNoModel, kNoEffect };
    CMapObject* UnbakeObjectRecord(int32_t typeName, const Q_Vec3& position, UnbakeFailure* failure = nullptr,
                                   int32_t player = 0);
    // The type index of the level's name at that index (FindObjectType of
    // the name), each name looked up once per unbake.
    int32_t ObjectTypeOfName(int32_t typeName, const Q_String& name);
    std::vector<int32_t> m_UnbakeTypeOfName; // -2: not looked up yet
    // The ground rule (with the ground height under the object, worked out
    // before), then the object joins the list.
    void KeepUnbakedObject(CMapObject* object, float ground);
    // The ground height under each object record's position, in the order
    // the unbake takes them (0 for one that is not finite, or without a
    // terrain).
    void WorkOutUnbakeGround();
    std::vector<float> m_UnbakeGround;
    std::vector<Q_Vec2> m_UnbakePoints;
    // The placed objects of the world's object records, made in two steps:
    // MakeUnbakedObjects makes each record's object (its type looked up, its
    // model found and posed, its script name registered), which needs
    // nothing of the terrain, and keeps it in the records' order (null for a
    // record dropped, counted by cause); KeepUnbakedObjects stands them on
    // the ground, lists them and tells what was dropped.  An open
    // makes them while its terrain's read waits for the vertices
    // (`holdMessages`: what the making would tell is held until they are
    // kept, so that no message box comes up while the ground is read).
    // DropUnbakedObjects deletes those made and not kept (their names
    // unregistered).
    void MakeUnbakedObjects(bool holdMessages = false);
    void KeepUnbakedObjects();
    void DropUnbakedObjects();
    std::vector<CMapObject*> m_UnbakeMade; // owned; null: the record was dropped
    bool m_bUnbakeMade = false;
    uint32_t m_UnbakeDroppedBy[5] = {};
    std::vector<WedMessage> m_UnbakeMessages;
    // While set, messages are kept here (and answered by default) instead of
    // being shown.
    std::vector<WedMessage>* m_pHeldMessages = nullptr;
    // Runs `work` with the unbake's lookups and type facts in place (those of
    // an unbake under way, or its own).
    void WithUnbakeLookups(const std::function<void()>& work);
    void FreePassabilityDisplay();
    // The parts of emptying the document that New, Open, DeleteContents and
    // close share.
    void ClearWorld(bool terrainGoesWithTheLoad = false);
    void DeletePlacedThings();
    // Open's and close's emptying: the view's lists, trees and rice plants
    // (the fields stay), the world, the tile set, players and placed things.
    void RemoveMapAndPlacedThings();
    // New's work once its values are decided: everything of the old map goes
    // and a map of the size, painted with the tile set's type, takes its
    // place; with `heights` (one a vertex, row by row) the ground takes them.
    int32_t MakeMap(int32_t width, int32_t height, const Q_String& tileSet, uint8_t defaultTileCode,
                    const std::vector<float>* heights);

    // The windows' interfaces and the framework's document state.
    IWedMessageSink* m_pMessageSink = nullptr;
    IWedWaitCursor* m_pWaitCursor = nullptr;
    IWedTitleSink* m_pTitleSink = nullptr;
    std::vector<IWedView*> m_Views;
    IWedHistoryListener* m_pHistoryListener = nullptr;
    // The level's version now, the one last saved and the last one handed out
    // (versions are never handed out twice, so a version of a step that left
    // the history is never reached again).
    uint64_t m_nVersion = 1;
    uint64_t m_nSavedVersion = 1;
    uint64_t m_nLastVersion = 1;
    // The current step (when there is one) takes a new version.
    void NewVersion();
    Q_String m_strPathName;
    std::string m_strTitle;
    std::string m_strBaseTitle;
    // The three archives OpenArchives mounted.
    Q_MountHandle m_hModelsArchive = nullptr;
    Q_MountHandle m_hEffectsArchive = nullptr;
    Q_MountHandle m_hTexturesArchive = nullptr;
};

// AddUnique of the document's record arrays: the index of the record whose
// key (first string) equals the new one's, ignoring case, else the index of an
// appended copy (the array grows by its step when full).
bool Wed_SameKey(const Q_String& a, const Q_String& b);
template <class T> uint32_t Wed_AddUnique(Q_Array<T>& array, const T& record)
{
    for (uint32_t i = 0; i < array.count; ++i)
        if (Wed_SameKey(array.items[i].Key(), record.Key()))
            return i;
    return uint32_t(array.Add(record));
}
