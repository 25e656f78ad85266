/*
 * Takes raw timing samples by passing fields to Win32 counter calls.
 */
#include "Q_PerfCounter.h"

#include "win32/Win32Time.h"

int Q_PerfCounter::QueryFrequency()
{
    return Win32_QueryPerformanceFrequency(&frequency);
}

void Q_PerfCounter::Start()
{
    Win32_QueryPerformanceCounter(&start);
}
