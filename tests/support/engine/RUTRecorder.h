// A rasterizer table of recording stubs for the shape tests: every draw, state
// and material call the shapes make is kept in order with copies of the
// vertices and indices handed over, and the state setters answer from a cache
// as the driver's do.  No device is involved; the front end's world matrix
// follows Rasterizer_SetWorld as usual.
#pragma once

#include "Q_Matrix4.h"
#include "Q_RUTVertex.h"
#include "Q_Rasterizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Replaces entries of the rasterizer's global function table with stubs that append one record per
// call to a list, which a test then inspects. The stubs capture nothing and reach the running
// fixture through a static pointer, so that pointer must be set while they are installed. Setters
// swap a cached state and hand back the old one, getters answer from the cache without leaving a
// record, and draws copy their vertices together with the states cached at that moment.
struct RUTCall {
    std::string name;     // the entry without its Rast_ prefix
    int32_t value = 0;    // enable or count argument
    int32_t saveFlag = 0; // Rast_SetLighting's second argument
    uint32_t fvf = 0;
    uint32_t vertexCount = 0;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    Q_Material* material = nullptr;
    Q_Matrix4 world;             // the matrix of SetWorldTransform
    int32_t lightingAtDraw = -1; // the lighting cache when a draw was made
    int32_t zEnableAtDraw = -1;
    int32_t clippingAtDraw = -1;

    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    bool IsDraw() const { return name.rfind("Draw", 0) == 0; }

    template <class V> std::vector<V> As() const
    {
        // V must be the plain vertex struct that belongs to fvf. The division drops an incomplete
        // last element: 40 bytes read as a 16-byte type give 2.
        std::vector<V> out(vertices.size() / sizeof(V));
        if (!out.empty())
            std::memcpy(out.data(), vertices.data(), out.size() * sizeof(V));
        return out;
    }
};

class RUTRecorder : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Done before the stubs go in, so the shutdown adds no calls to the record.
        Rasterizer_Shutdown();
        Rasterizer_WorldMatrix.SetIdentity();
        current = this;
        Rast_DrawLineList = [](const void* v, uint32_t lines, uint32_t fvf) -> HRESULT {
            // A list takes two vertices per line: 3 lines copy 6 vertices, while the recorded
            // value stays 3.
            return current->Draw("DrawLineList", v, lines * 2, fvf, lines);
        };
        Rast_DrawLineStrip = [](const void* v, uint32_t count, uint32_t fvf) -> HRESULT {
            // A strip is passed by its vertex count, so the same number serves as size and as
            // value.
            return current->Draw("DrawLineStrip", v, count, fvf, count);
        };
        Rast_DrawTriangleList = [](const void* v, uint32_t triangles, uint32_t fvf) -> HRESULT {
            // Three vertices per triangle: 2 triangles copy 6 vertices and record the value 2.
            return current->Draw("DrawTriangleList", v, triangles * 3, fvf, triangles);
        };
        Rast_DrawTriangleStrip = [](const void* v, uint32_t count, uint32_t fvf) -> HRESULT {
            return current->Draw("DrawTriangleStrip", v, count, fvf, count);
        };
        Rast_DrawIndexedTriangleList = [](const void* v, uint32_t count, uint32_t fvf,
                                          const uint16_t* indices, uint32_t indexCount) -> HRESULT {
            HRESULT result = current->Draw("DrawIndexedTriangleList", v, count, fvf, indexCount);
            // Draw has just appended its record, so the last one is this call's; its value is the
            // index count, not the vertex count.
            current->calls.back().indices.assign(indices, indices + indexCount);
            return result;
        };
        Rast_SetLighting = [](int32_t enable, int32_t saveFlag) -> int32_t {
            RUTCall& call = current->Record("SetLighting", enable);
            call.saveFlag = saveFlag;
            return Swap(current->lighting, enable);
        };
        Rast_GetLighting = []() -> int32_t { return current->lighting; };
        Rast_SetZEnable = [](int32_t enable) -> int32_t {
            current->Record("SetZEnable", enable);
            return Swap(current->zEnable, enable);
        };
        Rast_SetClipping = [](int32_t enable) -> int32_t {
            current->Record("SetClipping", enable);
            return Swap(current->clipping, enable);
        };
        Rast_GetClipping = []() -> int32_t { return current->clipping; };
        Rast_SetMaterial = [](Q_Material* material) -> HRESULT {
            current->Record("SetMaterial", 0).material = material;
            return 0;
        };
        Rast_ClearMaterial = []() { current->Record("ClearMaterial", 0); };
        Rast_SetWorldTransform = [](const Q_Matrix4& matrix) -> HRESULT {
            current->Record("SetWorldTransform", 0).world = matrix;
            return 0;
        };
    }

    void TearDown() override
    {
        // The table is cleared while the pointer is still set; a stub called after that would go
        // through null.
        Rasterizer_ClearTable();
        Rasterizer_WorldMatrix.SetIdentity();
        current = nullptr;
    }

    // The calls of that name, in order.
    std::vector<RUTCall> Calls(const std::string& name) const
    {
        std::vector<RUTCall> found;
        for (const RUTCall& call : calls)
            if (call.name == name)
                found.push_back(call);
        return found;
    }
    std::vector<RUTCall> Draws() const
    {
        std::vector<RUTCall> found;
        for (const RUTCall& call : calls)
            if (call.IsDraw())
                found.push_back(call);
        return found;
    }
    // The names of all calls, in order, for checks of the sequence.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const RUTCall& call : calls)
            names.push_back(call.name);
        return names;
    }

    // The test framework builds a new fixture object for each test, so the list and the caches
    // start fresh.
    std::vector<RUTCall> calls;
    int32_t lighting = 1;
    int32_t zEnable = 1;
    int32_t clipping = 1;

  private:
    // Returning the previous value lets a caller save a state and restore it later.
    static int32_t Swap(int32_t& cache, int32_t value)
    {
        int32_t previous = cache;
        cache = value;
        return previous;
    }

    // The reference is good only until the next call is recorded, because the list may move its
    // elements as it grows.
    RUTCall& Record(const char* name, int32_t value)
    {
        calls.emplace_back();
        calls.back().name = name;
        calls.back().value = value;
        return calls.back();
    }

    // An unknown format fails the test without stopping it; the size 0 then keeps the draw in the
    // record with no vertex bytes.
    static uint32_t Stride(uint32_t fvf)
    {
        switch (fvf) {
        case Q_FVF_COLORVERTEX:
            return sizeof(Q_ColorVertex);
        case Q_FVF_LITCOLORVERTEX:
            return sizeof(Q_LitColorVertex);
        case Q_FVF_RUTMESHVERTEX:
            return sizeof(Q_RutMeshVertex);
        case Q_FVF_SCREENVERTEX:
            return sizeof(Q_ScreenVertex);
        }
        ADD_FAILURE() << "unexpected vertex format " << fvf;
        return 0;
    }

    HRESULT Draw(const char* name, const void* v, uint32_t vertexCount, uint32_t fvf, uint32_t count)
    {
        RUTCall& call = Record(name, static_cast<int32_t>(count));
        call.fvf = fvf;
        call.vertexCount = vertexCount;
        const uint8_t* bytes = static_cast<const uint8_t*>(v);
        // Widened before multiplying, so the byte count is not cut to 32 bits where size_t is
        // larger.
        call.vertices.assign(bytes, bytes + size_t(vertexCount) * Stride(fvf));
        // Taken now because the caller may change the states again right after the draw.
        call.lightingAtDraw = lighting;
        call.zEnableAtDraw = zEnable;
        call.clippingAtDraw = clipping;
        return 0;
    }

    static inline RUTRecorder* current = nullptr;
};
