// The sharing rules every resource cache follows, shown on the skin cache
// (the smallest files); the kind-specific parts are in each cache's own test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "Q_SkinCache.h"
#include "Q_String.h"
#include "SkinWriter.h"

namespace {

// A skin file at dir/relative; the first run's influence count tells copies
// apart.
Q_String WriteSkin(const TempDir& dir, const std::string& relative, uint32_t marker = 1)
{
    models::SkinFile skin = models::FourPositionSkin();
    skin.positions[0].influenceCount = marker;
    // The relative path may name a subfolder such as "a", which must exist before the file is
    // written; an existing folder is left as it is.
    std::filesystem::create_directories((dir / relative).parent_path());
    return WriteFixture(dir, relative, models::WriteSkin(skin));
}

// Follows the entry list from its head, so the names come out in the cache's own order and the
// tests can check order and content in one comparison.
std::vector<std::string> EntryNames(const Q_SkinCache& cache)
{
    std::vector<std::string> names;
    for (const Q_SkinCache::Node* node = cache.GetFirstEntry(); node; node = node->next)
        names.push_back(NarrowText(node->item->name));
    return names;
}

// Restores the program's case switch when a test changes it.
struct CaseSwitch {
    int32_t previous;
    // The setter returns the old value, which the destructor puts back. The switch is
    // program-wide, so a value left behind would change name comparison in later tests.
    explicit CaseSwitch(int32_t value) : previous(Q_String::SetCaseSensitive(value)) {}
    ~CaseSwitch() { Q_String::SetCaseSensitive(previous); }
};

} // namespace

TEST(Q_ResourceCache, SharesOneFileNameFromTwoFoldersAndCountsBothUses)
{
    TempDir dir;
    const Q_String first = WriteSkin(dir, "a/hero.skn", 1);
    // Has the same file name but a different marker, so the loaded skin shows which of the two
    // files was read.
    const Q_String second = WriteSkin(dir, "b/hero.skn", 0);
    Q_SkinCache cache;
    cache.Init();
    Q_Skin* a = cache.Get(first);
    ASSERT_NE(a, nullptr);
    // Only the file name is the key, not its folder: the second path finds the first entry and
    // raises its use count to 2 without loading anything.
    EXPECT_EQ(cache.Get(second), a);
    EXPECT_EQ(cache.GetUseCount(a), 2);
    EXPECT_EQ(cache.GetEntryCount(), 1u);
    EXPECT_EQ(EntryNames(cache), std::vector<std::string>{"hero.skn"});
    // The entry holds the file loaded first.
    EXPECT_EQ(a->GetPositions()[0].influenceCount, 1u);
}

TEST(Q_ResourceCache, NamesDifferingOnlyInCaseShareAnEntryUnlessTheCaseSwitchIsSet)
{
    TempDir dir;
    const Q_String lower = WriteSkin(dir, "a/hero.skn");
    // In a folder of its own, so that both files can exist even where the file system ignores
    // case.
    const Q_String upper = WriteSkin(dir, "b/HERO.SKN");
    {
        // Declared before the cache, so it is undone only after the cache is destroyed and the
        // entries live under one comparison rule throughout.
        CaseSwitch ignoreCase(0);
        Q_SkinCache cache;
        cache.Init();
        Q_Skin* a = cache.Get(lower);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(cache.Get(upper), a);
        EXPECT_EQ(cache.GetUseCount(a), 2);
        // A lookup takes a bare name as well as a full path, and does not add a use.
        EXPECT_EQ(cache.FindEntry(Q_String("Hero.Skn")), cache.FindEntry(lower));
    }
    {
        CaseSwitch matchCase(1);
        Q_SkinCache cache;
        cache.Init();
        Q_Skin* a = cache.Get(lower);
        Q_Skin* b = cache.Get(upper);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(a, b);
        EXPECT_EQ(cache.GetEntryCount(), 2u);
    }
}

TEST(Q_ResourceCache, KeepsAnUnusedEntryUntilPurgedUnlessPurgingIsOn)
{
    TempDir dir;
    const Q_String path = WriteSkin(dir, "hero.skn");
    Q_SkinCache cache;
    cache.Init();
    Q_Skin* skin = cache.Get(path);
    ASSERT_NE(skin, nullptr);
    // The count falls from 1 to 0, but the entry stays because purging is off by default.
    cache.Release(skin);
    EXPECT_EQ(cache.GetEntryCount(), 1u);
    EXPECT_EQ(cache.GetUseCount(skin), 0);
    // Still loaded: the next get hands out the same resource.
    EXPECT_EQ(cache.Get(path), skin);
    EXPECT_EQ(cache.GetUseCount(skin), 1);
    cache.Release(skin);

    // A pointer no entry holds is ignored.
    Q_Skin stranger;
    cache.Release(&stranger);
    EXPECT_EQ(cache.GetUseCount(skin), 0);

    // Turning purging on also sweeps at once: the entry left at 0 uses goes now, not at some later
    // release. From here on skin points to a destroyed object and must not be dereferenced.
    cache.SetPurge(1);
    EXPECT_EQ(cache.GetEntryCount(), 0u);
    // -1 means that no entry holds the pointer, as opposed to 0 for an entry without users.
    EXPECT_EQ(cache.GetUseCount(skin), -1);

    // With purging on, the last release destroys the entry at once; an entry
    // still in use is kept.
    Q_Skin* again = cache.Get(path);
    ASSERT_NE(again, nullptr);
    // This get counts as a second use, so two releases are needed: 2 to 1 keeps the entry, 1 to 0
    // destroys it.
    ASSERT_EQ(cache.Get(path), again);
    cache.Release(again);
    EXPECT_EQ(cache.GetEntryCount(), 1u);
    cache.Release(again);
    EXPECT_EQ(cache.GetEntryCount(), 0u);
}

TEST(Q_ResourceCache, SettingPurgeDestroysOnlyTheUnusedEntries)
{
    TempDir dir;
    Q_SkinCache cache;
    cache.Init();
    Q_Skin* kept = cache.Get(WriteSkin(dir, "kept.skn"));
    Q_Skin* dropped = cache.Get(WriteSkin(dir, "dropped.skn"));
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(dropped, nullptr);
    cache.Release(dropped);
    // At this point kept has one use and dropped has none, so the sweep may take only the latter.
    cache.SetPurge(1);
    EXPECT_EQ(EntryNames(cache), std::vector<std::string>{"kept.skn"});
    EXPECT_EQ(cache.GetUseCount(kept), 1);
}

TEST(Q_ResourceCache, AFileThatDoesNotLoadIsNotRememberedAndIsTriedAgain)
{
    TempDir dir;
    Q_SkinCache cache;
    cache.Init();
    Q_Skin* held = cache.Get(WriteSkin(dir, "held.skn"));
    ASSERT_NE(held, nullptr);
    // Only the path is built here; the file itself is written further down, under the same name.
    const Q_String missing = EnginePath(dir / "late.skn");
    EXPECT_EQ(cache.Get(missing), nullptr);
    models::SkinFile damaged = models::FourPositionSkin();
    // The loader refuses this version, which covers a file that exists but fails, beside one that
    // is missing.
    damaged.version = 2;
    const Q_String broken = WriteFixture(dir, "broken.skn", models::WriteSkin(damaged));
    EXPECT_EQ(cache.Get(broken), nullptr);
    // A failed load must leave neither an empty entry nor a changed count on the others.
    EXPECT_EQ(EntryNames(cache), std::vector<std::string>{"held.skn"});
    EXPECT_EQ(cache.GetUseCount(held), 1);

    WriteSkin(dir, "late.skn");
    // Succeeds only because the earlier failure was not stored under this name.
    Q_Skin* late = cache.Get(missing);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(cache.GetUseCount(late), 1);
}

TEST(Q_ResourceCache, KeepsEntriesInNameOrderAndFindsEveryOneOfThem)
{
    // The orders insert into an empty list, at the front, at the back, on both sides, mixed, and
    // purely rising or falling, with odd and even lengths for the search.
    const std::vector<std::vector<std::string>> orders = {
        {"b.skn"},
        {"b.skn", "a.skn"},
        {"a.skn", "b.skn"},
        {"b.skn", "a.skn", "c.skn"},
        {"g.skn", "c.skn", "e.skn", "a.skn", "f.skn", "b.skn", "d.skn"},
        {"a.skn", "b.skn", "c.skn", "d.skn", "e.skn", "f.skn", "g.skn", "h.skn"},
        {"h.skn", "g.skn", "f.skn", "e.skn", "d.skn", "c.skn", "b.skn", "a.skn"},
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(order.size());
        // Each order gets its own folder and cache, so no entry of the previous round can be found
        // by mistake.
        TempDir dir;
        Q_SkinCache cache;
        cache.Init();
        std::vector<Q_Skin*> skins;
        for (const std::string& name : order) {
            skins.push_back(cache.Get(WriteSkin(dir, name)));
            ASSERT_NE(skins.back(), nullptr);
        }
        std::vector<std::string> sorted = order;
        // Plain byte order matches the cache's order here because the names are all lower case.
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(EntryNames(cache), sorted);
        // Every name is found again, from either end of every bisection.
        for (size_t i = 0; i < order.size(); ++i) {
            EXPECT_EQ(cache.Get(EnginePath(dir / order[i])), skins[i]) << order[i];
            // One use from the load and one from the second get.
            EXPECT_EQ(cache.GetUseCount(skins[i]), 2);
        }
        // The repeated gets added uses, not entries.
        EXPECT_EQ(cache.GetEntryCount(), order.size());
        // Names that fall before, between and after the entries are not found.
        for (const char* absent : {"0.skn", "bb.skn", "z.skn"})
            EXPECT_EQ(cache.FindEntry(Q_String(absent)), nullptr) << absent;
    }
}

TEST(Q_ResourceCache, ShutdownDestroysEntriesInUseAndFreesTheScratchBuffer)
{
    TempDir dir;
    const Q_String path = WriteSkin(dir, "hero.skn");
    Q_SkinCache cache;
    cache.Init();
    EXPECT_EQ(cache.GetScratchCapacity(), Q_SkinCache::kScratchSize);
    ASSERT_NE(cache.Get(path), nullptr);
    // The entry is in use, so this does not destroy it; it sets the flag that Shutdown must reset
    // to 0.
    cache.SetPurge(1);
    // Destroys entries whatever their use count, so pointers handed out earlier are invalid
    // afterwards.
    cache.Shutdown();
    EXPECT_EQ(cache.GetEntryCount(), 0u);
    EXPECT_EQ(cache.GetScratchCapacity(), 0u);
    EXPECT_EQ(cache.GetScratch(), nullptr);
    EXPECT_EQ(cache.GetPurge(), 0);
    // Usable again after a new Init.
    cache.Init();
    // The old entry is gone, so this reads the file again and needs the scratch buffer that Init
    // has set up anew.
    EXPECT_NE(cache.Get(path), nullptr);
}
