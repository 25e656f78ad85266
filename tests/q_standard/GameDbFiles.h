// What the enumeration and data table tests share: a folder to write game
// databases into, and fields of a sound database overwritten to damage it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "GameDbWriter.h"
#include "Q_String.h"
#include "TempDir.h"

class GameDbFileTest : public ::testing::Test {
  protected:
    Q_String Write(const std::vector<uint8_t>& bytes)
    {
        EXPECT_TRUE(gamedb::WriteBytes(bytes, dir / "Varkhold.dat"));
        return Q_String((dir / "Varkhold.dat").c_str());
    }
    Q_String Write(const gamedb::Database& db, gamedb::Layout* layout = nullptr)
    {
        return Write(gamedb::Build(db, layout));
    }

    TempDir dir;
};

// One field overwritten: what it stands for, where it is, its width in bytes
// (4 or 8) and the value put there.
struct DatabaseDamage {
    const char* what;
    uint64_t offset;
    int width;
    uint64_t value;
};

inline std::vector<uint8_t> Damaged(std::vector<uint8_t> bytes, const DatabaseDamage& d)
{
    if (d.width == 8)
        gamedb::PutU64(bytes, d.offset, d.value);
    else
        gamedb::PutU32(bytes, d.offset, static_cast<uint32_t>(d.value));
    return bytes;
}
