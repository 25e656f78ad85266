/*
 * Builds, empties and tears down the map document, and carries its messages, title and change
 * notices to the windows. Construction fixes the program folder first, because the paths and
 * archives depend on it, then opens the database, registers the types and finally loads the
 * settings over the defaults. A failed opening leaves through StartupFailed, which never returns
 * normally. The clearing methods delete what the owning lists hold and also empty the draw lists
 * and selections that borrow the same pointers. Views are held as raw pointers, kept valid by
 * CWedViewRegistration.
 */
#include "WedDoc.h"

#include "CMapMarker.h"
#include "LakeToolViewsValues.h"
#include "WedFrameTitle.h"
#include "WedStrings.h"

#include "Q_Fatal.h"
#include "Q_LevelVersion.h"
#include "Q_Rasterizer.h"
#include "Q_StartPaths.h"
#include "Q_Terrain.h"
#include "win32/Win32Platform.h"
#include "win32/Win32Time.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void DefaultStartupFailure()
{
    if (Q_IsDebuggerPresent())
        Win32_DebugBreak();
    // Exit does not destroy a document still in its constructor, which is why StartupFailed gives
    // the archives and tables back before it calls the handler.
    std::exit(1);
}

WedStartupFailureHandler g_startupFailure = nullptr;

// The process's working directory in the engine's form, whatever its length.
Q_String CurrentFolder()
{
    std::vector<char16_t> buffer(512);
    // The buffer doubles from 512 up to 1,048,576 characters. A call that fails for a reason other
    // than length fails at each size, so the limit ends the loop with an empty string.
    while (!Q_File::GetWorkingDirectory(buffer.data(), uint32_t(buffer.size()))) {
        if (buffer.size() >= (1u << 20))
            return Q_String();
        buffer.resize(buffer.size() * 2);
    }
    return Q_String(buffer.data());
}

// The list keeps its nodes for the next level's things: an open of 1,600
// objects took 150 node blocks from the heap (the list grows ten at a time)
// and gave them back at the next open.
template <class T> void DeleteAll(Q_List<T*>& list)
{
    // Until RemoveAll runs, the nodes point to deleted items, so an item's destructor must not
    // walk this list.
    for (Q_ListNode<T*>* node = list.head; node; node = node->next)
        delete node->item;
    list.RemoveAll();
}

} // namespace

WedStartupFailureHandler Wed_SetStartupFailureHandler(WedStartupFailureHandler handler)
{
    WedStartupFailureHandler previous = g_startupFailure;
    g_startupFailure = handler;
    return previous;
}

// Also the answer given for a held message, so code that asks a yes/no question while messages are
// held carries on as if the user had agreed.
WedAnswer Wed_DefaultAnswer(WedButtons buttons)
{
    switch (buttons) {
    case WedButtons::kYesNo:
    case WedButtons::kYesNoCancel:
        return WedAnswer::kYes;
    default:
        return WedAnswer::kOK;
    }
}

// --- view registration ---

CWedViewRegistration::CWedViewRegistration(CWedDoc* doc, IWedView* view) : m_pDoc(doc), m_pView(view)
{
    // With either pointer null nothing is registered, and Reset then has nothing to undo. The
    // document is kept as a raw pointer and must outlive the registration.
    if (m_pDoc && m_pView)
        m_pDoc->AddView(m_pView);
}

CWedViewRegistration::~CWedViewRegistration()
{
    Reset();
}

CWedViewRegistration::CWedViewRegistration(CWedViewRegistration&& other) noexcept
    : m_pDoc(other.m_pDoc), m_pView(other.m_pView)
{
    // The source is emptied so that its destructor does not unregister the view that now belongs
    // to this object.
    other.m_pDoc = nullptr;
    other.m_pView = nullptr;
}

CWedViewRegistration& CWedViewRegistration::operator=(CWedViewRegistration&& other) noexcept
{
    // Moving onto itself would otherwise unregister the view and lose it. Reset comes before the
    // copy so that the registration held so far is ended, not forgotten.
    if (this != &other) {
        Reset();
        m_pDoc = other.m_pDoc;
        m_pView = other.m_pView;
        other.m_pDoc = nullptr;
        other.m_pView = nullptr;
    }
    return *this;
}

void CWedViewRegistration::Reset()
{
    if (m_pDoc && m_pView)
        m_pDoc->RemoveView(m_pView);
    m_pDoc = nullptr;
    m_pView = nullptr;
}

void CWedDoc::AddView(IWedView* view)
{
    // Duplicates are not filtered: a view added twice is told twice, and each RemoveView takes out
    // one entry.
    m_Views.push_back(view);
}

void CWedDoc::RemoveView(IWedView* view)
{
    auto it = std::find(m_Views.begin(), m_Views.end(), view);
    if (it != m_Views.end())
        m_Views.erase(it);
}

void CWedDoc::UpdateAllViews(IWedView* sender, WedOrigin origin, WedHint hint)
{
    // A view told may register or unregister views: walk a copy and tell only
    // those still registered.
    std::vector<IWedView*> views = m_Views;
    for (IWedView* view : views) {
        if (view == sender)
            continue;
        // Compares pointers only, so a view that was unregistered and deleted during this walk is
        // never touched. One registered meanwhile is not in the copy and hears from the next
        // update on.
        if (std::find(m_Views.begin(), m_Views.end(), view) == m_Views.end())
            continue;
        view->OnUpdate(sender, origin, hint);
    }
}

// --- messages ---

WedAnswer CWedDoc::ShowMessage(uint32_t stringId, WedButtons buttons, WedIcon icon)
{
    return ShowMessageText(std::string(Wed_GetString(stringId)), buttons, icon, stringId);
}

WedAnswer CWedDoc::ShowMessageText(const std::string& text, WedButtons buttons, WedIcon icon,
                                   uint32_t stringId, const std::string& caption)
{
    // Holding takes precedence over the sink, so nothing can interrupt the work under way; the
    // caller gets the default answer at once.
    if (m_pHeldMessages) {
        m_pHeldMessages->push_back(WedMessage{stringId, text, buttons, icon, caption});
        return Wed_DefaultAnswer(buttons);
    }
    if (m_pMessageSink)
        return m_pMessageSink->ShowMessage(WedMessage{stringId, text, buttons, icon, caption});
    Win32_MessageBox(text.c_str(), caption.empty() ? "Zolmark" : caption.c_str(),
                     uint32_t(buttons) | uint32_t(icon));
    return Wed_DefaultAnswer(buttons);
}

// --- construction and destruction ---

CWedDoc::CWedDoc() : CWedDoc(CWedDocSetup{}) {}

CWedDoc::CWedDoc(const CWedDocSetup& setup)
{
    Construct(setup);
}

void CWedDoc::Construct(const CWedDocSetup& setup)
{
    m_Random.Seed(setup.randomSeed ? setup.randomSeed : Win32_TimeGetTime());

    // The program folder is the data folder the editor runs in; asset paths
    // are built from it, and it is the working directory from now on.
    m_strProgramFolder = setup.programFolder.IsEmpty() ? CurrentFolder() : setup.programFolder;
    // ProgramPath puts its own backslash after the folder, so one left here would be doubled.
    m_strProgramFolder.StripTrailingBackslash();
    Q_File::SetWorkingDirectory(m_strProgramFolder);
    Q_RefreshStartDir();

    ClearSelectionAndFootprint();
    m_pVertexValues = nullptr;

    ListTileSets();

    if (!OpenArchives())
        StartupFailed();
    // Every category's types, whatever the Objects view shows, so that every
    // placed record of a level finds its type.
    RegisterObjectTypes();

    m_Lakes.Allocate();
    // The database must be set before Load, which has no other source passed to it.
    m_TeamColors.SetDatabase(&m_DataTables);
    m_TeamColors.Load();

    m_CurrentBrush.m_nId = 1;
    CopyWorldColorsIn();
    m_fRoughenRange = 0.5f;
    m_nWaterPointDensity = 80;

    // Runs after the defaults above, so that they cannot overwrite a value taken from the
    // settings.
    LoadSettings();
    ResetHistory();
}

// Never returns to Construct: the handler ends the process or the throw leaves the constructor.
// Since ~CWedDoc does not run for an unfinished object, the archives and tables are released here
// by hand.
void CWedDoc::StartupFailed()
{
    Q_RunFatalCleanups();
    Q_FatalMessage(u"OpenArchives() failed.\n", "WedDoc", 189);
    // Nothing of the document may be used: give back what was opened before
    // the process ends (or the caller's handler decides).
    for (Q_MountHandle* mount : {&m_hModelsArchive, &m_hEffectsArchive, &m_hTexturesArchive}) {
        if (*mount)
            Q_File::UnmountArchive(*mount);
        *mount = nullptr;
    }
    m_DataTables.Free();
    m_EnumTables.Free();
    (g_startupFailure ? g_startupFailure : DefaultStartupFailure)();
    throw CWedStartupError("OpenArchives() failed.");
}

// Members are destroyed after this body, when the archives are already unmounted, so their
// destructors must not need them.
CWedDoc::~CWedDoc()
{
    DeleteHistory();
    ResetObjectTypes();
    // Objects made from records but not yet listed are unknown to DeleteObjects, which sees only
    // m_Objects.
    DropUnbakedObjects();
    DeleteObjects();
    DeleteTagPoints();
    DeleteSounds();
    DeleteLights();
    m_nSelectedObjectType = -1;
    ReleaseTileSet();
    m_Lakes.Release();
    m_ForestTypes.Reset();
    FreePassabilityDisplay();
    delete[] m_pVertexValues;
    m_pVertexValues = nullptr;
    for (Q_MountHandle* mount : {&m_hModelsArchive, &m_hEffectsArchive, &m_hTexturesArchive}) {
        if (*mount)
            Q_File::UnmountArchive(*mount);
        *mount = nullptr;
    }
}

void CWedDoc::CopyWorldColorsIn()
{
    m_LakeColorStart = m_World.m_lakeColorStart;
    m_LakeColorEnd = m_World.m_lakeColorEnd;
    m_FogOfWarColor = m_World.m_fogOfWarColor;
    // The lake tool takes depths of 1 to 32 with the colour range inside the
    // depth; a file's words are brought into those ranges as its form would.
    const uint32_t depth = std::clamp(m_World.m_nMaxLakeDepth, 1u, CEditLakeViewValues::kMaxDepthLimit);
    // The lower limit of 1 on the depth keeps the unsigned depth - 1 from wrapping. A stored depth
    // of 10 with a range of 15 to 40 becomes 10 with 9 to 10; a depth of 0 becomes 1, and the
    // range start 0.
    m_fMaxLakeDepth = float(depth);
    m_fColorRangeStart = float(std::min(m_World.m_nColorRangeStart, depth - 1));
    m_fColorRangeEnd = float(std::clamp(m_World.m_nColorRangeEnd, 1u, depth));
}

Q_String CWedDoc::ProgramPath(const char* relative) const
{
    Q_String path = m_strProgramFolder;
    path += "\\";
    path += relative;
    return path;
}

// --- clearing operations ---

void CWedDoc::DeleteObjects()
{
    m_nActiveObjectId = 0;
    // The visible and blended lists borrow these same pointers and must be emptied too, or the
    // next draw would reach deleted objects. DeleteLights and DeleteSounds follow the same rule
    // and also drop their selected item.
    DeleteAll(m_Objects);
    m_VisibleObjects.Clear();
    m_BlendedObjects.Clear();
}

void CWedDoc::DeleteLights()
{
    m_pSelectedLight = nullptr;
    DeleteAll(m_Lights);
    m_VisibleLights.Clear();
}

void CWedDoc::DeleteSounds()
{
    m_pSelectedSound = nullptr;
    DeleteAll(m_Sounds);
    m_VisibleSounds.Clear();
}

void CWedDoc::StartSoundPoints()
{
    // The list holds base markers, so the cast picks out the sounds. One already playing is left
    // alone rather than started again.
    for (Q_ListNode<CMapMarker*>* node = m_Sounds.head; node; node = node->next)
        if (auto* sound = dynamic_cast<CSoundMarker*>(node->item); sound && !sound->IsPlaying())
            sound->StartSound();
}

void CWedDoc::DeleteTagPoints()
{
    m_pSelectedCameraPoint = nullptr;
    DeleteAll(m_Waypoints);
    DeleteAll(m_DefensivePoints);
    DeleteAll(m_SpawnPoints);
    DeleteAll(m_TagValues);
    DeleteAll(m_StartPoints);
    // Repeats the sizes of the member's declaration. It has to follow DeleteAll, which needs the
    // nodes to reach the markers.
    m_StartPoints.Init(10, 0);
    DeleteAll(m_WaterGathers);
    DeleteAll(m_CameraPoints);
    m_TagDrawList.Clear();
}

void CWedDoc::ResetPlayers()
{
    // Resetting all ten first leaves slots 1 to 8 disabled, with player number and clan -1; only
    // the first and the last are then enabled.
    for (CPlayerSlot& slot : m_Players)
        slot.Reset();
    CPlayerSlot& first = m_Players[0];
    first.m_nPlayerNumber = 0;
    first.m_nClan = 0;
    first.m_nControl = CPlayerSlot::kHuman;
    first.m_bEnabled = 1;
    CPlayerSlot& last = m_Players[9];
    last.m_nPlayerNumber = 9;
    last.m_nClan = 4;
    last.m_nControl = CPlayerSlot::kAI;
    last.m_bEnabled = 1;
}

void CWedDoc::ResetObjectTypes()
{
    m_ObjectTypes.Reset();
}

void CWedDoc::FreePassabilityDisplay()
{
    m_PassableBits.Free();
    m_MaskBits.Free();
}

// --- the view's share ---

void CWedDoc::ClearViewWorkLists()
{
    // Before the 3D view attaches there are no work lists to clear, but the document's own
    // selection still has to go.
    if (m_pView)
        m_pView->ClearWorkLists();
    ClearSelectionAndFootprint();
}

void CWedDoc::ClearSelectionAndFootprint()
{
    m_Selection.Clear();
    // Clears the whole array, not just the first m_nFootprintCount entries, so no old vertex
    // remains beyond the count.
    for (CBrushVertex& entry : m_Footprint)
        entry = CBrushVertex{};
    m_nFootprintCount = 0;
}

// --- title ---

void CWedDoc::SetTitle(const std::string& title)
{
    // The bare title is kept apart from the shown one. Callers must pass a title without the
    // version, since a text from GetTitle would get the suffix a second time.
    m_strBaseTitle = title;
    m_strTitle = title;
    if (HasMap()) {
        Q_String version(Q_GetLevelVersion());
        m_strTitle += kWedVersionSuffixStart;
        m_strTitle += version.GetAnsi();
        m_strTitle += ")";
    }
    if (m_pTitleSink)
        m_pTitleSink->OnTitleChanged(m_strTitle);
}
