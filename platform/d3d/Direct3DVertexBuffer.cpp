#include "Direct3DVertexBuffer.h"

#include "D3DEgl.h"
#include "D3DFaults.h"
#include "D3DGL.h"
#include "D3DWindow.h"
#include "Direct3D.h"
#include "DirectDraw.h"

#include <algorithm>
#include <cstring>

namespace {

std::vector<IDirect3DVertexBuffer7*>& LiveBuffers()
{
    static std::vector<IDirect3DVertexBuffer7*> live;
    return live;
}

// Larger buffers are refused rather than attempted (1 GiB of vertices).
constexpr uint64_t kMaxBufferBytes = uint64_t(1) << 30;

} // namespace

HRESULT IDirect3D7::CreateVertexBuffer(D3DVERTEXBUFFERDESC* desc, IDirect3DVertexBuffer7** buffer,
                                       DWORD flags)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3D7::CreateVertexBuffer", "0x%X, 0x%X, %u, 0x%X",
                                      desc ? desc->dwCaps : 0u, desc ? desc->dwFVF : 0u,
                                      desc ? desc->dwNumVertices : 0u, flags);
        FAILED(hr))
        return hr;
    if (!buffer)
        return DDERR_INVALIDPARAMS;
    *buffer = nullptr;
    if (!desc || desc->dwSize != sizeof(D3DVERTEXBUFFERDESC) || desc->dwNumVertices == 0)
        return DDERR_INVALIDPARAMS;
    const D3DVertexFormat* format = D3DVertexFormat::Shared(desc->dwFVF);
    if (!format)
        return D3DERR_INVALIDVERTEXFORMAT;
    if (static_cast<uint64_t>(format->stride) * desc->dwNumVertices > kMaxBufferBytes)
        return DDERR_OUTOFMEMORY;
    D3DWindow* window = m_directDraw->GetState()->window;
    if (!window)
        return DDERR_NOCOOPERATIVELEVELSET;
    auto* created = new IDirect3DVertexBuffer7(window, *desc, format);
    if (!created->Initialise()) {
        created->Release();
        return DDERR_OUTOFVIDEOMEMORY;
    }
    *buffer = created;
    return D3D_OK;
}

void D3DVertexMemory::Assign(size_t size)
{
    if (size > sizeof(m_inline)) {
        m_heap.reset(new uint8_t[size]());
        m_data = m_heap.get();
    } else {
        m_heap.reset();
        m_data = m_inline;
        std::memset(m_inline, 0, size);
    }
    m_size = size;
}

IDirect3DVertexBuffer7::IDirect3DVertexBuffer7(D3DWindow* window, const D3DVERTEXBUFFERDESC& desc,
                                               const D3DVertexFormat* format)
    : m_window(window), m_format(format), m_desc(desc)
{
    m_desc.dwCaps &= ~D3DVBCAPS_OPTIMIZED;
    m_vertices.Assign(static_cast<size_t>(m_format->stride) * m_desc.dwNumVertices);
    m_liveIndex = LiveBuffers().size();
    LiveBuffers().push_back(this);
}

IDirect3DVertexBuffer7::~IDirect3DVertexBuffer7()
{
    if (m_buffer && m_window && m_window->MakeCurrent()) {
        glDeleteBuffers(1, &m_buffer);
        D3DEgl::NoteObjectDeleted();
    }
    m_buffer = 0;
    // Out of the list in constant time: the last buffer takes this one's place.
    auto& live = LiveBuffers();
    IDirect3DVertexBuffer7* last = live.back();
    live[m_liveIndex] = last;
    last->m_liveIndex = m_liveIndex;
    live.pop_back();
}

bool IDirect3DVertexBuffer7::Initialise()
{
    if (!m_window || !m_window->MakeCurrent())
        return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    glGenBuffers(1, &m_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertices.size()), m_vertices.data(),
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(bound));
    if (glGetError() != GL_NO_ERROR) {
        glDeleteBuffers(1, &m_buffer);
        D3DEgl::NoteObjectDeleted();
        m_buffer = 0;
        return false;
    }
    return true;
}

void IDirect3DVertexBuffer7::Upload()
{
    if (!m_buffer || !m_window || !m_window->MakeCurrent())
        return;
    const uint8_t* data = m_vertices.data();
    if (m_format->preTransformed) {
        m_converted.resize(m_vertices.size());
        m_format->ConvertPreTransformed(m_vertices.data(), m_converted.data(), m_desc.dwNumVertices);
        data = m_converted.data();
    }
    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    // A new store each time: draws still reading the old one need not be waited for.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertices.size()), data, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(bound));
}

HRESULT IDirect3DVertexBuffer7::Lock(DWORD flags, void** data, DWORD* size)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DVertexBuffer7::Lock", "0x%X", flags); FAILED(hr))
        return hr;
    if (!data)
        return DDERR_INVALIDPARAMS;
    *data = nullptr;
    if (m_desc.dwCaps & D3DVBCAPS_OPTIMIZED)
        return D3DERR_VERTEXBUFFEROPTIMIZED;
    if (m_locked)
        return D3DERR_VERTEXBUFFERLOCKED;
    m_locked = true;
    m_lockReadOnly = (flags & DDLOCK_READONLY) != 0;
    *data = m_vertices.data();
    if (size)
        *size = static_cast<DWORD>(m_vertices.size());
    return D3D_OK;
}

HRESULT IDirect3DVertexBuffer7::Unlock()
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DVertexBuffer7::Unlock"); FAILED(hr))
        return hr;
    if (!m_locked)
        return D3DERR_VERTEXBUFFERUNLOCKFAILED;
    m_locked = false;
    if (!m_lockReadOnly)
        Upload();
    return D3D_OK;
}

HRESULT IDirect3DVertexBuffer7::GetVertexBufferDesc(D3DVERTEXBUFFERDESC* desc)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DVertexBuffer7::GetVertexBufferDesc"); FAILED(hr))
        return hr;
    if (!desc)
        return DDERR_INVALIDPARAMS;
    *desc = m_desc;
    return D3D_OK;
}

HRESULT IDirect3DVertexBuffer7::Optimize(IDirect3DDevice7* device, DWORD flags)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DVertexBuffer7::Optimize", "%p, 0x%X",
                                      static_cast<void*>(device), flags);
        FAILED(hr))
        return hr;
    if (!device)
        return DDERR_INVALIDPARAMS;
    if (m_locked)
        return D3DERR_VERTEXBUFFERLOCKED;
    if (m_desc.dwCaps & D3DVBCAPS_OPTIMIZED)
        return D3DERR_VERTEXBUFFEROPTIMIZED;
    m_desc.dwCaps |= D3DVBCAPS_OPTIMIZED;
    // The GL buffer already is the device's form; the memory copy is no longer handed out.
    m_converted.clear();
    m_converted.shrink_to_fit();
    return D3D_OK;
}

void IDirect3DVertexBuffer7::WindowGone(D3DWindow* window)
{
    for (IDirect3DVertexBuffer7* buffer : LiveBuffers()) {
        if (buffer->m_window != window)
            continue;
        buffer->m_buffer = 0;
        buffer->m_window = nullptr;
    }
}

int IDirect3DVertexBuffer7::GetLiveCount()
{
    return static_cast<int>(LiveBuffers().size());
}
