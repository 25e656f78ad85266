/*
 * Edits the device's single set of listener values and commits deferred changes. The device holds
 * a pending copy and the one in effect; Edit always writes the first and, for an immediate change,
 * the second too. Getters read the pending copy, while the mixer uses the one in effect.
 * CommitDeferredSettings brings the two together, for the buffers as well as the listener.
 */
#include "DirectSound3DListener.h"

#include "DSoundFaults.h"
#include "DirectSound.h"

IDirectSound3DListener::IDirectSound3DListener(IDirectSound* device) : m_device(device)
{
    // Keeps the device, whose mutex and values every method uses, alive as long as this object.
    device->AddRef();
    DSound_ObjectCreated();
}

IDirectSound3DListener::~IDirectSound3DListener()
{
    DSound_ObjectDestroyed();
}

uint32_t IDirectSound3DListener::AddRef()
{
    return ++m_references;
}

uint32_t IDirectSound3DListener::Release()
{
    uint32_t left = --m_references;
    if (left == 0) {
        // The order matters: the device forgets this object under its lock, the lock is let go,
        // and the device is released last. That release may destroy the device together with the
        // mutex, so the lock must not still be held.
        IDirectSound* device = m_device;
        {
            std::lock_guard<std::mutex> lock(device->m_mutex);
            device->m_listenerObject = nullptr;
        }
        delete this;
        device->Release();
    }
    return left;
}

// Validates and changes a copy under the lock, so a refused change stores nothing. An immediate
// change also carries along listener changes deferred earlier, but not those of the buffers.
template <class Change> HRESULT IDirectSound3DListener::Edit(uint32_t apply, Change change)
{
    if (apply != DS3D_IMMEDIATE && apply != DS3D_DEFERRED)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_device->m_mutex);
    DS3DLISTENER edited = m_device->m_listenerPending;
    if (!change(edited))
        return DSERR_INVALIDPARAM;
    m_device->m_listenerPending = edited;
    if (apply == DS3D_IMMEDIATE)
        m_device->m_listener = edited;
    return DS_OK;
}

HRESULT IDirectSound3DListener::GetAllParameters(DS3DLISTENER* parameters)
{
    HRESULT faulted;
    if (DSound_CheckFault(DSoundCall::GetAllParameters, faulted))
        return faulted;
    // The caller fills in dwSize before the call; a zeroed structure is refused.
    if (!parameters || parameters->dwSize < sizeof(DS3DLISTENER))
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_device->m_mutex);
    *parameters = m_device->m_listenerPending;
    return DS_OK;
}

HRESULT IDirectSound3DListener::SetAllParameters(const DS3DLISTENER* parameters, uint32_t apply)
{
    if (!parameters || parameters->dwSize < sizeof(DS3DLISTENER))
        return DSERR_INVALIDPARAM;
    return Edit(apply, [&](DS3DLISTENER& p) {
        if (parameters->flRolloffFactor < DS3D_MINROLLOFFFACTOR ||
            parameters->flRolloffFactor > DS3D_MAXROLLOFFFACTOR || parameters->flDistanceFactor <= 0.0f)
            return false;
        p = *parameters;
        return true;
    });
}

HRESULT IDirectSound3DListener::SetPosition(float x, float y, float z, uint32_t apply)
{
    return Edit(apply, [&](DS3DLISTENER& p) {
        p.vPosition = {x, y, z};
        return true;
    });
}

HRESULT IDirectSound3DListener::SetOrientation(float frontX, float frontY, float frontZ, float topX,
                                               float topY, float topZ, uint32_t apply)
{
    return Edit(apply, [&](DS3DLISTENER& p) {
        // A zero vector points nowhere, so either one refuses the whole call and keeps both old
        // vectors. Other vectors are stored as given, without scaling to unit length.
        bool frontZero = frontX == 0.0f && frontY == 0.0f && frontZ == 0.0f;
        bool topZero = topX == 0.0f && topY == 0.0f && topZ == 0.0f;
        if (frontZero || topZero)
            return false;
        p.vOrientFront = {frontX, frontY, frontZ};
        p.vOrientTop = {topX, topY, topZ};
        return true;
    });
}

HRESULT IDirectSound3DListener::SetVelocity(float x, float y, float z, uint32_t apply)
{
    return Edit(apply, [&](DS3DLISTENER& p) {
        p.vVelocity = {x, y, z};
        return true;
    });
}

HRESULT IDirectSound3DListener::SetRolloffFactor(float factor, uint32_t apply)
{
    HRESULT faulted;
    // Checked ahead of the arguments, so calls with a bad factor are counted too.
    if (DSound_CheckFault(DSoundCall::SetRolloffFactor, faulted))
        return faulted;
    return Edit(apply, [&](DS3DLISTENER& p) {
        // Both limits are allowed. The negated form also refuses NaN.
        if (!(factor >= DS3D_MINROLLOFFFACTOR && factor <= DS3D_MAXROLLOFFFACTOR))
            return false;
        p.flRolloffFactor = factor;
        return true;
    });
}

HRESULT IDirectSound3DListener::SetDistanceFactor(float factor, uint32_t apply)
{
    return Edit(apply, [&](DS3DLISTENER& p) {
        if (!(factor > 0.0f))
            return false;
        p.flDistanceFactor = factor;
        return true;
    });
}

HRESULT IDirectSound3DListener::SetDopplerFactor(float factor, uint32_t apply)
{
    return Edit(apply, [&](DS3DLISTENER& p) {
        // Zero is valid here, unlike for the distance factor; 10 is the highest value taken.
        if (!(factor >= 0.0f && factor <= 10.0f))
            return false;
        p.flDopplerFactor = factor;
        return true;
    });
}

HRESULT IDirectSound3DListener::CommitDeferredSettings()
{
    HRESULT faulted;
    if (DSound_CheckFault(DSoundCall::CommitDeferredSettings, faulted))
        return faulted;
    std::lock_guard<std::mutex> lock(m_device->m_mutex);
    // Needs the lock already held, as it copies the values of the listener and every secondary
    // buffer in one step. With nothing deferred, the copies already match and nothing changes.
    m_device->CommitDeferredLocked();
    return DS_OK;
}
