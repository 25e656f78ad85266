/*
 * Checks which material each debug shape uses once the material manager is running. Every case
 * draws through the recorder, then reads the name of the recorded material and its place among the
 * calls. Most shapes set their named material and clear it after drawing, whereas the shared line
 * and the flag hold theirs as members and follow a different order. The manager is started and
 * released around each test, so loaded counts do not carry over.
 */
#include "RUTRecorder.h"

#include "Q_Color.h"
#include "Q_MaterialMgr.h"
#include "Q_RUTAxis.h"
#include "Q_RUTBox.h"
#include "Q_RUTFlag.h"
#include "Q_RUTGrid.h"
#include "Q_RUTLine.h"
#include "Q_RUTSphere.h"
#include "Q_RutMesh.h"

#include <algorithm>
#include <functional>

namespace {

// The shapes with the material manager running: every named material comes
// back (a default one of that name, as there are no files).
class Q_RUT : public RUTRecorder {
  protected:
    // The recorder is ready before the manager starts, and TearDown releases the materials before
    // the recorder goes, in reverse order.
    void SetUp() override
    {
        RUTRecorder::SetUp();
        Q_MaterialMgr::Init();
    }
    void TearDown() override
    {
        Q_MaterialMgr::ReleaseAll();
        RUTRecorder::TearDown();
    }

    // No material and a material without a name give different strings, so a failed comparison
    // tells the two apart.
    static std::string NameOf(const Q_Material* material)
    {
        if (!material)
            return "(none)";
        const char* name = material->name.GetAnsi();
        return name ? name : "";
    }
};

} // namespace

TEST_F(Q_RUT, NamedShapesSetTheMaterialOfTheirNameBeforeTheDrawAndClearItAfter)
{
    struct Case {
        const char* material;
        std::function<void()> draw;
    } cases[] = {
        {"Q_RUTAxis.mat", [] { Q_RUTDrawAxis(1.0f, 1.0f); }},
        {"Q_RUTGrid.mat", [] { Q_RUTDrawGrid(4.0f, 4.0f, 1.0f, Q_Color::White); }},
        {"Q_RUTBox.mat", [] { Q_RUTDrawBox(1.0f, 1.0f, 1.0f, Q_Color::White); }},
        {"Q_RUTSphere.mat", [] { Q_RUTDrawSphere(1.0f, Q_Color::White, nullptr, 0, 0); }},
        {"Q_RUTSphere.mat", [] { Q_RUTDrawWireSphere(1.0f, 0xFFFFFFFFu, 4, 5); }},
        {"Q_RutMesh.mat",
         [] {
             Q_RutMesh mesh;
             mesh.AddTriangle(Q_Vec3(0, 0, 0), Q_Vec3(1, 0, 0), Q_Vec3(0, 1, 0), Q_Color::White);
             mesh.Draw();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.material);
        calls.clear();
        c.draw();
        std::vector<std::string> names = Names();
        auto set = std::find(names.begin(), names.end(), "SetMaterial");
        // Searching backwards from position 0 can match only at the start, so this finds the first
        // name beginning with Draw, whether it is a line list, a line strip or a triangle list.
        auto draw = std::find_if(names.begin(), names.end(),
                                 [](const std::string& n) { return n.rfind("Draw", 0) == 0; });
        ASSERT_NE(set, names.end());
        EXPECT_LT(set, draw);
        // Names are taken in call order, so the position found there also picks the recorded call
        // that carries the material.
        EXPECT_EQ(NameOf(calls[size_t(set - names.begin())].material), c.material);
        EXPECT_EQ(calls.back().name, "ClearMaterial");
        // One set and one clear must cover the whole shape, even the wire sphere with its nine
        // strips.
        EXPECT_EQ(Calls("SetMaterial").size(), 1u);
        EXPECT_EQ(Calls("ClearMaterial").size(), 1u);
    }
}

TEST_F(Q_RUT, TheSameNameGivesTheSameMaterialOnEveryDraw)
{
    Q_RUTDrawBox(1.0f, 1.0f, 1.0f, Q_Color::White);
    Q_RUTDrawBox(2.0f, 2.0f, 2.0f, Q_Color::White);
    std::vector<RUTCall> set = Calls("SetMaterial");
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0].material, set[1].material);
    // Two draws leave one loaded material, so the second found the first by name instead of
    // creating another.
    EXPECT_EQ(Q_MaterialMgr::GetLoadedCount(), 1u);
}

TEST_F(Q_RUT, SharedLineTakesTheLineMaterialAsItsOwnAndClearsNothing)
{
    Q_RUTDrawLine(Q_Vec3(0, 0, 0), Q_Vec3(1, 0, 0), Q_Color::White);
    // The material is the line's own member, so Draw takes the path that sets it without a clear;
    // it is still current after the call.
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"SetMaterial", "SetLighting", "DrawLineList", "SetLighting"}));
    EXPECT_EQ(NameOf(calls[0].material), "Q_RUTLine.mat");
}

TEST_F(Q_RUT, FlagDrawsPlateAndPennantWithTheFlagMaterial)
{
    Q_RUTDrawFlag(Q_Vec3(0, 0, 0), Q_Vec3(1, 0, 0), Q_Color::White);
    std::vector<RUTCall> set = Calls("SetMaterial");
    // Once for the flag, once again as the plate's own material.
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(NameOf(set[0].material), "RUTFLAG.mat");
    // Both pointers are equal, so the plate shares the flag's material instead of having one of
    // its own.
    EXPECT_EQ(set[1].material, set[0].material);
    // The pole has no material of its own: the only clear comes with it.
    EXPECT_EQ(Calls("ClearMaterial").size(), 1u);
}
