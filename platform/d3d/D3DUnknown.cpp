/*
 * Refuses interfaces by default and ends an object's life when its count reaches 0.
 */
#include "D3DUnknown.h"

HRESULT D3DUnknown::QueryInterface(REFIID, void** object)
{
    if (object)
        *object = nullptr;
    return E_NOINTERFACE;
}

uint32_t D3DUnknown::AddRef()
{
    return ++m_references;
}

uint32_t D3DUnknown::Release()
{
    // A local copy, since the member is gone after delete this.
    uint32_t left = --m_references;
    if (left == 0)
        delete this;
    return left;
}
