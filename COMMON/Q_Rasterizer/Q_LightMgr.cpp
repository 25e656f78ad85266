/*
 * Hands out lights from a fixed pool and tracks which of them are switched on. Init must run
 * first; after it each light sits in either the free or the active list, and CreateLight and
 * DestroyLight move it between them. Callers hold handles, which Q_HandleToObject checks against
 * the slot's issue number before giving out the pool object. Slots and light indices are separate
 * numbers: the issue and node arrays go by slot, the bit sets by the light's index. Switching goes
 * to the driver entries when they are set, and is recorded in the enabled set.
 */
#include "Q_LightMgr.h"

#include "Q_Handle.h"
#include "Q_Rasterizer.h"

#include <algorithm>

namespace {

const Q_Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const Q_Color kBlack(0.0f, 0.0f, 0.0f, 1.0f);

Q_Light* g_pool = nullptr;
int32_t g_count = 0;
// Per slot (pool index): the issue number of the light while it is active (0
// while it is free) and its node in the active list.
uint32_t g_issues[Q_LightMgr::kMaxLights] = {};
Q_ListNode<Q_Light*>* g_nodes[Q_LightMgr::kMaxLights] = {};
// Issue numbers are never used twice, not even across shut-downs.
uint32_t g_lastIssue = 0;
Q_List<Q_Light*> g_free(Q_LightMgr::kMaxLights, 0);
Q_List<Q_Light*> g_active(Q_LightMgr::kMaxLights, 0);
Q_BitSet g_indices;
Q_BitSet g_enabled;
Q_BitSet g_saved;
Q_Color g_ambient = kWhite;
float g_intensity = 0.0f;
int32_t g_initialised = 0;

// The light's bit in a set as its mask within its 32-bit word, 0 when clear.
uint32_t BitMask(const Q_BitSet& set, uint32_t index)
{
    // Index 37 is bit 5 of its word, so a set bit gives 32. EnableLight returns this mask as the
    // previous state, so callers can test it for non-zero but not compare it with 1.
    return set.TestBit(index) ? 1u << (index % 32) : 0u;
}

// An ambient light switched on: its colour and intensity become the device's
// ambient light.
void SendAmbient(const Q_Light& light)
{
    g_ambient = light.ambient;
    g_intensity = light.range;
    if (Rast_SetAmbientLight)
        Rast_SetAmbientLight(g_intensity, g_ambient);
}

void SendLight(Q_Light* light, int32_t enable)
{
    if (Rast_SetLight)
        Rast_SetLight(light, enable);
}

uint32_t SlotOf(const Q_Light* light)
{
    return static_cast<uint32_t>(light - g_pool);
}

void SetEnabledBit(uint32_t index, int32_t enable)
{
    if (enable)
        g_enabled.SetBit(index);
    else
        g_enabled.ClearBit(index);
}

} // namespace

void Q_LightMgr::Init(int32_t maxActiveLights)
{
    Release();
    int32_t n = maxActiveLights < 0 ? 0 : maxActiveLights > kMaxLights ? kMaxLights : maxActiveLights;
    g_count = n;
    // A count of 0 still allocates one light, but it never enters the free list, so CreateLight
    // returns null.
    g_pool = new Q_Light[n > 0 ? n : 1];
    g_free.Init(static_cast<uint32_t>(n), 0);
    g_active.Init(static_cast<uint32_t>(n), 0);
    for (int32_t i = 0; i < n; ++i)
        g_free.AddTail(&g_pool[i]);
    std::fill(g_issues, g_issues + kMaxLights, 0u);
    std::fill(g_nodes, g_nodes + kMaxLights, nullptr);
    g_indices.Init(static_cast<uint32_t>(n));
    g_enabled.Init(static_cast<uint32_t>(n));
    g_saved.Init(static_cast<uint32_t>(n));
    g_initialised = 1;
}

void Q_LightMgr::Release()
{
    // The lists hold pointers into the pool, so they are emptied before it is deleted. With the
    // count at 0 afterwards, every old handle fails the slot check.
    g_free.Init(kMaxLights, 0);
    g_active.Init(kMaxLights, 0);
    delete[] g_pool;
    g_pool = nullptr;
    g_count = 0;
    std::fill(g_issues, g_issues + kMaxLights, 0u);
    std::fill(g_nodes, g_nodes + kMaxLights, nullptr);
    g_indices.ClearAll();
    g_enabled.ClearAll();
    g_saved.ClearAll();
    g_ambient = kWhite;
    g_intensity = 0.0f;
    g_initialised = 0;
}

int Q_LightMgr::IsInitialised()
{
    return g_initialised;
}

Q_LightHandle Q_LightMgr::CreateLight()
{
    Q_Light* light = g_free.PopHead();
    if (!light)
        return nullptr;
    // There are as many indices as lights, so a free light always finds one.
    uint32_t index = 0;
    // Takes the lowest clear index, while slots come from the head of the free list. In a fresh
    // pool of three, creating, destroying and creating again gives slot 1 with index 0.
    while (index < g_indices.bitCount && g_indices.TestBit(index))
        ++index;
    g_indices.SetBit(index);
    light->index = index;
    const uint32_t slot = SlotOf(light);
    // 0 marks a free slot, so the counter skips it when it wraps.
    if (++g_lastIssue == 0)
        ++g_lastIssue;
    g_issues[slot] = g_lastIssue;
    g_nodes[slot] = g_active.AddTail(light);
    return Q_MakeHandle<Q_LightHandleTag>(slot, g_lastIssue);
}

void Q_LightMgr::DestroyLight(Q_LightHandle handle)
{
    Q_Light* light = Q_HandleToObject(handle);
    if (!light)
        return;
    g_indices.ClearBit(light->index);
    // Has to come before the issue number is cleared: EnableLight looks the handle up again and
    // would find nothing, leaving the light on in the device.
    EnableLight(handle, 0);
    const uint32_t slot = SlotOf(light);
    g_active.Remove(g_nodes[slot]);
    g_nodes[slot] = nullptr;
    g_issues[slot] = 0;
    g_free.AddTail(light);
}

uint32_t Q_LightMgr::EnableLight(Q_LightHandle handle, int32_t enable)
{
    Q_Light* light = Q_HandleToObject(handle);
    if (!light)
        return 0;
    if (light->type != Q_LIGHT_AMBIENT)
        SendLight(light, enable);
    else if (enable)
        SendAmbient(*light);
    // Switching an ambient light off sends nothing: another light may have set
    // the ambient colour since.
    uint32_t previous = BitMask(g_enabled, light->index);
    SetEnabledBit(light->index, enable);
    return previous;
}

// The two flags give three modes. With saveFlag and no enable, the enabled set is saved and all
// lights go off; with both, the saved lights come back on; without saveFlag, all active lights are
// switched alike. If lights 0 and 2 of three are on, saving and restoring brings back 0 and 2 and
// leaves 1 off.
void Q_LightMgr::EnableAllLights(int32_t enable, int32_t saveFlag)
{
    if (!g_pool || !Rasterizer_IsInstalled())
        return;
    if (saveFlag && enable) {
        // Restore: exactly the lights that were on when lighting was saved.
        for (Q_ListNode<Q_Light*>* node = g_active.head; node; node = node->next) {
            Q_Light* light = node->item;
            if (!g_saved.TestBit(light->index))
                continue;
            if (light->type == Q_LIGHT_AMBIENT)
                SendAmbient(*light);
            else
                SendLight(light, 1);
            g_enabled.SetBit(light->index);
        }
        // Emptied so that a second restore without a new save switches nothing on.
        g_saved.ClearAll();
        return;
    }
    // Copied before the loop, which overwrites the enabled bits.
    if (saveFlag)
        g_saved.Copy(g_enabled);
    for (Q_ListNode<Q_Light*>* node = g_active.head; node; node = node->next) {
        Q_Light* light = node->item;
        if (light->type == Q_LIGHT_AMBIENT) {
            if (enable)
                SendAmbient(*light);
            else if (Rast_SetAmbientLight)
                Rast_SetAmbientLight(0.0f, kBlack);
        } else {
            SendLight(light, enable);
        }
        SetEnabledBit(light->index, enable);
    }
}

int32_t Q_LightMgr::GetLightCount()
{
    return g_count;
}

uint32_t Q_LightMgr::GetActiveCount()
{
    return g_active.count;
}

const Q_BitSet& Q_LightMgr::GetIndexSet()
{
    return g_indices;
}

const Q_BitSet& Q_LightMgr::GetEnabledSet()
{
    return g_enabled;
}

const Q_BitSet& Q_LightMgr::GetSavedSet()
{
    return g_saved;
}

const Q_Color& Q_LightMgr::GetAmbientColor()
{
    return g_ambient;
}

float Q_LightMgr::GetAmbientIntensity()
{
    return g_intensity;
}

Q_Light* Q_HandleToObject(Q_LightHandle handle)
{
    if (!handle)
        return nullptr;
    const uint32_t slot = Q_HandleSlot(handle);
    const uint32_t issue = Q_HandleIssue(handle);
    // The slot is checked first because it indexes the issue array. A handle for slot 3, issue 7
    // passes only while that slot still carries issue 7; once the light is destroyed the slot
    // holds 0, and a later light there has another number.
    if (slot >= static_cast<uint32_t>(g_count) || issue == 0 || g_issues[slot] != issue)
        return nullptr;
    return &g_pool[slot];
}
