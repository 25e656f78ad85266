/*
 * Takes the start directory and program path during static set-up; a query that fails there leaves
 * an empty string.
 */
#include "Q_StartPaths.h"

#include "Q_File.h"
#include "win32/Win32Directory.h"

// Set up before the ordinary static objects, which may already build asset paths.
__attribute__((init_priority(200))) Q_StartPathsRecord Q_StartPaths;

Q_StartPathsRecord::Q_StartPathsRecord() : m_szStartDir{}, m_szModuleFile{}
{
    if (!Q_File::GetWorkingDirectory(m_szStartDir, MaxPath))
        m_szStartDir[0] = 0;
    if (!Win32_GetModuleFileName(m_szModuleFile, MaxPath))
        m_szModuleFile[0] = 0;
}

void Q_RefreshStartDir()
{
    // Read into a local buffer first, so that a failed query leaves the earlier start directory as
    // it was.
    char16_t directory[Q_StartPathsRecord::MaxPath];
    if (Q_File::GetWorkingDirectory(directory, Q_StartPathsRecord::MaxPath)) {
        for (uint32_t i = 0; i < Q_StartPathsRecord::MaxPath; ++i) {
            Q_StartPaths.m_szStartDir[i] = directory[i];
            if (!directory[i])
                break;
        }
    }
}
