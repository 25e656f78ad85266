// A Direct3D 7 vertex buffer on an OpenGL buffer object.  The vertices live
// twice: in memory, where Lock hands them out (so a buffer can be read back
// and refilled in parts as Direct3D allows), and in the GL buffer that draws
// read, written from memory at Unlock.  Buffers up to 128 KiB share GL
// buffers: each holds a run of vertices of a pool of its window and vertex
// size (the small ones, up to 4 KiB, in pools of their own), so that a frame
// drawing many of them one after another binds no buffer and sets no array
// pointers between draws, only the first vertex of each (indexed draws too,
// where GL takes a base vertex).  A pooled buffer filled whole a second time
// moves to a GL buffer of its own (a new store at every fill, as the largest
// buffers have), so that a refill never waits for draws still reading a
// pool; one refilled in ranges keeps its run and has them written there.  A
// pre-transformed buffer (XYZRHW)
// keeps screen x, y, depth z and 1 / w in memory as the caller wrote them; its
// GL copy holds the homogeneous point (x w, y w, z w, w), which the device
// maps onto the viewport with a matrix, so that texture coordinates and
// colours are interpolated with perspective as Direct3D does.
#pragma once

#include "D3DSlab.h"
#include "D3DUnknown.h"
#include "D3DVertexFormat.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class D3DWindow;
class IDirect3DDevice7;
struct D3DVertexPool;

// A buffer's vertices in memory.  A small buffer keeps them inside its own
// object, so that the objects of buffers made in a row lie in a row and the
// heap blocks GL allocates for their storage do too, with none of ours in
// between: a frame drawing many small buffers then reads GL's blocks in order
// as well.  A larger buffer's vertices are on the heap.
class D3DVertexMemory {
  public:
    D3DVertexMemory() = default;
    D3DVertexMemory(const D3DVertexMemory&) = delete;
    D3DVertexMemory& operator=(const D3DVertexMemory&) = delete;

    // `size` bytes of zeros.
    void Assign(size_t size);
    uint8_t* data() { return m_data; }
    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }

  private:
    uint8_t* m_data = m_inline;
    size_t m_size = 0;
    std::unique_ptr<uint8_t[]> m_heap;
    alignas(16) uint8_t m_inline[128];
};

class IDirect3DVertexBuffer7 : public D3DUnknown {
  public:
    // Buffers made in a row lie side by side: a frame drawing many small
    // buffers reads them in order.
    D3D_SLAB_ALLOCATED(IDirect3DVertexBuffer7)

    // Made by IDirect3D7::CreateVertexBuffer on the window of its DirectDraw
    // object; `format` is the shared layout of the description's code
    // (D3DVertexFormat::Shared).
    IDirect3DVertexBuffer7(D3DWindow* window, const D3DVERTEXBUFFERDESC& desc, const D3DVertexFormat* format);

    // The vertices in memory.  D3DERR_VERTEXBUFFERLOCKED while locked,
    // D3DERR_VERTEXBUFFEROPTIMIZED after Optimize.
    HRESULT Lock(DWORD flags, void** data, DWORD* size);
    // Writes what was locked (unless the lock was DDLOCK_READONLY) to the GL buffer.
    HRESULT Unlock();
    // The layer's own: Unlock for a caller that changed only the vertices of
    // `count` ranges ({first vertex, vertex count} each) since the buffer's
    // last fill: GL receives only those (in its run, for a buffer sharing a
    // pool).  A buffer never filled or pre-transformed receives all of its
    // vertices as at Unlock.
    struct Range {
        DWORD first, count;
    };
    HRESULT UnlockRanges(const Range* ranges, DWORD count);
    HRESULT GetVertexBufferDesc(D3DVERTEXBUFFERDESC* desc);
    // The buffer becomes the device's own form: it draws as before and can no
    // longer be locked.
    HRESULT Optimize(IDirect3DDevice7* device, DWORD flags);

    // ---- for the layer ----
    // The bytes from the start of the object that hold what a draw reads
    // (the fields from m_window to m_desc).
    static constexpr size_t kDrawnBytes = 64;
    // Gives a new buffer its GL storage; false when GL refused it.
    bool Initialise();
    const D3DVertexFormat& GetFormat() const { return *m_format; }
    DWORD GetVertexCount() const { return m_desc.dwNumVertices; }
    // The GL buffer object; 0 when the buffer has none (its window is gone).
    uint32_t GetBufferObject() const { return m_buffer; }
    // Where the buffer's vertex 0 is in its GL buffer (0 unless it shares a pool's).
    uint32_t GetFirstVertex() const { return m_first; }
    // Called by every draw of the buffer: one drawn before its first fill
    // has that fill wait for the draw like any other write.
    void NoteDrawn()
    {
        if (!m_filled)
            m_drawnUnfilled = true;
    }
    D3DWindow* GetWindow() const { return m_window; }
    bool IsLocked() const { return m_locked; }
    // The vertices as the caller wrote them.
    const uint8_t* GetVertices() const { return m_vertices.data(); }

    // ---- for the windows ----
    // Buffers made on `window` lose their GL objects with its context.
    static void WindowGone(D3DWindow* window);
    static int GetLiveCount();

  protected:
    ~IDirect3DVertexBuffer7() override;

  private:
    void Upload();

    // What every draw reads comes first, together (the layout itself is
    // shared by every buffer of its format).
    D3DWindow* m_window;
    const D3DVertexFormat* m_format;
    uint32_t m_buffer = 0;
    bool m_locked = false;
    bool m_lockReadOnly = false;
    bool m_filled = false;        // written by an Unlock since it was made
    bool m_drawnUnfilled = false; // drawn before that
    uint32_t m_first = 0;
    D3DVERTEXBUFFERDESC m_desc;
    D3DVertexMemory m_vertices;
    std::vector<uint8_t> m_converted; // the GL copy of a pre-transformed buffer
    size_t m_liveIndex = 0;           // the place in the list of live buffers
    D3DVertexPool* m_pool = nullptr;  // the pool whose run the buffer holds
    bool m_freshRun = false;          // the run was never another buffer's
};
