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
// the models for which that holds).  A model's box, which follows its pose,
// is taken again from the last object of the model as long as no pose was
// taken since.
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

    // The box the model gave when last asked in this unbake, while no pose
    // was taken since (null otherwise).
    const Q_OBBox* StandingBox(const void* model) const
    {
        const auto found = m_poses.find(model);
        return found != m_poses.end() && found->second.boxStands ? &found->second.box : nullptr;
    }
    void NoteBox(const void* model, const Q_OBBox& box)
    {
        Pose& last = m_poses[model];
        last.box = box;
        last.boxStands = true;
    }
    // The model is about to take a pose: its box may change.
    void PoseTaken(const void* model) { m_poses[model].boxStands = false; }

  private:
    struct Pose {
        int32_t pose = -1;
        uint32_t times = 0;
        bool boxStands = false;
        Q_OBBox box;
    };
    std::vector<Facts> m_facts;
    std::unordered_map<const void*, Pose> m_poses;
};
