// Q_BoneBox: an oriented bounding box of a model, optionally tied to a bone so
// that it follows the animation.  Model files carry them in their bone-box
// table (Q_BoneBoxTable); the editor takes the first box of the first group as
// a placed object's bounding box.
//
// Stored form (little-endian, 60 bytes): u32 version (100), u32 attach kind,
// i32 bone, u32 reserved, u32 use rotation, then the box as Q_OBBox stores it.
#pragma once

#include <cstdint>

#include "Q_OBBox.h"

class Q_File;

// The attach kind of a box that follows its bone; any other value keeps the
// box in model space.
constexpr uint32_t Q_BONEBOX_ATTACH_BONE = 1;

class Q_BoneBox {
  public:
    // An empty box that follows nothing.
    Q_BoneBox() { Reset(); }
    ~Q_BoneBox() = default;
    Q_BoneBox(const Q_BoneBox&) = default;
    Q_BoneBox& operator=(const Q_BoneBox&) = default;

    // Empty box, version 100, reserved words -1, no attachment, bone -1, use
    // rotation 0.
    void Reset();
    void Copy(const Q_BoneBox& other) { *this = other; }
    // Reads one stored box.  A wrong version or a short read fails and leaves
    // the box reset.
    bool Read(Q_File& file);

    uint32_t GetVersion() const { return m_nVersion; }
    uint32_t GetAttachKind() const { return m_nAttachKind; }
    // The bone followed; -1 for none.  Not checked against any skeleton: the
    // user of the box does that.
    int32_t GetBone() const { return m_nBone; }
    uint32_t GetReserved2() const { return m_nReserved2; }
    // Non-zero: the box also turns with its bone.
    uint32_t GetUseRotation() const { return m_nUseRotation; }
    // 1 when the box follows a bone (attach kind 1 and a bone given).
    bool FollowsBone() const { return m_nAttachKind == Q_BONEBOX_ATTACH_BONE && m_nBone != -1; }

    Q_OBBox box;

  private:
    uint32_t m_nVersion;
    int32_t m_nReserved;
    uint32_t m_nAttachKind;
    int32_t m_nBone;
    uint32_t m_nReserved2;
    uint32_t m_nUseRotation;
};
