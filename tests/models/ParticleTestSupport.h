// Shared helpers of the particle tests: effect and atlas files written into a
// temporary folder, and a clean particle module for every test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "EffectWriter.h"
#include "HeadlessRasterizer.h"
#include "ModelTestSupport.h"
#include "Q_ParticleAtlasCache.h"
#include "Q_ParticleSystem.h"

// Every test starts and ends without loaded effects or atlases; the stores
// only ever grow, so tests compare their counts before and after.
class ParticleTest : public testing::Test {
  protected:
    void SetUp() override
    {
        Q_ParticleSystem::UnloadAll();
        Q_ParticleAtlasCache::Module().Clear();
    }
    void TearDown() override
    {
        Q_ParticleSystem::UnloadAll();
        Q_ParticleAtlasCache::Module().Clear();
    }

    Q_String WriteEffect(const std::string& name, const effects::EffectFile& effect)
    {
        return WriteFixture(dir, name, effects::WriteEffect(effect));
    }
    Q_String WriteAtlas(const std::string& name, const effects::AtlasFile& atlas)
    {
        return WriteFixture(dir, name, effects::WriteAtlas(atlas));
    }
    Q_ParticleSystem* LoadEffect(const std::string& name, const effects::EffectFile& effect,
                                 int addPrefix = 0)
    {
        return Q_ParticleSystem::FromHandle(Q_ParticleSystem::Load(WriteEffect(name, effect), addPrefix));
    }

    TempDir dir;
};
