/*
 * Forwards to one process-wide table of call counts and faults, which entry points consult before
 * their own work, and keeps an atomic count that creation raises and destruction lowers, so a
 * leaked object leaves it above zero.
 */
#include "DSoundFaults.h"

#include "CallFaults.h"

#include <atomic>

namespace {

CallFaults<DSoundCall, HRESULT> g_faults;
std::atomic<int> g_liveObjects{0};

} // namespace

bool DSound_CheckFault(DSoundCall call, HRESULT& result)
{
    return g_faults.Check(call, result);
}

void DSound_ObjectCreated()
{
    ++g_liveObjects;
}

void DSound_ObjectDestroyed()
{
    --g_liveObjects;
}

void DSound_SetFault(DSoundCall call, HRESULT result, int times)
{
    g_faults.Set(call, result, times);
}

void DSound_ClearFaults()
{
    g_faults.Clear();
}

int DSound_CallCount(DSoundCall call)
{
    return g_faults.Count(call);
}

void DSound_ResetCallCounts()
{
    g_faults.ResetCounts();
}

int DSound_LiveObjectCount()
{
    return g_liveObjects.load();
}
