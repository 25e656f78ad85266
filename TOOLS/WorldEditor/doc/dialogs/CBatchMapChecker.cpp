/*
 * Finds level files under a path, then opens and saves each one through the document. Scan fills
 * m_Files and notes the path and recursion setting it used; Update scans again if either differs,
 * then works through the list, logging and skipping files that fail. Log and progress output is
 * dropped when m_pOutput is null, but Update does need a document.
 */
#include "CBatchMapChecker.h"

#include "WedDoc.h"
#include "WedStrings.h"
#include "WedWaitCursor.h"

#include "Q_File.h"
#include "win32/Win32Directory.h"
#include "win32/Win32Platform.h"
#include "win32/Win32Text.h"

#include <filesystem>

namespace {

// The source path in the engine's form, absolute; empty when it has none.
Q_String ToEngine(const std::string& path)
{
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(path, error);
    if (error)
        return Q_String();
    // The path is made absolute and its "." and ".." parts are folded before conversion; a result
    // of 0 is taken as failure and returned as an empty string.
    char16_t buffer[WIN32_MAX_PATH];
    if (Win32_PosixToEnginePath(full.lexically_normal().string().c_str(), buffer, WIN32_MAX_PATH) == 0)
        return Q_String();
    return Q_String(buffer);
}

// Carried through the enumeration's untyped user pointer. The list is borrowed and must outlive
// the enumeration.
struct ScanState {
    std::u16string prefix; // the folder in the engine's form with its backslash
    std::vector<std::string>* files;
};

void CollectLevel(const char16_t* path, void* user, int isFolder)
{
    if (isFolder)
        return;
    auto* state = static_cast<ScanState*>(user);
    std::u16string full(path);
    // Skips anything not under the prefix, compared exactly by case, and a path equal to the
    // prefix, which would leave an empty entry.
    if (full.size() <= state->prefix.size() || full.compare(0, state->prefix.size(), state->prefix) != 0)
        return;
    // Entries are kept relative with forward slashes, so that GetFullName can append them to the
    // source path: under the folder "maps", "maps\a\b.vmp" is stored as "a/b.vmp".
    std::string entry = Win32_WideToUtf8String(full.c_str() + state->prefix.size());
    for (char& c : entry)
        if (c == '\\')
            c = '/';
    state->files->push_back(std::move(entry));
}


} // namespace

void CBatchMapChecker::Init(const std::string& currentDirectory)
{
    m_strSourcePath = currentDirectory;
    // The size test keeps a lone "/" from being stripped to an empty path.
    while (m_strSourcePath.size() > 1 && m_strSourcePath.back() == '/')
        m_strSourcePath.pop_back();
    Scan();
    if (m_pDoc) {
        m_bGenerateRegions = m_pDoc->m_bGenerateRegions;
        m_bCheckHorses = m_pDoc->m_bCheckHorses;
    }
}

bool CBatchMapChecker::IsSingleFile() const
{
    // What is there decides: a folder named "Levels.v2" is a folder and a
    // level without an extension a file.  Only a path that does not exist is
    // judged by its name.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(m_strSourcePath, error);
    if (std::filesystem::is_directory(status))
        return false;
    if (std::filesystem::exists(status))
        return true;
    const size_t slash = m_strSourcePath.find_last_of("/\\");
    const size_t dot = m_strSourcePath.rfind('.');
    // The dot must come after the last slash: "maps/v1.2/levels" counts as a folder,
    // "maps/level.vmp" as a file.
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

std::string CBatchMapChecker::GetFullName(const std::string& entry) const
{
    // Scan stores the whole source path as the only entry of a single file, so appending the entry
    // here would double it.
    if (IsSingleFile())
        return m_strSourcePath;
    return m_strSourcePath + "/" + entry;
}

int32_t CBatchMapChecker::Scan()
{
    CWedWaitScope wait(m_pDoc ? m_pDoc->GetWaitCursor() : nullptr);
    m_Files.clear();
    // Noted before the search, so a scan that finds nothing still counts as done, and Update
    // reports the empty list without searching again.
    m_strScannedPath = m_strSourcePath;
    m_bScannedRecurse = m_bRecurse;
    if (m_strSourcePath.empty()) {
    } else if (IsSingleFile()) {
        m_Files.push_back(m_strSourcePath);
    } else {
        const Q_String folder = ToEngine(m_strSourcePath);
        if (!folder.IsEmpty() && Q_File::IsDirectory(folder)) {
            ScanState state{std::u16string(folder.GetWide()) + u"\\", &m_Files};
            uint32_t flags = Q_ENUM_FILES | (m_bRecurse ? Q_ENUM_RECURSE : 0);
            Q_File::EnumerateFiles(Q_String(folder.GetWide()) + Q_String(u"\\*.vmp"), CollectLevel, &state, flags);
        }
    }
    if (!m_Files.empty())
        Log("Found " + std::to_string(m_Files.size()) + " file(s) in " + m_strSourcePath + ".");
    else
        Show(IDS_NO_FILES_TO_UPDATE);
    return int32_t(m_Files.size());
}

void CBatchMapChecker::SetGenerateRegions(int32_t value)
{
    m_bGenerateRegions = value;
    // The document keeps the value too, and Init reads it back from there.
    if (m_pDoc)
        m_pDoc->m_bGenerateRegions = value;
}

void CBatchMapChecker::SetCheckHorses(int32_t value)
{
    m_bCheckHorses = value;
    if (m_pDoc)
        m_pDoc->m_bCheckHorses = value;
}

void CBatchMapChecker::Update()
{
    CWedWaitScope wait(m_pDoc ? m_pDoc->GetWaitCursor() : nullptr);
    if (!m_pDoc) {
        Show(IDS_DOCUMENT_INVALID);
        return;
    }
    if (m_strSourcePath.empty()) {
        Show(IDS_NO_VALID_FILE);
        return;
    }
    // A path typed after the last scan is scanned now, so the entries are
    // looked for where they were found.
    if (m_strSourcePath != m_strScannedPath || m_bRecurse != m_bScannedRecurse) {
        // Scan has already shown the message for an empty result.
        if (Scan() == 0)
            return;
    } else if (m_Files.empty()) {
        Show(IDS_NO_FILES_TO_UPDATE);
        return;
    }

    if (m_pOutput) {
        m_pOutput->SetUpdating(true);
        // Each file takes five steps: file 2 moves the bar from 6 to 10.
        m_pOutput->SetProgressRange(0, int32_t(5 * m_Files.size()));
        m_pOutput->SetProgressColor(0x00FF0000); // blue
    }
    Log("Starting the Update...");
    m_strHeldLevel.clear();
    m_bHasRun = true;
    uint64_t total = 0;
    const int32_t count = int32_t(m_Files.size());
    for (int32_t i = 1; i <= count; ++i) {
        // This refers into m_Files, so a Scan during the loop would leave it dangling.
        const std::string& entry = m_Files[size_t(i - 1)];
        m_Timer.Reset();
        const Q_String fullName = ToEngine(GetFullName(entry));
        Progress(5 * i - 4);
        Log("File " + std::to_string(i) + " of " + std::to_string(count) + ": " + entry);
        Progress(5 * i - 3);
        // A path that can't be converted never reaches the document and is logged like a failed
        // open.
        if (fullName.IsEmpty() || !m_pDoc->OnOpenDocument(fullName)) {
            m_strHeldLevel.clear();
            Log("\tError opening file... Skipping it.");
        } else {
            // Set only once the open has succeeded and cleared on a failed one, so it names the
            // level from the latest successful open, even if its save fails.
            m_strHeldLevel = GetFullName(entry);
            Progress(5 * i - 2);
            const int32_t saved = m_pDoc->OnSaveDocument(fullName);
            Progress(5 * i - 1);
            if (saved) {
                // m_FileElapsedMs, when set, replaces the timer's reading. Milliseconds are summed
                // and cut to seconds only for display: two files of 1500 ms log 1 second each but
                // a total of 3.
                const uint64_t ms = m_FileElapsedMs ? m_FileElapsedMs() : m_Timer.GetElapsedMs();
                Log("\tFile updated in " + std::to_string(ms / 1000) + " seconds.");
                total += ms;
            } else {
                Log("\tError saving file... Skipping it.");
            }
        }
        Progress(5 * i);
    }
    Log("Update Complete.");
    Progress(0);
    Log("Total Time: " + std::to_string(total / 1000));
    // The count is at least 1 here, because an empty list has returned above. 5000 ms over 2 files
    // gives 2500 and prints 2.
    Log("Ave Time Per File: " + std::to_string(total / uint64_t(count) / 1000) + " second(s)");
    if (m_pOutput) {
        m_pOutput->Beep();
        m_pOutput->SetUpdating(false);
    }
    // Each save drew its mini-map into the 3D view's back buffer, and the
    // view drew no frame while the run held the document: show the level again.
    if (IWedViewServices* view = m_pDoc->GetViewServices())
        view->Redraw();
}

void CBatchMapChecker::Log(const std::string& line)
{
    if (m_pOutput)
        m_pOutput->AddLogLine(line);
}

void CBatchMapChecker::Progress(int32_t position)
{
    if (m_pOutput)
        m_pOutput->SetProgress(position);
}

WedAnswer CBatchMapChecker::Show(uint32_t stringId)
{
    // The document comes first, then m_pMessages, then a plain message box, so a message still
    // appears when Update finds no document. The last case answers kOK whatever the box returns.
    if (m_pDoc)
        return m_pDoc->ShowMessage(stringId);
    const std::string text(Wed_GetString(stringId));
    if (m_pMessages)
        return m_pMessages->ShowMessage(WedMessage{stringId, text, WedButtons::kOK, WedIcon::kNone, {}});
    Win32_MessageBox(text.c_str(), "Zolmark", 0);
    return WedAnswer::kOK;
}
