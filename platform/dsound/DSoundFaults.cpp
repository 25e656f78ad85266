#include "DSoundFaults.h"

#include <atomic>
#include <mutex>

namespace {

struct Fault {
    HRESULT result = DS_OK;
    int times = 0; // -1: every call
};

std::mutex g_mutex;
Fault g_faults[int(DSoundCall::Count)];
int g_counts[int(DSoundCall::Count)];
std::atomic<int> g_liveObjects{0};

} // namespace

bool DSound_CheckFault(DSoundCall call, HRESULT& result)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_counts[int(call)];
    Fault& fault = g_faults[int(call)];
    if (fault.times == 0)
        return false;
    if (fault.times > 0)
        --fault.times;
    result = fault.result;
    return true;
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
    std::lock_guard<std::mutex> lock(g_mutex);
    g_faults[int(call)] = Fault{result, times};
}

void DSound_ClearFaults()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    for (Fault& fault : g_faults)
        fault = Fault{};
}

int DSound_CallCount(DSoundCall call)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_counts[int(call)];
}

void DSound_ResetCallCounts()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    for (int& count : g_counts)
        count = 0;
}

int DSound_LiveObjectCount()
{
    return g_liveObjects.load();
}
