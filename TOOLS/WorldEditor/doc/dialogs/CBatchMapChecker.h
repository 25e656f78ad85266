// The batch map checker without its window: it lists the level files of a
// folder (or takes one file), then opens each through the document, which runs
// the map checks again when it saves it in the current level-file version, and
// logs the progress and the time of every file.
#pragma once

#include "WedMessages.h"

#include "Q_Timer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CWedDoc;

// What the dialog shows of a run: the log, the progress bar and the controls
// that are locked while the files are updated.
class IWedBatchOutput {
  public:
    virtual ~IWedBatchOutput() = default;
    // One line at the end of the log, scrolled into view and painted at once.
    virtual void AddLogLine(const std::string& line) = 0;
    virtual void SetProgressRange(int32_t low, int32_t high) = 0;
    virtual void SetProgress(int32_t position) = 0;
    // The bar's colour, 0x00BBGGRR.
    virtual void SetProgressColor(uint32_t colorRef) = 0;
    // Locks the recurse and horse boxes and the update button while running.
    virtual void SetUpdating(bool updating) = 0;
    // The exclamation beep at the end of a run.
    virtual void Beep() = 0;
};

class CBatchMapChecker {
  public:
    // The dialog's values.
    std::string m_strSourcePath; // a folder, or one "*.vmp" file (UTF-8, POSIX or engine form)
    int32_t m_bRecurse = 1;
    int32_t m_bGenerateRegions = 1;
    int32_t m_bCheckHorses = 0;

    // Null until the frame hands the document over.
    CWedDoc* m_pDoc = nullptr;
    // Boxes shown while no document is set; the document's own sink otherwise.
    IWedMessageSink* m_pMessages = nullptr;
    IWedBatchOutput* m_pOutput = nullptr;
    // The milliseconds one file took; the timer's reading when not set.
    std::function<uint64_t()> m_FileElapsedMs;

    // The dialog opening: the source becomes `currentDirectory`, the file list
    // is built and the two setting boxes take the document's values.
    void Init(const std::string& currentDirectory);
    // Rebuilds the file list; logs how many were found or says there are none.
    // Returns the count.
    int32_t Scan();
    // The setting boxes copy their value into the document.
    void SetGenerateRegions(int32_t value);
    void SetCheckHorses(int32_t value);
    // "Update !": opens and saves every listed file.
    void Update();

    // The listed files, relative to the source folder ('/' between folders);
    // for a one-file source, that file's path.
    const std::vector<std::string>& GetFiles() const { return m_Files; }
    // True when the source names one file: an existing file, or a path that
    // does not exist with a '.' after its last separator.
    bool IsSingleFile() const;
    // The path a listed file is opened and saved under.
    std::string GetFullName(const std::string& entry) const;
    // The level the document holds after the last run (the last file that
    // opened, when no later one failed to); empty when it holds none of them.
    const std::string& GetHeldLevel() const { return m_strHeldLevel; }
    // True once an update has opened files into the document.
    bool HasRun() const { return m_bHasRun; }

  private:
    void Log(const std::string& line);
    void Progress(int32_t position);
    WedAnswer Show(uint32_t stringId);

    std::vector<std::string> m_Files;
    std::string m_strScannedPath;
    int32_t m_bScannedRecurse = 1;
    std::string m_strHeldLevel;
    bool m_bHasRun = false;
    Q_Timer m_Timer;
};
