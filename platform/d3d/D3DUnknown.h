// The reference-counted base of every object of the DirectDraw / Direct3D
// layer.  An object starts with one reference; the Release that drops the
// last one deletes it.
#pragma once

#include "D3DTypes.h"

#include <cstdint>

class D3DUnknown {
  public:
    D3DUnknown() = default;
    D3DUnknown(const D3DUnknown&) = delete;
    D3DUnknown& operator=(const D3DUnknown&) = delete;

    // Answers E_NOINTERFACE unless an object knows the interface.
    virtual HRESULT QueryInterface(REFIID iid, void** object);
    uint32_t AddRef();
    // The references left; 0 means the object is gone.
    uint32_t Release();

  protected:
    virtual ~D3DUnknown() = default;

  private:
    uint32_t m_references = 1;
};
