// New, open, save and close: the document's part of the file commands.  The
// application's framework glue asks the user (New Level dialog, file dialogs,
// the unsaved-changes question) and then calls these.
#include "WedDoc.h"

#include <cstdlib>

#include "CTileSet.h"
#include "LakeToolViewsValues.h"
#include "WedPathingState.h"
#include "WedStrings.h"
#include "WedTerrainOps.h"

#include "Q_LevelVersion.h"
#include "Q_Rasterizer.h"
#include "Q_Terrain.h"
#include "Q_TerrainVertex.h"
#include "Q_TextureMgr.h"

#include "win32/Win32File.h"
#include "win32/Win32Text.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Wind speed (0..1) of the clouds from the terrain's humidity settings; 0 when
// the humidity range is empty.
float WindSpeedOf(const Q_Terrain& terrain)
{
    float range = terrain.m_fMaxHumidity - terrain.m_fMinHumidity;
    if (!(range != 0.0f))
        return 0.0f;
    float speed =
        (terrain.m_fInitialHumidity - terrain.m_fMinHumidity) * (terrain.m_fMaxWindSpeed / 100.0f) / range;
    return speed == speed ? speed : 0.0f;
}

// A lake setting as the file keeps it: truncated, within the lake tool's
// range (NaN takes the lowest).
uint32_t LakeWord(float value, uint32_t low, uint32_t high)
{
    if (!(value >= float(low)))
        return low;
    if (!(value <= float(high)))
        return high;
    return uint32_t(value);
}

// Why a write failed, in words for the save box.
std::string Wed_WriteFailureCause(int error)
{
    switch (error) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return Wed_FormatStringId(IDS_CAUSE_NO_SPACE, {});
    case EACCES:
    case EPERM:
    case EROFS:
        return Wed_FormatStringId(IDS_CAUSE_NO_PERMISSION, {});
    default:
        return Wed_FormatStringId(IDS_CAUSE_OTHER,
                                  {error ? std::strerror(error) : "the file could not be written"});
    }
}

// Clearing the map gives up the tile set's textures and its archive.  Held
// until the next level is open, a level of the same tile set shares them
// instead of reading every tile and the archive's tables again; the terrain
// drops them as soon as it meets another set.
class HeldTileSet {
  public:
    HeldTileSet(const CTileSet* set, const Q_Terrain* terrain)
    {
        if (!set || !terrain)
            return;
        set->HoldTextures(m_textures);
        Q_Terrain::SetHeldTileSetTextures(&m_textures, terrain->GetTileSetArchivePath(),
                                          terrain->m_hTileSetArchive);
    }
    ~HeldTileSet() { Q_Terrain::SetHeldTileSetTextures(nullptr, Q_String()); }
    HeldTileSet(const HeldTileSet&) = delete;
    HeldTileSet& operator=(const HeldTileSet&) = delete;

  private:
    Q_HeldTextures m_textures;
};

} // namespace

bool CWedDoc::IsEngineStarted() const
{
    return m_pView ? m_pView->IsEngineStarted() : Rasterizer_IsInstalled() != 0;
}

bool CWedDoc::NeedsSaveQuestion()
{
    if (!m_bMapLoaded)
        SetModifiedFlag(false);
    return IsModified();
}

bool CWedDoc::RebuildLakes(const std::vector<uint32_t>* waterVertices)
{
    Q_Terrain* terrain = GetTerrain();
    return terrain && m_Lakes.RebuildFromTerrain(*this, *terrain, waterVertices);
}

void CWedDoc::ReportDriedLakeVertices()
{
    // Water whose lake id names no lake of the level (or an id without water)
    // cannot be kept as it is: those vertices are dry ground now, and the
    // designer learns how many before a save makes it final.
    const uint32_t dried = m_Lakes.GetRepairedCount();
    if (!dried)
        return;
    ShowMessageText("This level holds " + std::to_string(dried) + (dried == 1 ? " vertex" : " vertices") +
                        " whose water belongs to no lake. The editor dried them; saving the level "
                        "writes them as dry ground.",
                    WedButtons::kOK, WedIcon::kWarning);
}

void CWedDoc::FillTerrainType(uint8_t code)
{
    Q_Terrain* terrain = GetTerrain();
    if (!terrain || !terrain->m_pTileCodes || !m_pTileSet)
        return;
    // The tile of one terrain type on all four corners, with its variants.
    const uint32_t key = uint32_t(code) * 0x01010101u;
    const CTerrainTile* tile = m_pTileSet->FindTile(key);
    if (!tile)
        return;
    for (uint32_t row = 0; row < terrain->m_nVertexRows; ++row)
        for (uint32_t column = 0; column < terrain->m_nVertexColumns; ++column) {
            terrain->m_pTileCodes[column + row * terrain->m_nVertexColumns] = code;
            const Q_TextureHandle texture =
                tile->m_Variants.empty() ? tile->m_hTexture : tile->PickTexture(std::rand() % 100);
            terrain->SetVertexTexture(int32_t(column), int32_t(row), texture);
        }
}

void CWedDoc::ReleaseTileSet()
{
    m_pSelectedTile = nullptr;
    if (m_pTileSet) {
        m_pTileSet->ReleaseTextures();
        delete m_pTileSet;
        m_pTileSet = nullptr;
    }
}

void CWedDoc::ClearWorld(bool terrainGoesWithTheLoad)
{
    if (terrainGoesWithTheLoad)
        m_World.ClearForLoad();
    else if (m_bMapLoaded || m_World.m_pTerrain)
        m_World.Clear();
    m_bMapLoaded = 0;
}

void CWedDoc::DeletePlacedThings()
{
    m_UniqueNames.Reset();
    DeleteTagPoints();
    DeleteSounds();
    DeleteObjects();
    DeleteLights();
    m_Lakes.RemoveAll();
}

void CWedDoc::RemoveMapAndPlacedThings()
{
    ClearViewWorkLists();
    m_Forest.ClearTrees(GetTerrain());
    m_Rice.RemoveAll();
    ClearWorld();
    ReleaseTileSet();
    ResetPlayers();
    DeletePlacedThings();
}

int32_t CWedDoc::OnNewDocument()
{
    if (m_bFirstNew) {
        // The framework's New at start-up (or the recovery after a failed
        // open): an empty document, no map.
        DeleteContents();
        m_strPathName.Clear();
        m_bFirstNew = 0;
        SetModifiedFlag(false);
        return 1;
    }

    // Everything that can refuse the new map is decided before anything is
    // touched, so a refused New leaves the map as it was.
    int32_t width = m_nMapWidth, height = m_nMapHeight;
    if (std::optional<std::pair<int32_t, int32_t>> size = m_NewLevelDlg.GetTileSize()) {
        width = size->first;
        height = size->second;
    }
    if (width < int32_t(Q_Terrain::kMinSize) || width > int32_t(Q_Terrain::kMaxSize) ||
        height < int32_t(Q_Terrain::kMinSize) || height > int32_t(Q_Terrain::kMaxSize)) {
        ShowMessageText(
            Wed_FormatStringId(IDS_MAP_SIZE_REFUSED,
                               {std::to_string(Q_Terrain::kMinSize), std::to_string(Q_Terrain::kMaxSize),
                                std::to_string(width), std::to_string(height)}),
            WedButtons::kOK, WedIcon::kWarning, IDS_MAP_SIZE_REFUSED);
        return 0;
    }
    if (!IsEngineStarted())
        return 0;
    m_nSizeChoice = m_NewLevelDlg.m_nSizeChoice;
    return MakeMap(width, height, m_NewLevelDlg.m_strTileSet, m_NewLevelDlg.m_nDefaultTileCode, nullptr);
}

int32_t CWedDoc::MakeMap(int32_t width, int32_t height, const Q_String& tileSet, uint8_t defaultTileCode,
                         const std::vector<float>* heights)
{
    CWedWaitScope wait(m_pWaitCursor);
    // A new map of the tile set the old one had shares its textures, and the
    // folders the tile set is looked up in are listed once.
    Q_FolderListingScope listings;
    HeldTileSet heldTiles(m_pTileSet, GetTerrain());
    DeleteContents();
    m_strPathName.Clear();
    ClearViewWorkLists();
    ClearWorld();
    ReleaseTileSet();
    m_Forest.Clear();
    m_Rice.Clear();

    m_nMapWidth = width;
    m_nMapHeight = height;

    Q_Terrain* terrain = new Q_Terrain;
    m_World.m_pTerrain = terrain;
    if (!terrain->Create(uint32_t(width), uint32_t(height), nullptr)) {
        m_World.m_pTerrain = nullptr;
        delete terrain;
        UpdateAllViews(nullptr, WedOrigin::kDocument, WedHint::kRedraw);
        return 0;
    }

    if (m_pView)
        m_pView->SetCloudHumidity(terrain->m_fInitialHumidity / 100.0f);
    terrain->SetWindSpeed(WindSpeedOf(*terrain));

    m_FogOfWarColor = Q_Color(0.25f, 0.5f, 0.5f, 0.3f);
    m_World.m_fogOfWarColor = m_FogOfWarColor;
    if (m_pView)
        m_pView->ResizeDevice();
    terrain->m_bBusy = 1;

    delete[] m_pVertexValues;
    m_pVertexValues = new int32_t[size_t(width + 1) * size_t(height + 1)]();
    m_DirtyPatchBits.Init(terrain->m_nPatchColumns * terrain->m_nPatchRows);
    m_DirtyPatches.Clear();
    m_bMapLoaded = 1;

    ResetPlayers();
    m_Forest.Init(this, &m_ModelCatalog, CForest::CellCountOf(uint32_t(width), uint32_t(height)));
    m_Rice.Init(this, &m_ModelCatalog, uint32_t(width) * uint32_t(height), &m_RiceType);
    m_RingOffsets.Release();

    DeletePlacedThings();
    ResetHistory();

    uint32_t cells = uint32_t(2 * width) * uint32_t(2 * height);
    m_bPassabilityPending = 0;
    m_PassableBits.Init(cells);
    m_PassableBits.SetAll();
    m_MaskBits.Init(cells);
    m_MaskBits.SetAll();
    m_World.SetPathingCategories(&m_PathingCategories[0].desc, kPathingCategoryCount,
                                 sizeof(CPathingCategoryRecord));
    m_World.RebuildPathGrids(0);
    m_bPassabilityBuilt = 1;

    terrain->m_tileSetName = tileSet;
    terrain->m_tileSetName.StripExtension();
    terrain->m_nDetailLevel = 2;
    terrain->m_nTerrainClass = -1;
    terrain->MountTileSetArchive();
    m_pTileSet = new CTileSet(terrain);
    m_pTileSet->Open(tileSet);
    FillTerrainType(defaultTileCode);
    if (heights && heights->size() == size_t(terrain->m_nVertexColumns) * terrain->m_nVertexRows) {
        for (size_t i = 0; i < heights->size(); ++i)
            terrain->m_pVertices[i].height = (*heights)[i];
        terrain->RefreshAllPatches(1, 1);
    }

    m_World.ResetLights(Q_Color(1.0f, 1.0f, 1.0f), 0.25f);
    Unbake();

    terrain->m_bBusy = 0;
    terrain->LoadTileSet();
    if (m_pView)
        m_pView->ResetTiming();

    SetModifiedFlag(true);
    SetTitle(m_strBaseTitle);
    PrepareGroundLight();
    UpdateAllViews(nullptr, WedOrigin::kDocument, WedHint::kMapCreatedOrOpened);
    return 1;
}

int32_t CWedDoc::ConfirmRandomTerrain(const CRandomTerrainValues& values)
{
    if (HasMap() &&
        ShowMessage(IDS_WARN_DELETE_TERRAIN, WedButtons::kOKCancel, WedIcon::kWarning) != WedAnswer::kOK)
        return 0;
    return CreateRandomTerrain(values);
}

int32_t CWedDoc::CreateRandomTerrain(const CRandomTerrainValues& values)
{
    if (std::optional<WedFieldError> error = values.Validate()) {
        ShowMessageText(error->text, WedButtons::kOK, WedIcon::kWarning, error->stringId);
        return 0;
    }
    if (!IsEngineStarted())
        return 0;
    values.StoreInto(m_nRandomTerrain);
    const int32_t side = *values.GetTileSize();

    // The new ground keeps the tile set and the ground type of the map it
    // replaces; without one, those the New Level dialog offers first.
    Q_String tileSet;
    uint8_t code = m_NewLevelDlg.m_nDefaultTileCode;
    if (const Q_Terrain* old = GetTerrain(); old && !old->m_tileSetName.IsEmpty()) {
        tileSet = old->m_tileSetName;
        tileSet += ".tts";
        if (old->m_pTileCodes)
            code = old->m_pTileCodes[0];
    } else {
        if (m_NewLevelDlg.m_strTileSet.IsEmpty()) {
            m_NewLevelDlg.m_pDoc = this;
            m_NewLevelDlg.OnInitDialog();
            code = m_NewLevelDlg.m_nDefaultTileCode;
        }
        tileSet = m_NewLevelDlg.m_strTileSet;
    }
    const std::vector<float> heights =
        Wed_RandomHeights(uint32_t(side), values.m_nDetail, float(values.m_nHeightRange), values.m_nSeed);
    // A new map in place of the old one: nothing of the old one stays, its
    // history included.
    return MakeMap(side, side, tileSet, code, &heights);
}

std::string CWedDoc::OpenFailureMessage(const std::string& path, OpenFailure failure)
{
    uint32_t reason = IDS_OPEN_DAMAGED;
    switch (failure) {
    case OpenFailure::kMissing:
        reason = IDS_OPEN_MISSING;
        break;
    case OpenFailure::kUnreadable:
        reason = IDS_OPEN_UNREADABLE;
        break;
    case OpenFailure::kNotALevel:
        reason = IDS_OPEN_NOT_A_LEVEL;
        break;
    case OpenFailure::kLakes:
        reason = IDS_OPEN_LAKES;
        break;
    case OpenFailure::kNone:
    case OpenFailure::kDamaged:
        break;
    }
    return Wed_FormatStringId(IDS_OPEN_FAILED, {path, Wed_GetString(reason)});
}

Q_RingOffsetTable& CWedDoc::RingOffsets()
{
    if (!m_RingOffsets.IsBuilt() && GetTerrain())
        m_RingOffsets.Build(int32_t(GetTerrain()->m_nWidth) + 1, int32_t(GetTerrain()->m_nHeight) + 1);
    return m_RingOffsets;
}

int32_t CWedDoc::OnOpenDocument(const Q_String& path)
{
    m_nOpenFailure = OpenFailure::kNone;
    // The framework's part: the file must exist; then the old contents go.
    if (!Q_File::Exists(path)) {
        m_nOpenFailure = OpenFailure::kMissing;
        return 0;
    }
    // The level, its objects and its tile set are looked up in folders that
    // the open lists once.
    Q_FolderListingScope listings;
    HeldTileSet heldTiles(m_pTileSet, GetTerrain());
    // The old map's tile set, its textures given back (the hold keeps them
    // for a level of the same set): the tiles it built are taken again when
    // the level has the same set.
    std::unique_ptr<CTileSet> previousTileSet(std::exchange(m_pTileSet, nullptr));
    if (previousTileSet)
        previousTileSet->ReleaseTextures();
    // The old terrain goes as the level's own is read, in the time the read
    // waits for its vertex block to be unpacked.
    DeleteContents(true);
    SetModifiedFlag(false);

    if (!IsEngineStarted()) {
        m_strPendingPath = path;
        return 1;
    }
    LoadOwedCatalogues();

    CWedWaitScope wait(m_pWaitCursor);
    SetModifiedFlag(true);
    RemoveMapAndPlacedThings();
    ResetHistory();
    m_bPassabilityPending = 0;

    m_World.SetPathingCategories(&m_PathingCategories[0].desc, kPathingCategoryCount,
                                 sizeof(CPathingCategoryRecord));
    // Beside the terrain's read, in the time it waits for its vertices:
    // - the old set's file is read, and the part of the reopen below that
    //   needs none of the vertices is done for a level of the same set;
    // - the placed objects, which need nothing of the terrain until they
    //   stand on its ground, are made from their records when the read has
    //   them by then (with the players, whose colours they wear; what their
    //   making tells waits for the ground's read).  They are kept in the
    //   unbake below, and go if the read fails.
    struct MadeScope {
        CWedDoc& doc;
        ~MadeScope() { doc.DropUnbakedObjects(); }
    } madeScope{*this};
    const auto besideTheTerrain = [&](bool recordsRead) {
        if (previousTileSet && !m_bBatchMode) {
            previousTileSet->ReadFileAhead();
            if (Q_Terrain* read = GetTerrain(); read && !read->m_tileSetName.IsEmpty()) {
                Q_String name = read->m_tileSetName;
                name += ".tts";
                previousTileSet->ReopenAhead(read, name);
            }
        }
        if (recordsRead) {
            UnbakePlayers();
            MakeUnbakedObjects(true);
        }
    };
    if (!m_World.Load(path, besideTheTerrain)) {
        // Why: a file that does not open, one whose version no reader takes,
        // or one whose contents broke off or did not hold together.
        Q_File probe;
        if (!probe.OpenRead(path))
            m_nOpenFailure = OpenFailure::kUnreadable;
        else if (Q_SelectLevelReader(Q_GetLevelVersion()) == Q_LevelReader::kNone)
            m_nOpenFailure = OpenFailure::kNotALevel;
        else
            m_nOpenFailure = OpenFailure::kDamaged;
        probe.Close();
        m_World.Clear();
        DropUnbakedObjects();
        ResetPlayers();
        m_bMapLoaded = 0;
        m_bFirstNew = 1;
        UpdateAllViews(nullptr, WedOrigin::kDocument, WedHint::kRedraw);
        return 0;
    }

    int32_t result = 1;
    Q_Terrain* terrain = GetTerrain();
    // The water vertices the read found, taken while the ground is as read
    // (nothing below changes a vertex's water before the lakes take them).
    std::vector<uint32_t> waterVertices;
    const bool waterRead = terrain && terrain->TakeWaterVerticesOfRead(waterVertices);
    m_RingOffsets.Release();
    Unbake();
    CopyWorldColorsIn();

    if (terrain) {
        m_bMapLoaded = 1;
        uint32_t w = terrain->m_nWidth, h = terrain->m_nHeight;
        m_nMapWidth = int32_t(w);
        m_nMapHeight = int32_t(h);
        if (!terrain->m_tileSetName.IsEmpty()) {
            if (!m_bBatchMode) {
                Q_String name = terrain->m_tileSetName;
                name += ".tts";
                if (previousTileSet) {
                    m_pTileSet = previousTileSet.release();
                    m_pTileSet->Reopen(terrain, name);
                } else {
                    m_pTileSet = new CTileSet(terrain);
                    m_pTileSet->Open(name);
                }
            } else {
                m_pTileSet = new CTileSet(terrain);
            }
        }
        delete[] m_pVertexValues;
        m_pVertexValues = new int32_t[size_t(w + 1) * size_t(h + 1)]();
        m_DirtyPatchBits.Init(terrain->m_nPatchColumns * terrain->m_nPatchRows);
        m_DirtyPatches.Clear();
        if (!RebuildLakes(waterRead ? &waterVertices : nullptr)) {
            result = 0;
            m_nOpenFailure = OpenFailure::kLakes;
        }
        ReportDriedLakeVertices();
        uint32_t cells = (2 * w) * (2 * h);
        m_PassableBits.Init(cells);
        m_PassableBits.SetAll();
        m_MaskBits.Init(cells);
        m_MaskBits.SetAll();
        // The grids and the display's bits are built as the pathing data
        // is first used (the display shows the level's own passability from
        // the start): a first frame that shows the display makes them now.
        m_World.LeavePathGridsForFirstUse();
        if (m_bShowPassability)
            RecomputePassability();
        else
            m_bPassabilityPending = 1;
        if (m_pView)
            m_pView->SetCloudHumidity(terrain->m_fInitialHumidity / 100.0f);
        terrain->SetWindSpeed(WindSpeedOf(*terrain));
        if (!m_bBatchMode && m_pView)
            m_pView->ResizeDevice();
        m_bPassabilityBuilt = 0;
        // The lighting the first Undo relights from is worked out after the
        // open: in the editor's idle time, or by the first stroke.
    } else {
        m_bMapLoaded = 0;
    }
    if (m_pView)
        m_pView->ResetTiming();
    m_strPathName = path;
    m_strPendingPath.Clear();
    SetTitle(m_strBaseTitle);
    // The next File New asks for a new level's size.
    if (result)
        m_bFirstNew = 0;
    UpdateAllViews(nullptr, WedOrigin::kDocument, WedHint::kMapCreatedOrOpened);
    // The level is as its file has it (whatever the views did on hearing of it).
    if (result)
        MarkSaved();
    return result;
}

int32_t CWedDoc::OpenPendingDocument()
{
    if (m_strPendingPath.IsEmpty() || !IsEngineStarted())
        return 0;
    Q_String path = m_strPendingPath;
    m_strPendingPath.Clear();
    const int32_t opened = OnOpenDocument(path);
    // Whoever shows the file's name learns whether it opened.
    if (m_pTitleSink)
        m_pTitleSink->OnPendingOpenFinished(path.GetAnsi(), opened != 0);
    return opened;
}

int32_t CWedDoc::OnSaveDocument(const Q_String& path)
{
    if (!GetTerrain())
        return 0;
    // Only a playable map is written: a failed check has shown its warning,
    // and the level stays unsaved (and modified) until it passes.
    CWedWaitScope wait(m_pWaitCursor);
    // The terrain's vertex block is packed meanwhile (the checks and the
    // bake leave it as it is, or the write packs it again).
    m_World.PackVertexBlockAhead();
    const CWedPathingState before(*this);
    if (!RunMapChecks())
        return 0;
    if (WriteLevelPackedAhead(path))
        return 1;
    // Nothing was written: the sealing of the checks goes again too.
    before.Restore();
    return 0;
}

int32_t CWedDoc::WriteLevel(const Q_String& path)
{
    if (!GetTerrain())
        return 0;
    m_World.PackVertexBlockAhead();
    return WriteLevelPackedAhead(path);
}

int32_t CWedDoc::WriteLevelPackedAhead(const Q_String& path)
{
    Q_Terrain* terrain = GetTerrain();
    if (!terrain)
        return 0;
    CWedWaitScope wait(m_pWaitCursor);
    Bake();

    // Water that touches the map's border is drawn fully clear there.
    for (uint32_t row = 0; row < terrain->m_nVertexRows; ++row) {
        for (uint32_t column = 0; column < terrain->m_nVertexColumns; ++column) {
            if (row != 0 && row + 1 != terrain->m_nVertexRows && column != 0 &&
                column + 1 != terrain->m_nVertexColumns)
                continue;
            Q_TerrainVertex& vertex = terrain->m_pVertices[column + row * terrain->m_nVertexColumns];
            if (vertex.flags & Q_TerrainVertexFlags::kLake)
                vertex.SetTranslucency(1);
        }
    }

    m_World.m_lakeColorStart = m_LakeColorStart;
    m_World.m_lakeColorEnd = m_LakeColorEnd;
    const uint32_t depth = LakeWord(m_fMaxLakeDepth, 1, CEditLakeViewValues::kMaxDepthLimit);
    m_World.m_nMaxLakeDepth = depth;
    m_World.m_nColorRangeStart = LakeWord(m_fColorRangeStart, 0, depth - 1);
    m_World.m_nColorRangeEnd = LakeWord(m_fColorRangeEnd, 1, depth);
    m_World.m_fogOfWarColor = m_FogOfWarColor;
    m_World.m_fogOfWarColor.a = 0.3f;

    int32_t result = m_World.Save(path);
    m_World.ReleaseRecords();
    if (!result) {
        // The file layer leaves the old file as it was; the work is still
        // unsaved.
        const std::string shown = Win32_EngineToPosixPath(Win32_WideToUtf8String(path.GetWide()).c_str());
        ShowMessageText(
            Wed_FormatStringId(IDS_SAVE_FAILED, {shown, Wed_WriteFailureCause(Win32_GetLastFileError())}),
            WedButtons::kOK, WedIcon::kError, IDS_SAVE_FAILED);
        return 0;
    }
    SetModifiedFlag(false);
    m_strPathName = path;
    return result;
}

void CWedDoc::DeleteContents(bool terrainGoesWithTheLoad)
{
    // What the old map's lighting left is no use to the next one.
    m_GroundLight.Forget();
    delete[] m_pVertexValues;
    m_pVertexValues = nullptr;
    ClearSelectionAndFootprint();
    m_Forest.Clear();
    m_Rice.Clear();
    ClearWorld(terrainGoesWithTheLoad);
    ReleaseTileSet();
    ResetPlayers();
    DeletePlacedThings();
    FreePassabilityDisplay();
}

void CWedDoc::OnCloseDocument()
{
    RemoveMapAndPlacedThings();
    delete[] m_pVertexValues;
    m_pVertexValues = nullptr;
    FreePassabilityDisplay();
    SetModifiedFlag(false);
    m_strPathName.Clear();
    SetTitle(m_strBaseTitle);
}
