/*
 * Edits the 3-D settings of one buffer. The values live in the buffer, not here, so they outlast
 * this object. Setters pass a small change function to Edit, which works on the pending copy and,
 * for an immediate change, also updates the copy the mixer reads. The device's mutex guards both
 * copies.
 */
#include "DirectSound3DBuffer.h"

#include "DSoundFaults.h"
#include "DirectSound.h"
#include "DirectSoundBuffer.h"

IDirectSound3DBuffer::IDirectSound3DBuffer(IDirectSoundBuffer* buffer) : m_buffer(buffer)
{
    // This reference keeps the buffer, and the mutex reached through it, alive until Release gives
    // it back.
    buffer->AddRef();
    DSound_ObjectCreated();
}

IDirectSound3DBuffer::~IDirectSound3DBuffer()
{
    DSound_ObjectDestroyed();
}

uint32_t IDirectSound3DBuffer::AddRef()
{
    return ++m_references;
}

uint32_t IDirectSound3DBuffer::Release()
{
    uint32_t left = --m_references;
    if (left == 0) {
        // Copied out because deleting this object ends m_buffer. The lock is dropped before the
        // buffer is released, since that release may be its last.
        IDirectSoundBuffer* buffer = m_buffer;
        {
            std::lock_guard<std::mutex> lock(buffer->m_device->m_mutex);
            buffer->m_3dObject = nullptr;
        }
        delete this;
        buffer->Release();
    }
    return left;
}

// The change runs on a copy, so a refused one leaves both sets of values untouched. An immediate
// change copies the whole pending set: a deferred SetPosition followed by an immediate SetMode
// puts both into effect.
template <class Change> HRESULT IDirectSound3DBuffer::Edit(uint32_t apply, Change change)
{
    if (apply != DS3D_IMMEDIATE && apply != DS3D_DEFERRED)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_buffer->m_device->m_mutex);
    DS3DBUFFER edited = m_buffer->m_3dPending;
    if (!change(edited))
        return DSERR_INVALIDPARAM;
    m_buffer->m_3dPending = edited;
    if (apply == DS3D_IMMEDIATE)
        m_buffer->m_3d = edited;
    return DS_OK;
}

HRESULT IDirectSound3DBuffer::GetAllParameters(DS3DBUFFER* parameters)
{
    if (!parameters || parameters->dwSize < sizeof(DS3DBUFFER))
        return DSERR_INVALIDPARAM;
    // Reads the pending values, so a deferred change is returned even before it is committed.
    std::lock_guard<std::mutex> lock(m_buffer->m_device->m_mutex);
    *parameters = m_buffer->m_3dPending;
    return DS_OK;
}

HRESULT IDirectSound3DBuffer::SetAllParameters(const DS3DBUFFER* parameters, uint32_t apply)
{
    if (!parameters || parameters->dwSize < sizeof(DS3DBUFFER))
        return DSERR_INVALIDPARAM;
    return Edit(apply, [&](DS3DBUFFER& p) {
        if (parameters->flMinDistance <= 0.0f || parameters->flMaxDistance <= 0.0f ||
            parameters->dwMode > DS3DMODE_DISABLE)
            return false;
        p = *parameters;
        return true;
    });
}

HRESULT IDirectSound3DBuffer::SetPosition(float x, float y, float z, uint32_t apply)
{
    return Edit(apply, [&](DS3DBUFFER& p) {
        p.vPosition = {x, y, z};
        return true;
    });
}

HRESULT IDirectSound3DBuffer::GetPosition(DSVECTOR* position)
{
    if (!position)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_buffer->m_device->m_mutex);
    *position = m_buffer->m_3dPending.vPosition;
    return DS_OK;
}

HRESULT IDirectSound3DBuffer::SetMinDistance(float distance, uint32_t apply)
{
    return Edit(apply, [&](DS3DBUFFER& p) {
        // Negated so that NaN, which fails every comparison, is refused along with zero and
        // negative distances.
        if (!(distance > 0.0f))
            return false;
        p.flMinDistance = distance;
        return true;
    });
}

HRESULT IDirectSound3DBuffer::SetMaxDistance(float distance, uint32_t apply)
{
    return Edit(apply, [&](DS3DBUFFER& p) {
        if (!(distance > 0.0f))
            return false;
        p.flMaxDistance = distance;
        return true;
    });
}

HRESULT IDirectSound3DBuffer::SetMode(uint32_t mode, uint32_t apply)
{
    return Edit(apply, [&](DS3DBUFFER& p) {
        if (mode > DS3DMODE_DISABLE)
            return false;
        p.dwMode = mode;
        return true;
    });
}
