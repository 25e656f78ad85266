// What the creation of a placed object looks up about its type: its model in
// the catalogue, its category (from the category name), its model's blending
// ("AlphaBlend" of "Data_Models"), its team mask and the team texture of each
// team colour, a unit's shadow size.  A WedTypeFacts keeps each answer of one
// type the first time an object of that type asks, for the objects of a level
// being unbaked (1,600 things of a few dozen types): the answers are those the
// object's own lookups give as long as the catalogue, the database, the team
// colours and the unit shadows stay as they are, so it is made for one unbake
// and dropped after.
//
// It also follows the poses the creation gives each shared model (a
// building's or a unit's first moment): the same pose at the same ticks
// leaves a model as it found it once the model has taken it twice in a row,
// so from then on the pose may be left out (Q_Model::MayDrawVariants tells
// the models for which that holds).  A model's box that follows no bone is
// its definition's alone, whatever the pose: it is worked out once.
#pragma once

#include "Q_OBBox.h"
#include "Q_String.h"
#include "Q_TextureMgr.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class Q_Model;

class WedTypeFacts {
  public:
    static constexpr int32_t kTeamColorCount = 8;

    struct Facts {
        bool hasCategory = false;
        int32_t category = 0;
        bool hasAlphaBlend = false;
        uint32_t alphaBlend = 0;
        bool hasTeamMask = false;
        Q_String teamMask;
        bool hasTeamTexture[kTeamColorCount] = {};
        Q_TextureHandle teamTexture[kTeamColorCount] = {};
        bool hasShadowSize = false;
        bool shadowListed = false; // the unit shadows list the type
        float shadowSize = 0.0f;
        Q_Model* model = nullptr; // the catalogue's model of the type, once it gave one
    };

    WedTypeFacts() = default;
    // Room for the facts of that many types at once (the document's object
    // types), instead of growing by one for each type that asks.
    explicit WedTypeFacts(size_t types) : m_facts(types) {}

    // The facts of the type at that index of the document's object-type
    // array, made empty on first asking; null for a negative index.  The
    // pointer holds until the next asking.
    Facts* Of(int32_t typeIndex)
    {
        if (typeIndex < 0)
            return nullptr;
        if (size_t(typeIndex) >= m_facts.size())
            m_facts.resize(size_t(typeIndex) + 1);
        return &m_facts[size_t(typeIndex)];
    }

    // Whether the model, about to take the pose, took it in its last two
    // poses of this unbake (nothing else poses a model while a level is
    // unbaked); otherwise the pose is noted as taken.
    bool PoseRepeats(const void* model, int32_t pose)
    {
        Pose& last = m_poses[model];
        if (last.pose == pose && last.times >= 2)
            return true;
        if (last.pose != pose) {
            last.pose = pose;
            last.times = 0;
        }
        ++last.times;
        return false;
    }

    // The box of a model whose box follows no bone, once asked in this
    // unbake (null otherwise).
    const Q_OBBox* FixedBox(const void* model) const
    {
        const auto found = m_fixedBoxes.find(model);
        return found != m_fixedBoxes.end() ? &found->second : nullptr;
    }
    void NoteFixedBox(const void* model, const Q_OBBox& box) { m_fixedBoxes[model] = box; }

  private:
    struct Pose {
        int32_t pose = -1;
        uint32_t times = 0;
    };
    std::vector<Facts> m_facts;
    std::unordered_map<const void*, Pose> m_poses;
    std::unordered_map<const void*, Q_OBBox> m_fixedBoxes;
};
