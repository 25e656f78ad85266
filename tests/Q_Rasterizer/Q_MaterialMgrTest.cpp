/*
 * Checks how a material manager turns a name into a handle. A request first looks for a loaded
 * material of that name; if there is none it reads a file or an archive entry, and if that fails
 * it makes a default material, so a running manager still gives the caller something to use. Most
 * tests write a small file with a telling colour into a temporary folder, ask for it and compare
 * the colour, since a default material is white. Others cover growth of the pool, stale handles
 * and restarting the manager.
 */
#include "MaterialFiles.h"
#include "Q_Handle.h"
#include "Q_MaterialMgr.h"
#include "Q_File.h"
#include "ZpkWriter.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class Q_MaterialMgrTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        Q_MaterialMgr::Init();
        // Must follow Init, which empties the material folder.
        Q_MaterialMgr::SetMaterialFolder(folder.Folder());
    }
    // Also runs after a test that released the manager itself, so releasing twice has to be
    // harmless.
    void TearDown() override { Q_MaterialMgr::ReleaseAll(); }

    // Sets the name stored inside the file, which may differ from the file's own name. The colour
    // shows later whether the file was really read.
    static mat::Material Named(const char16_t* name, uint32_t diffuse)
    {
        mat::Material m;
        m.name = name;
        m.diffuse = diffuse;
        return m;
    }

    MaterialFolder folder;
};

// Makes the folder the working directory for the life of the object.
class WorkingDirectory {
  public:
    // The old directory is taken in the initialiser list, before the body changes it.
    explicit WorkingDirectory(const std::filesystem::path& folder)
        : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    // Runs before the fixture's members are destroyed, because the object is a local of the test
    // body. The process has therefore left the folder by the time the fixture gives it up, and
    // later tests start where they would have.
    ~WorkingDirectory() { std::filesystem::current_path(m_previous); }

  private:
    std::filesystem::path m_previous;
};

} // namespace

TEST_F(Q_MaterialMgrTest, MissingFileGivesTheSameDefaultMaterialEveryTime)
{
    Q_MaterialHandle first = Q_MaterialMgr::GetMaterial(Q_String(u"grass"), nullptr, 0);
    Q_MaterialHandle second = Q_MaterialMgr::GetMaterial(Q_String(u"grass"), nullptr, 0);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, second);
    Q_Material* material = Q_HandleToObject(first);
    ASSERT_NE(nullptr, material);
    EXPECT_EQ("grass.mat", NarrowText(material->name));
    // Compares the whole material with a default one that differs in nothing but its name, so a
    // stray value in another field would show up too.
    EXPECT_EQ(1, material->Equals([] {
        Q_Material defaults;
        defaults.name = u"grass.mat";
        return defaults;
    }()));
    EXPECT_EQ(1u, Q_MaterialMgr::GetLoadedCount());
}

TEST_F(Q_MaterialMgrTest, LoadsFromTheMaterialFolderAndTheSubFolderOnce)
{
    folder.Write("trees/bark.mat", Named(u"bark.mat", 0xFF336699u), 5);
    const Q_String sub(u"trees");
    Q_MaterialHandle handle = Q_MaterialMgr::GetMaterial(Q_String(u"bark"), &sub, 0);
    ASSERT_NE(nullptr, Q_HandleToObject(handle));
    EXPECT_EQ(0xFF336699u, Q_HandleToObject(handle)->diffuse.packed);
    EXPECT_EQ("bark.mat", NarrowText(Q_HandleToObject(handle)->name));
    // Found by name from now on, whatever sub-folder is asked for.
    EXPECT_EQ(handle, Q_MaterialMgr::GetMaterial(Q_String(u"BARK.MAT"), nullptr, 0));
    EXPECT_EQ(1u, Q_MaterialMgr::GetLoadedCount());
}

TEST_F(Q_MaterialMgrTest, AnotherExtensionIsReplacedWhenLoading)
{
    folder.Write("leaf.mat", Named(u"leaf.mat", 0xFF00FF00u), 6);
    // Load changes the string it is given: "leaf.tga" comes back as "leaf.mat". It needs a
    // variable of its own for that reason.
    Q_String name(u"leaf.tga");
    Q_MaterialHandle handle = Q_MaterialMgr::Load(name, nullptr);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ("leaf.mat", NarrowText(name));
    EXPECT_EQ(0xFF00FF00u, Q_HandleToObject(handle)->diffuse.packed);
}

TEST_F(Q_MaterialMgrTest, TheMaterialCarriesTheNameStoredInItsFile)
{
    folder.Write("a.mat", Named(u"b.mat", 0xFF0000FFu), 2);
    Q_MaterialHandle loaded = Q_MaterialMgr::GetMaterial(Q_String(u"a"), nullptr, 0);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ("b.mat", NarrowText(Q_HandleToObject(loaded)->name));
    // The flag 1 keeps files out of it: getting the same handle proves that the material is filed
    // under the stored name "b.mat".
    EXPECT_EQ(loaded, Q_MaterialMgr::GetMaterial(Q_String(u"b"), nullptr, 1));
    // A request by the file's own name does not find it, so it loads again.
    Q_MaterialHandle again = Q_MaterialMgr::GetMaterial(Q_String(u"a"), nullptr, 0);
    EXPECT_NE(loaded, again);
    // Both copies came from a.mat and both are called b.mat, so the count is of materials and not
    // of different names.
    EXPECT_EQ(2u, Q_MaterialMgr::GetLoadedCount());
}

TEST_F(Q_MaterialMgrTest, TheNoLoadFlagLeavesTheFileAlone)
{
    folder.Write("water.mat", Named(u"water.mat", 0xFF0000FFu), 5);
    Q_MaterialHandle handle = Q_MaterialMgr::GetMaterial(Q_String(u"water"), nullptr, 1);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(0xFFFFFFFFu, Q_HandleToObject(handle)->diffuse.packed);
    // The default made without loading now owns the name. A later request that does allow loading
    // finds it and does not read the file, so the blue colour stays unseen.
    EXPECT_EQ(handle, Q_MaterialMgr::GetMaterial(Q_String(u"water"), nullptr, 0));
}

TEST_F(Q_MaterialMgrTest, FindAppendsTheExtensionOnlyWhenThereIsNone)
{
    Q_MaterialHandle made = Q_MaterialMgr::GetMaterial(Q_String(u"sand"), nullptr, 1);
    Q_MaterialHandle node = made;
    Q_String name(u"sand");
    // Find works on the caller's string and leaves the extension appended when it succeeds. It
    // answers 1 or 0 and hands the material out through the second argument.
    EXPECT_EQ(1, Q_MaterialMgr::Find(name, &node));
    EXPECT_EQ(made, node);
    EXPECT_EQ("sand.mat", NarrowText(name));
    Q_String other(u"sand.tga");
    EXPECT_EQ(0, Q_MaterialMgr::Find(other, &node));
    // The variable still held the sand material before this search, so null shows that a failed
    // Find clears it. Unlike Load, Find keeps the extension "tga" and does not replace it.
    EXPECT_EQ(nullptr, node);
    EXPECT_EQ("sand.tga", NarrowText(other));
}

TEST_F(Q_MaterialMgrTest, AFileThatDoesNotReadGivesADefaultMaterialOfTheAskedName)
{
    std::vector<uint8_t> shortFile = mat::Build(Named(u"mud.mat", 0xFF112233u), 5);
    // One byte short is enough for the read to fail as a whole.
    shortFile.resize(shortFile.size() - 1);
    folder.WriteBytes("mud.mat", shortFile);
    folder.Write("clay.mat", Named(u"clay.mat", 0xFF112233u), 3);
    mat::Material badRange = Named(u"silt.mat", 0xFF112233u);
    // This file has its full length; the filter value alone makes it fail.
    badRange.minFilter = 9;
    folder.Write("silt.mat", badRange, 1);

    for (const char16_t* name : {u"mud", u"clay", u"silt"}) {
        Q_MaterialHandle first = Q_MaterialMgr::GetMaterial(Q_String(name), nullptr, 0);
        ASSERT_NE(nullptr, first);
        Q_Material* material = Q_HandleToObject(first);
        EXPECT_EQ(NarrowText(Q_String(name)) + ".mat", NarrowText(material->name));
        // White and not the 0xFF112233 of the files: nothing that was read before the failure may
        // remain in the material.
        EXPECT_EQ(0xFFFFFFFFu, material->diffuse.packed);
        EXPECT_EQ(0x36810044u, material->stages[0].word1);
        // Found again without another read, so the pool is not used up.
        EXPECT_EQ(first, Q_MaterialMgr::GetMaterial(Q_String(name), nullptr, 0));
    }
    EXPECT_EQ(3u, Q_MaterialMgr::GetLoadedCount());
}

TEST_F(Q_MaterialMgrTest, WithoutAFolderFilesAreLookedForInTheWorkingDirectory)
{
    folder.Write("rocks/flint.mat", Named(u"flint.mat", 0xFF445566u), 4);
    Q_MaterialMgr::SetMaterialFolder(Q_String());
    // Has to stay alive until the material has been requested, as the path "rocks/flint.mat" is
    // resolved against the current directory.
    WorkingDirectory here(folder.Root());
    const Q_String sub(u"rocks");
    Q_MaterialHandle handle = Q_MaterialMgr::GetMaterial(Q_String(u"flint"), &sub, 0);
    EXPECT_EQ(0xFF445566u, Q_HandleToObject(handle)->diffuse.packed);
}

TEST_F(Q_MaterialMgrTest, AnEmptySubFolderIsNoSubFolder)
{
    folder.Write("moss.mat", Named(u"moss.mat", 0xFF778899u), 5);
    // A pointer to an empty string must act like the null pointer used elsewhere.
    const Q_String empty;
    Q_MaterialHandle handle = Q_MaterialMgr::GetMaterial(Q_String(u"moss"), &empty, 0);
    EXPECT_EQ(0xFF778899u, Q_HandleToObject(handle)->diffuse.packed);
}

TEST_F(Q_MaterialMgrTest, MoreMaterialsThanThePoolHoldsStillWork)
{
    std::set<Q_MaterialHandle> handles;
    // Enough to fill the first pool, then two growth steps, and then ten more, which forces a
    // third.
    const uint32_t count = Q_MaterialMgr::kPoolSize + 2 * Q_MaterialMgr::kGrowSize + 10;
    for (uint32_t i = 0; i < count; ++i) {
        Q_MaterialHandle handle = Q_MaterialMgr::GetMaterial(Q_String(i), nullptr, 1);
        // Looks the handle up at once, so a failure names the exact material at which growing went
        // wrong.
        ASSERT_NE(nullptr, Q_HandleToObject(handle)) << i;
        handles.insert(handle);
    }
    // The set drops duplicates, so a handle given out twice would make it smaller than the count.
    EXPECT_EQ(count, handles.size());
    EXPECT_EQ(count, Q_MaterialMgr::GetLoadedCount());
    EXPECT_EQ("1999.mat",
              NarrowText(Q_HandleToObject(Q_MaterialMgr::GetMaterial(Q_String(1999u), nullptr, 1))->name));
}

TEST_F(Q_MaterialMgrTest, HandlesFindNothingOnceTheManagerIsReleased)
{
    Q_MaterialHandle handle = Q_MaterialMgr::GetMaterial(Q_String(u"old"), nullptr, 1);
    ASSERT_NE(nullptr, Q_HandleToObject(handle));
    Q_MaterialMgr::ReleaseAll();
    EXPECT_EQ(0, Q_MaterialMgr::IsInitialised());
    EXPECT_EQ(nullptr, Q_HandleToObject(handle));
    // Nor after a new start, where the same slot holds a new material.
    Q_MaterialMgr::Init();
    Q_MaterialHandle fresh = Q_MaterialMgr::GetMaterial(Q_String(u"old"), nullptr, 1);
    // The slot is the same again, so it is the issue number that keeps the old handle from
    // reaching the new material. It must not start over with the manager.
    EXPECT_EQ(Q_HandleSlot(handle), Q_HandleSlot(fresh));
    EXPECT_EQ(nullptr, Q_HandleToObject(handle));
    EXPECT_NE(nullptr, Q_HandleToObject(fresh));
    Q_MaterialMgr::ReleaseAll();
    // Nothing is handed out while the manager is not running.
    EXPECT_EQ(nullptr, Q_MaterialMgr::GetMaterial(Q_String(u"old"), nullptr, 1));
    Q_String name(u"old");
    EXPECT_EQ(nullptr, Q_MaterialMgr::Load(name, nullptr));
    EXPECT_EQ(0u, Q_MaterialMgr::GetLoadedCount());
}

TEST_F(Q_MaterialMgrTest, NullAndForeignHandlesFindNothing)
{
    Q_MaterialMgr::GetMaterial(Q_String(u"one"), nullptr, 1);
    EXPECT_EQ(nullptr, Q_HandleToObject(Q_MaterialHandle(nullptr)));
    Q_MaterialHandle made = Q_MaterialMgr::GetMaterial(Q_String(u"two"), nullptr, 1);
    // Made-up handles: a slot past the pool, a slot of a free material, another issue.
    EXPECT_EQ(nullptr, Q_HandleToObject(Q_MakeHandle<Q_MaterialHandleTag>(100000, Q_HandleIssue(made))));
    // Two materials exist at this point, so slot 700 holds none in use.
    EXPECT_EQ(nullptr, Q_HandleToObject(Q_MakeHandle<Q_MaterialHandleTag>(700, Q_HandleIssue(made))));
    EXPECT_EQ(nullptr, Q_HandleToObject(
                           Q_MakeHandle<Q_MaterialHandleTag>(Q_HandleSlot(made), Q_HandleIssue(made) + 1)));
    // An issue of 0 must never match, not even for a slot that is in use.
    EXPECT_EQ(nullptr, Q_HandleToObject(Q_MakeHandle<Q_MaterialHandleTag>(Q_HandleSlot(made), 0)));
}

TEST_F(Q_MaterialMgrTest, InitStartsOverWithAnEmptyFolder)
{
    Q_MaterialMgr::GetMaterial(Q_String(u"one"), nullptr, 1);
    // Called on a running manager: the loaded material and the folder from SetUp are both dropped
    // without a ReleaseAll.
    Q_MaterialMgr::Init();
    EXPECT_EQ(1, Q_MaterialMgr::IsInitialised());
    EXPECT_EQ(0u, Q_MaterialMgr::GetLoadedCount());
    EXPECT_TRUE(Q_MaterialMgr::GetMaterialFolder().IsEmpty());
}

TEST_F(Q_MaterialMgrTest, MaterialsAreReadFromMountedArchivesToo)
{
    std::vector<uint8_t> whole = mat::Build(Named(u"pine.mat", 0xFF224466u), 5);
    std::vector<uint8_t> shortened = mat::Build(Named(u"fir.mat", 0xFF224466u), 5);
    // Cut before it goes into the archive, so the archive itself is intact and the entry unpacks
    // properly, but to three bytes too few.
    shortened.resize(shortened.size() - 3);
    for (zpk::Storage storage : {zpk::Storage::Stored, zpk::Storage::Packed}) {
        SCOPED_TRACE(storage == zpk::Storage::Stored ? "stored" : "packed");
        // Needed in each round. It forgets the materials of the previous one, which would
        // otherwise be found by name without touching the archive, and it clears the material
        // folder.
        Q_MaterialMgr::Init();
        zpk::ZpkWriter archive;
        // Stored with a capital and a backslash but asked for as "models" and "PINE", so the
        // lookup in the archive has to ignore case.
        ASSERT_TRUE(archive.Add("Models\\pine.mat", whole, storage));
        ASSERT_TRUE(archive.Add("Models\\fir.mat", shortened, storage));
        ASSERT_TRUE(archive.Write(folder.Root() / "Models.zpk"));
        const Q_MountHandle mount = Q_File::MountArchive(EnginePath(folder.Root() / "Models.zpk"), 0, 0);
        ASSERT_NE(nullptr, mount);
        // No material folder: the relative path is not on the disk, but in the archive.
        const Q_String sub(u"models");
        Q_MaterialHandle pine = Q_MaterialMgr::GetMaterial(Q_String(u"PINE"), &sub, 0);
        EXPECT_EQ(0xFF224466u, Q_HandleToObject(pine)->diffuse.packed);
        // A shortened entry fails like a shortened file.
        Q_MaterialHandle fir = Q_MaterialMgr::GetMaterial(Q_String(u"fir"), &sub, 0);
        EXPECT_EQ(0xFFFFFFFFu, Q_HandleToObject(fir)->diffuse.packed);
        EXPECT_EQ("fir.mat", NarrowText(Q_HandleToObject(fir)->name));
        // Comes before the next round writes Models.zpk again under the same path.
        Q_File::UnmountArchive(mount);
    }
}
