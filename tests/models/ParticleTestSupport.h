// Shared helpers of the particle tests: effect and atlas files written into a
// temporary folder, and a clean particle module for every test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "D3D7.h"
#include "EffectWriter.h"
#include "ModelTestSupport.h"
#include "Q_ParticleAtlasCache.h"
#include "Q_ParticleSystem.h"
#include "Q_Rasterizer.h"
#include "d3d/D3DOffscreenWindow.h"

inline std::string Text(const Q_String& s)
{
    const char* ansi = s.GetAnsi();
    return ansi ? ansi : "";
}

// The rasterizer on an offscreen surface for the length of a test.
class OffscreenDevice {
  public:
    // false when this machine has no headless EGL.
    bool Start()
    {
        if (!D3DOffscreenWindow::IsAvailable() || !m_window.Create(64, 64))
            return false;
        Q_DisplayMode mode;
        mode.SetDefaults();
        mode.nMode = 10;
        Rasterizer_Shutdown();
        D3D7_ResetDriver();
        m_started = Rasterizer_Startup(1, &mode, &m_window) >= 0;
        return m_started;
    }
    ~OffscreenDevice()
    {
        if (m_started) {
            Rasterizer_Shutdown();
            D3D7_ResetDriver();
        }
    }

  private:
    D3DOffscreenWindow m_window;
    bool m_started = false;
};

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
