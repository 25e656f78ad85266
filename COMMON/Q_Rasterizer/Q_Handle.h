// Manager handles of the material and light managers.  A handle is
// pointer-sized and opaque and is never dereferenced: it names a slot of the
// manager's pool and the issue number the object had when the handle was
// made.  The manager answers a handle only while that slot still holds the
// object of that issue, so a handle of a destroyed light, or one kept across a
// shut-down of its manager, finds nothing instead of another object or freed
// memory.
#pragma once

#include <cstdint>

static_assert(sizeof(uintptr_t) == 8, "a handle carries a 32-bit slot and a 32-bit issue number");

// Slot in the low half (plus one, so no handle is null), issue in the high half.
template <class Tag> const Tag* Q_MakeHandle(uint32_t slot, uint32_t issue)
{
    return reinterpret_cast<const Tag*>(uintptr_t(issue) << 32 | (uintptr_t(slot) + 1));
}

inline uint32_t Q_HandleSlot(const void* handle)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)) - 1u;
}

inline uint32_t Q_HandleIssue(const void* handle)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle) >> 32);
}
