/*
 * Turns fuzz input into files under a per-process temporary name, and traps on a single oversized
 * allocation. Input bytes go to disk through WriteWhole, and FuzzEnginePath then rewrites the
 * POSIX path into the form handed to the reader under test. The names carry the process id, so
 * parallel workers do not overwrite each other's files, and exit handlers delete what was made.
 * The cap is process-wide state: a FuzzAllocationLimit stores it and installs CheckRequest as the
 * memory watch until it is destroyed.
 */
#include "FuzzSupport.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "Q_Memory.h"
#include "Q_StartPaths.h"

namespace {

// Zero means no cap. Each request is compared on its own; no sum is kept.
std::atomic<std::size_t> g_limit{0};

void CheckRequest(std::size_t size)
{
    const std::size_t limit = g_limit.load(std::memory_order_relaxed);
    if (limit && size > limit)
        __builtin_trap(); // a request the input cannot justify
}

// The folder scratch files go to: memory-backed where the machine has one,
// so that the readers' opens and the settings file's synced saves stay fast.
const std::string& TempRoot()
{
    // Held through a pointer that is not deleted, so the exit handlers can still build their paths
    // after other statics are destroyed.
    static const std::string* root =
        new std::string(std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp"); // kept to exit
    return *root;
}

void WriteWhole(const std::string& path, const uint8_t* data, std::size_t size)
{
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
}

// Both names are made again where the files go at exit, when the statics
// holding them may be gone already.
std::string FuzzInputFilePath()
{
    return TempRoot() + "/zolmark-fuzz-" + std::to_string(::getpid()) + ".bin";
}

std::string ScratchFolderPath()
{
    return TempRoot() + "/zolmark-fuzz-" + std::to_string(::getpid()) + ".d";
}

} // namespace

Q_String FuzzEnginePath(const std::string& path)
{
    std::string engine = "C:" + path;
    for (char& c : engine)
        if (c == '/')
            c = '\\';
    return Q_String(engine.c_str());
}

Q_String FuzzInputFile(const uint8_t* data, std::size_t size)
{
    static const std::string path = [] {
        std::atexit([] { std::remove(FuzzInputFilePath().c_str()); });
        return FuzzInputFilePath();
    }();
    WriteWhole(path, data, size);
    return FuzzEnginePath(path);
}

const std::string& FuzzScratchFolder()
{
    static const std::string folder = [] {
        const std::string made = ScratchFolderPath();
        std::error_code error;
        std::filesystem::create_directories(made, error);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchFolderPath(), ignored);
        });
        return made;
    }();
    return folder;
}

Q_String FuzzScratchFile(const std::string& relative, const uint8_t* data, std::size_t size)
{
    const std::filesystem::path path = std::filesystem::path(FuzzScratchFolder()) / relative;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    WriteWhole(path.string(), data, size);
    return FuzzEnginePath(path.string());
}

void FuzzUseScratchAsStartFolder()
{
    const Q_String folder = FuzzEnginePath(FuzzScratchFolder());
    const char16_t* text = folder.GetWide();
    // The whole array is zeroed first and the copy stops one slot short of MaxPath, so a longer
    // path is cut but still ends in a zero.
    std::fill(std::begin(Q_StartPaths.m_szStartDir), std::end(Q_StartPaths.m_szStartDir), u'\0');
    for (std::size_t i = 0; text && text[i] && i + 1 < Q_StartPathsRecord::MaxPath; ++i)
        Q_StartPaths.m_szStartDir[i] = text[i];
}

FuzzAllocationLimit::FuzzAllocationLimit(std::size_t limit)
{
    // The limit is stored before the watch can use it. Limits do not nest: when an inner one ends,
    // it also removes the watch of the outer one.
    g_limit.store(limit, std::memory_order_relaxed);
    Q_SetAllocationWatch(CheckRequest);
}

FuzzAllocationLimit::~FuzzAllocationLimit()
{
    Q_SetAllocationWatch(nullptr);
    g_limit.store(0, std::memory_order_relaxed);
}
