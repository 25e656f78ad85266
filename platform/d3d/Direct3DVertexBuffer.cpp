#include "Direct3DVertexBuffer.h"

#include "D3DEgl.h"
#include "D3DGLInfo.h"
#include "D3DFaults.h"
#include "D3DGL.h"
#include "D3DTraffic.h"
#include "D3DWindow.h"
#include "Direct3D.h"
#include "DirectDraw.h"

#include <algorithm>
#include <cstring>
#include <map>

// A GL buffer shared by the small buffers of one window and vertex size:
// runs of whole vertices handed out from the front, and those given back
// kept for later buffers.  A pool lives as long as its window's context.
struct D3DVertexPool {
    D3DWindow* window = nullptr;
    uint32_t stride = 0;
    bool large = false;  // holds the larger buffers' runs
    bool zeroed = false; // made holding zeros (the larger buffers write their own)
    GLuint name = 0;
    uint32_t capacity = 0;  // vertices
    uint32_t end = 0;       // vertices handed out from the front
    uint32_t highest = 0;   // the vertices beyond were never handed out
    bool mapRanges = false; // the context maps buffer ranges (GL 3.0 or its extension)
    // Runs given back: first vertex -> vertex count, never two adjacent.
    std::map<uint32_t, uint32_t> free;
};

namespace {

// The GL storage of one pool, and the largest buffer that takes a run of
// one; the larger buffers (a terrain patch's, a model's) share pools of their
// own, so that the small buffers made in a row still lie in a row.
constexpr size_t kPoolBytes = size_t(256) << 10;
constexpr size_t kMaxPooledBytes = 4096;
constexpr size_t kLargePoolBytes = size_t(4) << 20;
constexpr size_t kMaxLargePooledBytes = size_t(128) << 10;

// Never destroyed: windows and buffers may still give theirs back while the
// program's statics are torn down.
std::vector<std::unique_ptr<D3DVertexPool>>& Pools()
{
    static auto* pools = new std::vector<std::unique_ptr<D3DVertexPool>>;
    return *pools;
}

// A run of `count` vertices from `pool`: the first run given back that is
// long enough, else from the pool's end (`fresh`: never another buffer's,
// so that no draw can be reading it); false when neither has room.
bool TakeRun(D3DVertexPool& pool, uint32_t count, uint32_t& first, bool& fresh)
{
    for (auto run = pool.free.begin(); run != pool.free.end(); ++run) {
        if (run->second < count)
            continue;
        first = run->first;
        const uint32_t left = run->second - count;
        pool.free.erase(run);
        if (left)
            pool.free.emplace(first + count, left);
        fresh = false;
        return true;
    }
    if (pool.capacity - pool.end < count)
        return false;
    first = pool.end;
    pool.end += count;
    fresh = first >= pool.highest;
    pool.highest = std::max(pool.highest, pool.end);
    return true;
}

void GiveBackRun(D3DVertexPool& pool, uint32_t first, uint32_t count)
{
    auto next = pool.free.lower_bound(first);
    if (next != pool.free.end() && first + count == next->first) {
        count += next->second;
        next = pool.free.erase(next);
    }
    if (next != pool.free.begin()) {
        auto previous = std::prev(next);
        if (previous->first + previous->second == first) {
            first = previous->first;
            count += previous->second;
            pool.free.erase(previous);
        }
    }
    if (first + count == pool.end)
        pool.end = first;
    else
        pool.free.emplace(first, count);
}

// A run for a buffer of `count` vertices of `stride` bytes on the window's
// context (current, with GL_ARRAY_BUFFER free to bind): from a pool of the
// window and stride, or from a new one.  Null when GL refused a new pool.
D3DVertexPool* PoolRun(D3DWindow* window, uint32_t stride, uint32_t count, uint32_t& first, bool& fresh)
{
    const bool large = static_cast<size_t>(stride) * count > kMaxPooledBytes;
    for (const auto& pool : Pools())
        if (pool->window == window && pool->stride == stride && pool->large == large &&
            TakeRun(*pool, count, first, fresh))
            return pool.get();
    auto pool = std::make_unique<D3DVertexPool>();
    pool->window = window;
    pool->stride = stride;
    pool->large = large;
    pool->capacity = static_cast<uint32_t>((large ? kLargePoolBytes : kPoolBytes) / stride);
    pool->mapRanges = D3DGLInfo::Version() >= 30 || D3DGLInfo::HasExtension("GL_ARB_map_buffer_range");
    glGenBuffers(1, &pool->name);
    glBindBuffer(GL_ARRAY_BUFFER, pool->name);
    const size_t bytes = static_cast<size_t>(pool->capacity) * stride;
    if (large) {
        // A larger buffer writes its zeros into its run when it is made, as
        // a buffer of its own would into its store.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_DYNAMIC_DRAW);
    } else {
        // Zeros, which a new buffer holds until it is filled.
        const std::vector<uint8_t> zeros(bytes);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), zeros.data(), GL_DYNAMIC_DRAW);
        D3DTraffic::AddVertexBytes(bytes);
        pool->zeroed = true;
    }
    if (glGetError() != GL_NO_ERROR) {
        glDeleteBuffers(1, &pool->name);
        D3DEgl::NoteObjectDeleted();
        return nullptr;
    }
    TakeRun(*pool, count, first, fresh);
    Pools().push_back(std::move(pool));
    return Pools().back().get();
}

// Writes `size` bytes of vertices at vertex `first` of the pool (bound to
// GL_ARRAY_BUFFER).  A run no draw can be reading is written without waiting
// for the draws that read the rest of the pool.
void WriteRun(const D3DVertexPool& pool, uint32_t first, GLsizeiptr size, const void* data, bool unread)
{
    D3DTraffic::AddVertexBytes(static_cast<uint64_t>(size));
    const GLintptr offset = static_cast<GLintptr>(first) * pool.stride;
    if (unread && pool.mapRanges) {
        if (void* mapped = glMapBufferRange(GL_ARRAY_BUFFER, offset, size,
                                            GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT |
                                                GL_MAP_UNSYNCHRONIZED_BIT)) {
            std::memcpy(mapped, data, static_cast<size_t>(size));
            if (glUnmapBuffer(GL_ARRAY_BUFFER))
                return;
        }
    }
    glBufferSubData(GL_ARRAY_BUFFER, offset, size, data);
}

std::vector<IDirect3DVertexBuffer7*>& LiveBuffers()
{
    // Never destroyed: buffers may be released while the program's statics
    // go at exit, as for the pools.
    static auto* const live = new std::vector<IDirect3DVertexBuffer7*>;
    return *live;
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
    if (m_pool) {
        GiveBackRun(*m_pool, m_first, m_desc.dwNumVertices);
    } else if (m_buffer && m_window && m_window->MakeCurrent()) {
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
    const GLsizeiptr size = static_cast<GLsizeiptr>(m_vertices.size());
    if (!m_format->preTransformed && m_vertices.size() <= kMaxLargePooledBytes) {
        m_pool = PoolRun(m_window, m_format->stride, m_desc.dwNumVertices, m_first, m_freshRun);
        if (m_pool) {
            m_buffer = m_pool->name;
            if (!m_freshRun || !m_pool->zeroed) {
                // Another buffer's vertices (or nothing yet): zeros in their
                // place, without waiting for the pool's draws in a run never
                // handed out before.
                glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
                WriteRun(*m_pool, m_first, size, m_vertices.data(), m_freshRun);
            }
            // A new pool was left bound too: the device's draws take the
            // binding they cached as GL's.
            glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(bound));
            return true;
        }
    }
    glGenBuffers(1, &m_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    glBufferData(GL_ARRAY_BUFFER, size, m_vertices.data(), GL_DYNAMIC_DRAW);
    D3DTraffic::AddVertexBytes(static_cast<uint64_t>(size));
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
    const GLsizeiptr size = static_cast<GLsizeiptr>(m_vertices.size());
    if (m_pool && !m_filled) {
        // The first fill of a new buffer, into its run of the pool: a run
        // never drawn from needs no waiting for the pool's draws.
        glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
        WriteRun(*m_pool, m_first, size, data, m_freshRun && !m_drawnUnfilled);
    } else {
        if (m_pool) {
            // Filled again: a buffer of its own from now on, whose store can be
            // replaced without waiting for the draws that read the pool.
            GiveBackRun(*m_pool, m_first, m_desc.dwNumVertices);
            m_pool = nullptr;
            m_first = 0;
            glGenBuffers(1, &m_buffer);
        }
        glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
        // A new store each time: draws still reading the old one need not be waited for.
        glBufferData(GL_ARRAY_BUFFER, size, data, GL_DYNAMIC_DRAW);
        D3DTraffic::AddVertexBytes(static_cast<uint64_t>(size));
    }
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(bound));
    m_filled = true;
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

HRESULT IDirect3DVertexBuffer7::UnlockRanges(const Range* ranges, DWORD count)
{
    if (HRESULT hr = D3DFaults::Enter("IDirect3DVertexBuffer7::UnlockRanges", "%u", count); FAILED(hr))
        return hr;
    if (!m_locked)
        return D3DERR_VERTEXBUFFERUNLOCKFAILED;
    if (count && !ranges)
        return DDERR_INVALIDPARAMS;
    for (DWORD i = 0; i < count; ++i)
        if (static_cast<uint64_t>(ranges[i].first) + ranges[i].count > m_desc.dwNumVertices)
            return DDERR_INVALIDPARAMS;
    m_locked = false;
    if (m_lockReadOnly)
        return D3D_OK;
    if (!m_filled || m_format->preTransformed) {
        Upload();
        return D3D_OK;
    }
    if (!m_buffer || !m_window || !m_window->MakeCurrent())
        return D3D_OK;
    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    // A buffer in a pool keeps its run there: its ranges are written in place.
    const size_t stride = m_format->stride;
    const size_t start = static_cast<size_t>(m_first) * stride;
    for (DWORD i = 0; i < count; ++i) {
        if (!ranges[i].count)
            continue;
        const size_t offset = static_cast<size_t>(ranges[i].first) * stride;
        const size_t size = static_cast<size_t>(ranges[i].count) * stride;
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(start + offset), static_cast<GLsizeiptr>(size),
                        m_vertices.data() + offset);
        D3DTraffic::AddVertexBytes(size);
    }
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(bound));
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
        buffer->m_pool = nullptr;
        buffer->m_first = 0;
    }
    // The pools' GL buffers went with the context.
    auto& pools = Pools();
    pools.erase(std::remove_if(
                    pools.begin(), pools.end(),
                    [window](const std::unique_ptr<D3DVertexPool>& pool) { return pool->window == window; }),
                pools.end());
}

int IDirect3DVertexBuffer7::GetLiveCount()
{
    return static_cast<int>(LiveBuffers().size());
}
