/*
 * Resets a bone box to its empty state and reads one from a model file, changing the members only
 * after the whole record has been read.
 */
#include "Q_BoneBox.h"

#include "Q_File.h"

namespace {

constexpr uint32_t kBoneBoxVersion = 100;

} // namespace

void Q_BoneBox::Reset()
{
    box.Clear();
    m_nVersion = kBoneBoxVersion;
    m_nReserved = -1;
    m_nAttachKind = 0;
    m_nBone = -1;
    m_nReserved2 = 0xFFFFFFFFu;
    m_nUseRotation = 0;
}

bool Q_BoneBox::Read(Q_File& file)
{
    uint32_t version = 0, attachKind = 0, reserved2 = 0, useRotation = 0;
    int32_t bone = -1;
    Q_OBBox stored;
    // The operands follow the stored order, and && stops at the first failure.
    const bool ok = file.Read(&version, 4, 1) && version == kBoneBoxVersion && file.Read(&attachKind, 4, 1) &&
                    file.Read(&bone, 4, 1) && file.Read(&reserved2, 4, 1) && file.Read(&useRotation, 4, 1) &&
                    stored.Read(file);
    // m_nReserved is not stored, so it keeps the -1 set here.
    Reset();
    if (!ok)
        return false;
    m_nVersion = version;
    m_nAttachKind = attachKind;
    m_nBone = bone;
    m_nReserved2 = reserved2;
    m_nUseRotation = useRotation;
    box = stored;
    return true;
}
