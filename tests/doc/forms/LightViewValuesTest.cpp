/*
 * Checks the light form: its tree of groups, moving lights between them, editing and creating
 * lights, shadow brightness, and presets. The document's light list is the source; Fill builds the
 * tree from it, and EditLight passes a light's values through a dialog callback and writes them
 * back on success. Directional lights also drive numbered light slots of the terrain, so many
 * tests check both the light and its slot. A test that changes the list itself must call Fill
 * before it reads the tree.
 */
#include "LightViewValues.h"

#include "CEditorLight.h"
#include "CHistoryStep.h"
#include "CLightPreset.h"
#include "DocFixture.h"
#include "DocRecorders.h"
#include "WedDoc.h"

#include "Q_LightMgr.h"
#include "Q_Terrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The document after New: an ambient and a directional light in the scene
// group, two directional lights in the terrain group.
class LightViewValuesTest : public DocEngineFixture {
  protected:
    void SetUp() override
    {
        DocEngineFixture::SetUp();
        // Without a working engine there is no level to make, and the failure of a base method
        // does not leave this one.
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeNewLevel();
        if (HasFatalFailure())
            return;
        // Making the level may count as a change. The flag is cleared so that IsModified later
        // tells only about the test's own edits.
        Doc().SetModifiedFlag(false);
        // The list order is kept within each group; the tests rely on it when they match
        // m_terrain[0] and m_terrain[1] to slots 0 and 1.
        for (const Q_ListNode<CEditorLight*>* node = Doc().m_Lights.head; node; node = node->next)
            (node->item->m_nGroup == CLightGroup::kTerrain ? m_terrain : m_scene).push_back(node->item);
        ASSERT_EQ(m_scene.size(), 2u);
        ASSERT_EQ(m_terrain.size(), 2u);
        m_view.Fill(Doc());
    }
    // Gives the first match in list order, or null, which callers have to check.
    CEditorLight* SceneLightOfType(uint32_t type) const
    {
        for (CEditorLight* light : m_scene)
            if (light->GetType() == type)
                return light;
        return nullptr;
    }
    // A light of its own in the document's list.
    CEditorLight* AddLight(uint32_t type, int32_t group, const char* name = "")
    {
        // The document's list holds the pointer from here on, and the tests do not delete it. The
        // tree is not refreshed, and the name is set without being registered in the document.
        auto* light = new CEditorLight;
        light->m_nGroup = group;
        EXPECT_EQ(light->Create(Doc()), 1);
        light->SetType(type);
        light->m_strName = Q_String(name);
        Doc().m_Lights.AddTail(light);
        return light;
    }
    // Stands in for the dialog: it applies the edit and then answers. With ok false, OnOK is not
    // run at all, as after Cancel; with ok true, OnOK still has the last word. Both arguments are
    // captured by value, so the callback stays usable after this function returns.
    static CLightViewValues::DialogRunner Answer(bool ok, const std::function<void(CLightPropsValues&)>& edit = {})
    {
        return [ok, edit](CLightPropsValues& values) {
            if (edit)
                edit(values);
            return ok && values.OnOK();
        };
    }

    CLightViewValues m_view;
    std::vector<CEditorLight*> m_scene, m_terrain;
};

std::vector<std::string> Texts(const std::vector<CLightTreeItem>& items)
{
    std::vector<std::string> texts;
    for (const CLightTreeItem& item : items)
        texts.emplace_back(item.text.GetAnsi());
    return texts;
}

// Directions may pass through normalising and other float steps, so they are compared within a
// small tolerance.
void ExpectNear(const Q_Vec3& v, const Q_Vec3& expected)
{
    EXPECT_NEAR(v.x, expected.x, 1e-4f);
    EXPECT_NEAR(v.y, expected.y, 1e-4f);
    EXPECT_NEAR(v.z, expected.z, 1e-4f);
}

// A step that makes a point light and takes it away again.
class AddLightStep : public CHistoryStep {
  public:
    explicit AddLightStep(CWedDoc& doc) : m_doc(doc) {}

  protected:
    int32_t RedoOwn() override
    {
        // Each redo makes a new light, so a pointer kept from before an undo no longer refers to
        // the light in the list.
        m_light = new CEditorLight;
        if (!m_light->Create(m_doc))
            return 0;
        m_light->SetType(Q_LIGHT_POINT);
        m_doc.m_Lights.AddTail(m_light);
        return 1;
    }
    int32_t UndoOwn() override
    {
        // The light leaves the list before it is deleted, or the list would keep a dangling
        // pointer.
        m_doc.m_Lights.RemoveValue(m_light);
        delete m_light;
        m_light = nullptr;
        return 1;
    }

  private:
    CWedDoc& m_doc;
    CEditorLight* m_light = nullptr;
};

} // namespace

TEST_F(LightViewValuesTest, TheTreeHoldsTheGroupsWithTheTerrainUnderTheScene)
{
    CEditorLight* special = AddLight(Q_LIGHT_POINT, CLightGroup::kUnits, "Torch");
    m_view.Fill(Doc());
    const auto& roots = m_view.m_Tree.Roots();
    ASSERT_EQ(roots.size(), 2u);
    const CLightTreeItem& scene = roots[0];
    EXPECT_EQ(scene.text, Q_String("Lights In Scene"));
    EXPECT_EQ(scene.image, 5);
    EXPECT_EQ(scene.selectedImage, 4);
    EXPECT_EQ(scene.light, nullptr);
    // Two scene lights and the Terrain folder, which comes last.
    ASSERT_EQ(scene.children.size(), 3u);
    const CLightTreeItem& terrain = scene.children.back();
    EXPECT_EQ(terrain.text, Q_String("Terrain"));
    EXPECT_EQ(terrain.group, CLightGroup::kTerrain);
    ASSERT_EQ(terrain.children.size(), 2u);
    EXPECT_EQ(terrain.children[0].light, m_terrain[0]);
    EXPECT_EQ(terrain.children[1].light, m_terrain[1]);
    // A light of another group gets no folder; it stands as a root of its own beside the scene.
    EXPECT_EQ(roots[1].light, special);
    EXPECT_EQ(roots[1].text, Q_String("Torch"));
    // The tree is walked from top to bottom: scene lights, then those in the Terrain folder, then
    // the top-level light.
    EXPECT_EQ(m_view.m_Tree.Lights(),
              (std::vector<CEditorLight*>{m_scene[0], m_scene[1], m_terrain[0], m_terrain[1], special}));
}

TEST_F(LightViewValuesTest, ALightWithoutANameShowsItsTypeAndItsImage)
{
    struct Case {
        uint32_t type;
        const char* text;
        int32_t image;
    } const cases[] = {{Q_LIGHT_POINT, "Point Light", 0},
                       {Q_LIGHT_SPOT, "Spot Light", 1},
                       {Q_LIGHT_DIRECTIONAL, "Directional Light", 2},
                       {Q_LIGHT_AMBIENT, "Ambient Light", 3}};
    CEditorLight* light = AddLight(Q_LIGHT_POINT, CLightGroup::kObjects);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        light->SetType(c.type);
        m_view.Fill(Doc());
        // The item is looked up again after every Fill, because an older pointer may refer to an
        // item of the former tree.
        const CLightTreeItem* item = m_view.m_Tree.Find(light);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text, Q_String(c.text));
        EXPECT_EQ(item->image, c.image);
        EXPECT_EQ(item->selectedImage, c.image);
    }
}

TEST_F(LightViewValuesTest, RefreshingRenamesReiconsAndDropsLightsThatLeft)
{
    CEditorLight* light = AddLight(Q_LIGHT_POINT, CLightGroup::kScene, "Lamp");
    m_view.Fill(Doc());
    light->m_strName = Q_String("Lantern");
    light->SetType(Q_LIGHT_AMBIENT);
    m_scene[1]->m_strName = Q_String();
    // The text is copied before the refresh. A light whose name is now empty must keep the text it
    // showed, not fall back to another one.
    const Q_String before = m_view.m_Tree.Find(m_scene[1])->text;
    // The light is out of the list only while Refresh runs and is put back straight after, so the
    // document has all its lights again. The tree must still lack it, since it changes only on
    // Fill or Refresh.
    Doc().m_Lights.RemoveValue(m_terrain[1]);
    m_view.m_Tree.Refresh(Doc());
    Doc().m_Lights.AddTail(m_terrain[1]);
    EXPECT_EQ(m_view.m_Tree.Find(light)->text, Q_String("Lantern"));
    EXPECT_EQ(m_view.m_Tree.Find(light)->image, 3);
    EXPECT_EQ(m_view.m_Tree.Find(m_scene[1])->text, before);
    EXPECT_EQ(m_view.m_Tree.Find(m_terrain[1]), nullptr);
    EXPECT_NE(m_view.m_Tree.Find(m_terrain[0]), nullptr);
}

TEST_F(LightViewValuesTest, OnlyLightsOutsideTheTerrainMoveAndOnlyIntoTheScene)
{
    CEditorLight* unitLight = AddLight(Q_LIGHT_POINT, CLightGroup::kUnits);
    // A null light stands for a folder. Being draggable is not enough for a drop: the target must
    // be the scene, and the light must not be there already.
    struct Case {
        const char* label;
        const CEditorLight* light;
        int32_t folder;
        bool drag, drop;
    } const cases[] = {
        {"a group folder", nullptr, CLightGroup::kScene, false, false},
        {"a terrain light", m_terrain[0], CLightGroup::kScene, false, false},
        {"onto the terrain", unitLight, CLightGroup::kTerrain, true, false},
        {"onto its own group", m_scene[0], CLightGroup::kScene, true, false},
        {"a top-level light onto the scene", unitLight, CLightGroup::kScene, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CLightTree::CanDrag(c.light), c.drag);
        EXPECT_EQ(CLightTree::CanDrop(c.light, c.folder), c.drop);
    }
}

TEST_F(LightViewValuesTest, ATopLevelLightDroppedOnTheSceneJoinsItsGroupAsItsLastLight)
{
    CEditorLight* unitLight = AddLight(Q_LIGHT_POINT, CLightGroup::kUnits);
    // This light is later in the list than the unit light. The drop must therefore change the
    // order too, not just the group, for the unit light to come last.
    AddLight(Q_LIGHT_POINT, CLightGroup::kScene, "After");
    m_view.Fill(Doc());
    EXPECT_FALSE(m_view.m_Tree.Drop(Doc(), unitLight, CLightGroup::kTerrain));
    EXPECT_EQ(unitLight->m_nGroup, CLightGroup::kUnits);
    ASSERT_TRUE(m_view.m_Tree.Drop(Doc(), unitLight, CLightGroup::kScene));
    EXPECT_EQ(unitLight->m_nGroup, CLightGroup::kScene);
    const auto& roots = m_view.m_Tree.Roots();
    // The unit light was the only other root, so just the scene is left.
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(Texts(roots[0].children).back(), "Terrain");
    // The last child is the Terrain folder, so the last light is the one before it.
    EXPECT_EQ(roots[0].children[roots[0].children.size() - 2].light, unitLight);
    // The presets write the lights as the tree shows them.
    EXPECT_EQ(CLightPreset::LightsInToolOrder(Doc()), m_view.m_Tree.Lights());
}

TEST_F(LightViewValuesTest, EditingADirectionalLightDrivesTheTerrainLightOfItsPlaceInTheTree)
{
    Q_Terrain* terrain = Doc().GetTerrain();
    ASSERT_NE(terrain, nullptr);
    CEditorLight* objectLight = SceneLightOfType(Q_LIGHT_DIRECTIONAL);
    ASSERT_NE(objectLight, nullptr);
    struct Case {
        const char* label;
        CEditorLight* light;
        uint32_t slot;
    } const cases[] = {{"the first terrain light", m_terrain[0], 0},
                       {"the second terrain light", m_terrain[1], 1},
                       {"a scene light", objectLight, 2}};
    // The shade grows to 0.3, 0.5 and 0.7, so a slot cannot pass with the colour of an earlier
    // case.
    float shade = 0.1f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        shade += 0.2f;
        HintRecorder hints(Doc());
        // The callback takes shade by reference and runs within this call, so it sees the value of
        // the current case.
        const bool ok = m_view.EditLight(Doc(), *c.light, Answer(true, [&](CLightPropsValues& values) {
                                             values.m_vDirection = Q_Vec3(0.0f, 0.0f, -1.0f);
                                             values.m_Diffuse = Q_Color(shade, shade, shade, 1.0f);
                                         }),
                                         nullptr);
        ASSERT_TRUE(ok);
        EXPECT_EQ(c.light->GetType(), Q_LIGHT_DIRECTIONAL);
        // The terrain lights drive slots 0 and 1 by their order in the tree, and the scene's
        // directional light drives slot 2.
        ExpectNear(terrain->m_lights[c.slot].direction, Q_Vec3(0.0f, 0.0f, -1.0f));
        EXPECT_NEAR(terrain->m_lights[c.slot].color.r, shade, 1e-3f);
        EXPECT_TRUE(Doc().IsModified());
        EXPECT_EQ(hints.Hints(), (std::vector<HintRecorder::Hint>{{WedOrigin::kRasterView, WedHint::kLightsChanged}}));
    }
}

TEST_F(LightViewValuesTest, ACancelledEditChangesNothingAndGivesTheNameBack)
{
    CEditorLight* light = AddLight(Q_LIGHT_POINT, CLightGroup::kScene, "Lamp");
    // AddLight does not register the name, so it is done here; the check after Cancel then shows
    // that the name is still taken.
    Doc().RegisterName(light->m_strName);
    light->SetRange(5.0f);
    // The callback does change the range and the name before it answers no, so the test proves
    // that these edits stay in the dialog values.
    const bool ok = m_view.EditLight(Doc(), *light, Answer(false, [](CLightPropsValues& values) {
                                         values.m_fRange = 9.0f;
                                         values.m_Name.m_strName = Q_String("Other");
                                     }),
                                     nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(light->GetRange(), 5.0f);
    EXPECT_EQ(light->m_strName, Q_String("Lamp"));
    EXPECT_TRUE(Doc().IsNameRegistered(Q_String("Lamp")));
    EXPECT_FALSE(Doc().IsModified());
}

TEST_F(LightViewValuesTest, EditingAPointLightTurnsTheCameraAndClampsItsRange)
{
    // The fake view must exist before the edit, because turning the camera is the first call it is
    // expected to record.
    FakeViewServices view(Doc());
    CEditorLight* light = AddLight(Q_LIGHT_POINT, CLightGroup::kScene);
    light->SetPosition(Q_Vec3(10.0f, 20.0f, 3.0f));
    ASSERT_TRUE(m_view.EditLight(Doc(), *light, Answer(true, [](CLightPropsValues& values) {
                                     values.m_fRange = 25.0f;
                                     values.m_nTypeIndex = CLightPropsValues::kAmbient;
                                 }),
                                 nullptr));
    EXPECT_EQ(view.Calls().front(), "SetCameraTarget 10.000000 20.000000 3.000000");
    // 25 is above the limit and comes back as 20.
    EXPECT_EQ(light->GetRange(), 20.0f);
    EXPECT_EQ(light->GetType(), Q_LIGHT_AMBIENT);
}

TEST_F(LightViewValuesTest, TheTrackballPointsADirectionalLightAtOnce)
{
    FakeViewServices view(Doc());
    Q_Terrain* terrain = Doc().GetTerrain();
    CEditorLight* light = m_terrain[0];
    bool sawLive = false;
    const bool ok = m_view.EditLight(Doc(), *light, [&](CLightPropsValues& values) {
        // The callback is noted and tested before use, since calling an empty std::function
        // throws. The result is checked outside, after the edit has ended.
        sawLive = bool(values.m_LiveDirection);
        if (values.m_LiveDirection)
            values.m_LiveDirection(Q_Vec3(0.0f, 1.0f, 0.0f));
        return false;
    },
                                     nullptr);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(sawLive);
    // What the trackball did stays, even after Cancel.
    ExpectNear(light->GetDirection(), Q_Vec3(0.0f, -1.0f, 0.0f));
    ExpectNear(terrain->m_lights[0].direction, Q_Vec3(0.0f, -1.0f, 0.0f));
    ExpectNear(m_view.m_Props.m_vDirection, Q_Vec3(0.0f, -1.0f, 0.0f));
    EXPECT_TRUE(Doc().IsModified());
}

TEST_F(LightViewValuesTest, TheTrackballShowingTheLightsOwnDirectionChangesNothing)
{
    FakeViewServices view(Doc());
    CEditorLight* light = m_terrain[1];
    light->SetDirection(Q_Vec3(0.0f, 0.0f, -1.0f));
    m_view.EditLight(Doc(), *light, [&](CLightPropsValues& values) {
        // Turned round this is (0, 0, -1), which the light already has. Merely showing the
        // direction must not mark the document as modified.
        values.m_LiveDirection(Q_Vec3(0.0f, 0.0f, 1.0f));
        return false;
    },
                     nullptr);
    ExpectNear(light->GetDirection(), Q_Vec3(0.0f, 0.0f, -1.0f));
    EXPECT_FALSE(Doc().IsModified());
}

TEST_F(LightViewValuesTest, ANewLightIsRefusedAtSevenAndUndoneWhenItsEditIsCancelled)
{
    MessageRecorder messages(Doc());
    const uint32_t before = Doc().m_Lights.count;
    // NewLight gets a factory rather than a step, so each call can work with a fresh one.
    const auto makeStep = [this]() -> CHistoryStep* { return new AddLightStep(Doc()); };
    // The step adds the light first and the dialog edits it afterwards; on Cancel the step is
    // undone, which brings the count back without a message.
    EXPECT_FALSE(m_view.NewLight(Doc(), makeStep, Answer(false), nullptr));
    EXPECT_EQ(Doc().m_Lights.count, before);
    EXPECT_TRUE(messages.Messages().empty());

    ASSERT_TRUE(m_view.NewLight(Doc(), makeStep, Answer(true), nullptr));
    EXPECT_EQ(Doc().m_Lights.count, before + 1);
    // The new light is at the tail of the list, and NewLight must have brought it into the tree
    // without a Fill from here.
    EXPECT_NE(m_view.m_Tree.Find(Doc().m_Lights.tail->item), nullptr);

    while (Doc().m_Lights.count < CLightViewValues::kMaxLights)
        AddLight(Q_LIGHT_POINT, CLightGroup::kScene);
    // The dialog would say yes here, so the refusal can come only from the limit.
    EXPECT_FALSE(m_view.NewLight(Doc(), makeStep, Answer(true), nullptr));
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Sorry, you have placed the maximum number of lights."}));
    EXPECT_EQ(Doc().m_Lights.count, CLightViewValues::kMaxLights);
}

TEST_F(LightViewValuesTest, TheShadowTrackbarSetsTheTerrainsShadowBrightness)
{
    Q_Terrain* terrain = Doc().GetTerrain();
    terrain->m_fShadowBrightness = 0.25f;
    m_view.Fill(Doc());
    // The trackbar counts in hundredths: 0.25 shows as 25, and 70 is stored as 0.7.
    EXPECT_EQ(m_view.m_nShadowBrightness, 25);
    m_view.OnShadowScrolled(Doc(), 70);
    EXPECT_FLOAT_EQ(terrain->m_fShadowBrightness, 0.7f);
}

TEST_F(LightViewValuesTest, APresetSavedAndLoadedFromTheViewRestoresLightsAndBrightness)
{
    Q_Terrain* terrain = Doc().GetTerrain();
    m_terrain[1]->SetDiffuse(Q_Color(0.2f, 0.4f, 0.6f, 1.0f));
    m_terrain[1]->SetDirection(Q_Vec3(0.0f, 0.0f, -1.0f));
    m_view.OnShadowScrolled(Doc(), 35);
    const Q_String path = EnginePath(Folder() / "Evening.slp");
    ASSERT_TRUE(m_view.SavePreset(Doc(), path));

    // Everything that was saved is now set to something else, so the values checked below can come
    // only from the file.
    m_terrain[1]->SetDiffuse(Q_Color(1.0f, 1.0f, 1.0f, 1.0f));
    m_terrain[1]->SetDirection(Q_Vec3(1.0f, 0.0f, 0.0f));
    m_view.OnShadowScrolled(Doc(), 90);
    Doc().SetModifiedFlag(false);
    // Made after the edits, so it records just the one hint of the load.
    HintRecorder hints(Doc());
    ASSERT_TRUE(m_view.LoadPreset(Doc(), path, nullptr));
    EXPECT_NEAR(m_terrain[1]->GetDiffuse().g, 0.4f, 1e-3f);
    ExpectNear(m_terrain[1]->GetDirection(), Q_Vec3(0.0f, 0.0f, -1.0f));
    ExpectNear(terrain->m_lights[1].direction, Q_Vec3(0.0f, 0.0f, -1.0f));
    // The trackbar value must follow the terrain; otherwise the form would go on showing 90.
    EXPECT_EQ(m_view.m_nShadowBrightness, 35);
    EXPECT_FLOAT_EQ(terrain->m_fShadowBrightness, 0.35f);
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(hints.Codes(), (std::vector<WedHint>{WedHint::kLightsChanged}));
}

TEST_F(LightViewValuesTest, AFileThatIsNoPresetSaysSoAndChangesNothing)
{
    MessageRecorder messages(Doc());
    const auto path = Folder() / "notes.txt";
    // The stream is a temporary that closes at the end of this statement, so the text is in the
    // file before the load reads it.
    std::ofstream(path) << "not a preset at all, but long enough to look like one's header";
    m_view.OnShadowScrolled(Doc(), 60);
    Doc().SetModifiedFlag(false); // the brightness is an edit of its own
    const Q_Color diffuse = m_terrain[0]->GetDiffuse();
    EXPECT_FALSE(m_view.LoadPreset(Doc(), EnginePath(path), nullptr));
    EXPECT_EQ(messages.Messages().size(), 1u);
    // 60 was set just before, so a load that reset the brightness before it checked the file would
    // show up here.
    EXPECT_EQ(m_view.m_nShadowBrightness, 60);
    EXPECT_EQ(m_terrain[0]->GetDiffuse().packed, diffuse.packed);
    EXPECT_FALSE(Doc().IsModified());
}

TEST_F(LightViewValuesTest, RestoringTheDefaultsRebuildsTheTreeFromTheDefaultLights)
{
    AddLight(Q_LIGHT_POINT, CLightGroup::kScene, "Extra");
    // The extra light is put into the tree first, so that its absence later shows a real rebuild.
    m_view.Fill(Doc());
    m_view.RestoreDefaults(Doc());
    const Q_Terrain* terrain = Doc().GetTerrain();
    // Both directions have length 1; the second has equal parts of 1 / sqrt(3), about 0.5774.
    ExpectNear(terrain->m_lights[0].direction, Q_Vec3(0.6337f, -0.6337f, -0.4436f));
    ExpectNear(terrain->m_lights[1].direction, Q_Vec3(0.5774f, 0.5774f, -0.5774f));
    EXPECT_EQ(Doc().m_Lights.count, 4u);
    // The lights are read through the tree here, not through m_scene and m_terrain, which were
    // filled before the defaults were restored.
    EXPECT_EQ(m_view.m_Tree.Lights().size(), 4u);
    for (CEditorLight* light : m_view.m_Tree.Lights())
        EXPECT_NE(light->m_strName, Q_String("Extra"));
}
