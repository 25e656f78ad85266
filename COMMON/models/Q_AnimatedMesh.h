// Q_AnimatedMesh: one model's playing copy of a shared mesh.  Every tick it
// builds the model's own vertices from the mesh's indexed streams, morphing
// positions, normals, colours and texture coordinates between two keys of the
// current mesh animation; it then moves the positions with the skeleton's bone
// matrices through the skin, and draws the vertices as one indexed triangle
// list.
//
// The grouping tables of the mesh let each distinct stream element be
// computed once and copied to every vertex that shares it.  The vertex array
// is allocated at load and reused: nothing is allocated per tick.  A pose that
// cannot differ from the one the vertices hold (the same animation, keys and
// fraction, nothing skinned since) is not built again, so a mesh whose one key
// stands still is built once.
//
// On a device the vertices of a larger mesh are drawn from a vertex buffer of
// its own, written only when a pose changed what it holds: a mesh that stands
// still sends nothing per frame, one that is morphed or skinned sends its
// vertices once per changed pose, however often it is drawn.  A small mesh is
// drawn from memory, which costs the GL library less.
#pragma once

#include <cstdint>

#include "Q_AnimClock.h"
#include "Q_File.h"
#include "Q_MeshData.h"
#include "Q_String.h"
#include "Q_VertexBuffer.h"

class Q_Material;
class Q_MeshManager;
class Q_SkeletonAnimator;
class Q_Skin;

// What a vertex gets from a stream the mesh does not have.
constexpr uint32_t Q_MESH_DEFAULT_DIFFUSE = 0xFFFFFFFFu;
// Every posed vertex's specular word.
constexpr uint32_t Q_MESH_SPECULAR = 0xFF000000u;

class Q_AnimatedMesh {
  public:
    Q_AnimatedMesh();
    ~Q_AnimatedMesh() { Reset(); }
    Q_AnimatedMesh(const Q_AnimatedMesh&) = delete;
    Q_AnimatedMesh& operator=(const Q_AnimatedMesh&) = delete;

    // Releases the present mesh, then borrows the named one from the manager
    // (LoadFrom reads through one mounted archive only), allocates the
    // vertices and keys both clocks (speed 1) with animation 0.  False, and
    // empty, without a manager or when the mesh does not load.
    bool Load(const Q_String& path, Q_MeshManager* manager);
    bool LoadFrom(const Q_String& path, Q_MeshManager* manager, Q_MountHandle mount);
    // Gives the mesh back to its manager, then Reset.
    void Release();
    // Frees the vertices and zeroes every member, the clocks included.
    void Reset();

    // Keys both clocks with animation i (stopped at 0, speed kept); nothing
    // when i is already the current animation.
    void SetAnimation(uint32_t animation);
    // Both clocks to the tick.
    void Advance(uint32_t tick);
    // The second clock to the tick (no further movement after Advance of the
    // same tick), then the morph into the vertices.
    void Pose(uint32_t tick);
    // Moves the morphed positions with the bone matrices.  Nothing happens
    // unless the skin fits both the mesh (same position count) and the
    // skeleton (no bone beyond the animator's bone matrices).
    void Skin(const Q_SkeletonAnimator* animator, const Q_Skin* skin);
    // The vertices as one indexed triangle list, with the member material or
    // else the mesh's own.
    void Draw();

    // The material the model sets before each draw; null = the mesh's own.
    void SetMaterial(Q_Material* material) { m_pMaterial = material; }
    Q_Material* GetMaterial() const { return m_pMaterial; }

    const Q_MeshData* GetMesh() const { return m_pMesh; }
    Q_MeshManager* GetManager() const { return m_pManager; }
    uint32_t GetAnimation() const { return m_nAnimation; }
    uint32_t GetVertexCount() const { return m_pMesh ? m_pMesh->GetVertexCount() : 0; }
    const Q_MeshVertex* GetVertices() const { return m_pVertices; }
    // The device buffer the vertices are drawn from: null for a small mesh,
    // until the first draw on a device, and again after a load or a release.
    Q_VertexBufferHandle GetVertexBuffer() const { return m_hBuffer; }
    Q_AnimClock& GetFirstClock() { return m_FirstClock; }
    Q_AnimClock& GetSecondClock() { return m_SecondClock; }
    const Q_AnimClock& GetFirstClock() const { return m_FirstClock; }
    const Q_AnimClock& GetSecondClock() const { return m_SecondClock; }

  private:
    bool Attach(Q_MeshManager* manager, Q_MeshData* mesh);
    void SetupClock(Q_AnimClock& clock) const;
    void Morph();
    void MorphPositions(uint32_t lo, uint32_t hi, float f);
    void MorphNormals(uint32_t lo, uint32_t hi, float f);
    void MorphColors(uint32_t lo, uint32_t hi, float f);
    void MorphTexcoords(uint32_t lo, uint32_t hi, float f);
    // The device buffer, made when there is none (or a shut-down took it);
    // null without a device or when it refuses one.
    Q_VertexBuffer* DeviceBuffer();
    // Writes the vertices into the buffer; with `unlessSame`, only when what
    // the buffer holds differs.  False when the buffer cannot be written.
    bool WriteBuffer(Q_VertexBuffer* buffer, bool unlessSame);
    void ReleaseBuffer();
    // The buffer's fill callback: once made and after each device creation.
    static void FillBuffer(Q_VertexBufferHandle handle, uintptr_t self, uintptr_t);

    Q_MeshManager* m_pManager;
    Q_MeshData* m_pMesh;
    uint32_t m_nAnimation;
    Q_MeshVertex* m_pVertices;
    Q_AnimClock m_FirstClock;
    Q_AnimClock m_SecondClock;
    Q_Material* m_pMaterial;

    // What the vertices hold: the morph they were built from (animation,
    // keys and fraction), and whether the skin moved their positions since.
    bool m_bMorphed = false;
    bool m_bSkinned = false;
    uint32_t m_nMorphAnimation = 0;
    uint32_t m_nMorphLower = 0;
    uint32_t m_nMorphUpper = 0;
    float m_fMorphFraction = 0.0f;
    // Bumped whenever the vertices may have changed; the buffer holds the
    // vertices of m_nBufferSerial.
    uint32_t m_nPoseSerial = 0;
    uint32_t m_nBufferSerial = 0;
    Q_VertexBufferHandle m_hBuffer = nullptr;
};
