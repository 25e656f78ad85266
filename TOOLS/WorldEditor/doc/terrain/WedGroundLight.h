// Light Terrain that remembers its work, so that after an edit only the
// ground the edit can have changed is lit again, with the very shades a whole
// relight of the map would give.
//
// A relight keeps, for every vertex, the height it lit, the two shades the
// shadow pass cast, the two the smoothing left and the two it wrote.  A later
// relight compares the terrain with that: where heights differ the shadows
// are cast again, as far as the changed ground can reach along each light
// (bounded by the light's elevation and the map's height range); the
// smoothing is redone, in index order, wherever what it reads changed, and
// for as long as its results change; the creases wherever their smoothed
// shade or their neighbours' heights changed.  A vertex whose shades are no
// longer the ones written (a restored vertex record, a level read) gets them
// back.
//
// A relight that changed heights also keeps what it replaced: the box of
// vertices whose heights it found changed, their heights before, and the
// shadow pass's shades it changed with the ones they had.  When the next
// relight finds the heights back as they were before it (an Undo after the
// Redo of the same step, or a Redo after its Undo), those shades come back
// without a shadow being cast, and what it replaces is kept in their stead.
//
// What a whole relight remembers can also be worked out beforehand, on a
// thread of its own from a copy of the vertices, without touching the
// shades the level has (Prepare: when a level is opened or made, when the
// lights change, and before a step first changes the heights): the first
// Undo after that is then as local as the later ones.
#pragma once

#include "Q_Vec3.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

class Q_Terrain;
struct CWedTileArea;
struct Q_TerrainVertex;

class CWedGroundLight {
  public:
    CWedGroundLight();
    ~CWedGroundLight();
    CWedGroundLight(const CWedGroundLight&) = delete;
    CWedGroundLight& operator=(const CWedGroundLight&) = delete;

    // The lighting of the whole map (shadow pass, smoothing, crease pass),
    // every patch relit, and all of it remembered.
    void RelightAll(Q_Terrain& terrain);
    // The lighting of the ground that changed since the last relight, as the
    // whole relight would give it; the patches that draw a vertex whose
    // shades changed get bit 1 of their mark set in `patchMarks` (one a
    // patch, row by row; sized to the terrain's patches; the bits the caller
    // set are left as they are), and those of them whose drawn colours of
    // those vertices it relit itself, as RelightVertexCopy gives them, bit
    // 4 too (a patch the caller marked is left to the caller; a shadow's
    // settled shade spreads over tens of thousands of vertices, whose
    // colours are relit while their records are at hand).  False, and
    // nothing done, when nothing is remembered for a map of this size lit
    // by these lights.
    bool RelightChanged(Q_Terrain& terrain, std::vector<uint8_t>& patchMarks);
    // The same, told the tiles whose heights most likely changed (those of
    // the steps just undone or redone): the shadows that can meet them are
    // cast on the helpers while this thread compares the whole map with
    // what is remembered, and are kept where the comparison bears them out
    // (what it finds beyond them is cast after, as without the hint).
    bool RelightChanged(Q_Terrain& terrain, std::vector<uint8_t>& patchMarks, const CWedTileArea& likely);
    // The same, with the planes and normals of the ground next to the likely
    // tiles made again by `planes` beside the comparison (which reads none
    // of what they write) and before any cast (the casts walk them); on
    // return they are made, whatever is returned.  `planes` writes nothing
    // of the vertices but their planes and normals.
    bool RelightChanged(Q_Terrain& terrain, std::vector<uint8_t>& patchMarks, const CWedTileArea& likely,
                        const std::function<void()>& planes);
    // Starts working out, on another thread and from a copy of the
    // vertices as they are now, what a whole relight would remember, unless
    // what is remembered (or being worked out) is for a map of this size lit
    // by these lights.  The terrain's shades are left as they are: the next
    // RelightChanged gives every vertex the whole relight's.
    void Prepare(const Q_Terrain& terrain);
    // Waits for what Prepare started.
    void FinishPreparing();
    bool IsPreparing() const { return m_pJob != nullptr; }
    // Nothing remembered: the next relight is a whole one.
    void Forget();
    bool Remembers() const { return !m_lit.heights.empty() || m_pJob; }

    // The vertices whose shadows the last relight cast (for tests).
    uint32_t LastCastCount() const { return m_nLastCast; }

    // What a relight remembers, and the settings it lit with.
    struct Lighting {
        uint32_t columns = 0;
        uint32_t rows = 0;
        Q_Vec3 lightDirections[2];
        float shadowBrightness = 0.0f;
        float lightOffset = 0.0f;
        // The heights the shadows were cast within (Wed_ShadowBounds).
        float bottom = 0.0f;
        float top = 0.0f;
        // The lowest and highest of `heights` (not numbers left out; not
        // finite when none is known).
        float lowest = std::numeric_limits<float>::quiet_NaN();
        float highest = std::numeric_limits<float>::quiet_NaN();
        std::vector<float> heights;
        std::vector<uint8_t> cast[2];
        std::vector<uint8_t> smoothed[2];
        std::vector<uint8_t> written[2];
    };

  private:
    struct Job;

    // What the last relight that changed heights replaced (see above): the
    // box [c0, c1] x [r0, r1] of the vertices whose heights it found changed
    // (empty: nothing kept), their heights before it row by row, and for
    // each light the vertices whose cast shade it changed and the shades
    // they had.
    struct Replaced {
        int32_t c0 = 0, r0 = 0, c1 = -1, r1 = -1;
        std::vector<float> heights;
        std::vector<uint32_t> castAt[2];
        std::vector<uint8_t> castWas[2];

        void Clear()
        {
            c0 = r0 = 0;
            c1 = r1 = -1;
            heights.clear();
            for (int k = 0; k < 2; ++k) {
                castAt[k].clear();
                castWas[k].clear();
            }
        }
    };

    // Waits for the work Prepare started and takes what it remembered.
    void Adopt();
    // Stops the work Prepare started, dropping what it did.
    void Cancel();

    Lighting m_lit;
    // Kept only while `m_lit` is what that relight left.
    Replaced m_replaced;
    std::unique_ptr<Job> m_pJob;
    // The memory of the last preparation's copy of the vertices, for the
    // next one's (a level's 5 MB are not faulted in afresh on every open).
    std::vector<Q_TerrainVertex> m_spareVertices;
    uint32_t m_nLastCast = 0;
};
