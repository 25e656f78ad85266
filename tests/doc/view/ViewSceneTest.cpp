/*
 * Draws small maps through CViewScene::Render and judges the result by the pixels read back from
 * the window. The fixture makes a 16 by 16 terrain, aims the camera and collects the visible
 * patches; a test then changes the terrain or a CViewSceneState, draws, and mostly compares the
 * frame with a plain one. Scene, host and terrain live through a whole test, so what one frame
 * leaves behind would show in the next. Other tests check the overlay mesh, the highlight colours,
 * the info lines, and a level made by the document.
 */
#include "ViewScene.h"

#include "ViewInfo.h"
#include "ViewInput.h"

#include "PngWriter.h"
#include "DocFixture.h"
#include "ViewCamera.h"
#include "ViewFixture.h"
#include "WedDoc.h"

#include <array>
#include <filesystem>
#include <string>

namespace {

// A host that counts the document's draws.
class CountingHost : public CViewSceneHost {
  public:
    // The counts add up over the host's life and are not reset, so a test that expects exact
    // numbers draws a single frame.
    int collects = 0, objects = 0, sounds = 0, lights = 0;
    // At -1 no column of the map matches, so every tile is open.
    int32_t closedColumn = -1; // a column of tiles closed by the terrain
    void CollectVisible(const CViewSceneState&) override { ++collects; }
    void DrawVisibleObjects() override { ++objects; }
    void DrawVisibleSounds() override { ++sounds; }
    void DrawVisibleLights() override { ++lights; }
    bool HasPassabilityGrid(int32_t) override { return true; }
    int32_t GetPassabilityClass(uint32_t column, uint32_t) override
    {
        // The row is ignored: a closed column is closed over the map's whole depth.
        return static_cast<int32_t>(column) == closedColumn ? 1 : 0;
    }
};

// Pixels are packed as 0xAARRGGBB. The cast drops what lies above the wanted byte: 0xFFFF0000 >>
// 16 is 0xFFFF, which becomes 0xFF.
uint8_t Red(uint32_t p)
{
    return static_cast<uint8_t>(p >> 16);
}
uint8_t Green(uint32_t p)
{
    return static_cast<uint8_t>(p >> 8);
}
uint8_t Blue(uint32_t p)
{
    return static_cast<uint8_t>(p);
}

class ViewSceneTest : public ViewFixture {
  protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it has to be
        // asked for here before the terrain is made.
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeTerrain(16, 16);
        // Straight down onto the map's centre, close enough that the map fills the middle.
        Aim(Q_Vec3(16.0f, 16.0f, 0.0f), 40.0f, -90.0f, 0.5f);
        // What is visible depends on the camera, so this follows Aim. A test that aims again has
        // to collect again.
        terrain->CollectVisiblePatches();
    }

    // Renders one frame, presents it and returns the pixels read back after that. The picture's
    // name comes without its extension.
    std::vector<uint32_t> Draw(const CViewSceneState& state, const char* picture)
    {
        scene.Render(state, host, nullptr, 0.1f, 0);
        Rast_Present();
        std::vector<uint32_t> pixels = window->ReadPixels();
        // Beside the test program in the build folder, for a person to look at.
        const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        WritePng((folder / (std::string(picture) + ".png")).string(), kWidth, kHeight, pixels);
        return pixels;
    }
    uint32_t At(const std::vector<uint32_t>& pixels, int32_t x, int32_t y) const
    {
        // Rows lie one after another without padding, so (2, 2) is item 2 * kWidth + 2. Nothing
        // checks the range; callers keep x below kWidth and y below kHeight.
        return pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)];
    }
    // A fresh state each time, so that an option set for one frame does not reach the next. It
    // only borrows the fixture's terrain.
    CViewSceneState State()
    {
        CViewSceneState state;
        state.pTerrain = terrain.get();
        return state;
    }

    CViewScene scene;
    CountingHost host;
};

TEST_F(ViewSceneTest, WithoutAMapOnlyTheGreyBackgroundIsDrawn)
{
    CViewSceneState state;
    const std::vector<uint32_t> pixels = Draw(state, "ViewScene_NoMap");
    for (const auto& [x, y] :
         std::array<std::pair<int, int>, 3>{{{2, 2}, {kWidth - 3, kHeight - 3}, {30, 120}}}) {
        // Two opposite corners and a point between them stand for the whole picture; each channel
        // may be off by one from rounding.
        const uint32_t p = At(pixels, x, y);
        EXPECT_NEAR(Red(p), 0x80, 1);
        EXPECT_NEAR(Green(p), 0x80, 1);
        EXPECT_NEAR(Blue(p), 0x80, 1);
    }
    // With no terrain in the state, neither the collecting nor the drawing of objects may reach
    // the document.
    EXPECT_EQ(host.collects, 0);
    EXPECT_EQ(host.objects, 0);
}

TEST_F(ViewSceneTest, TheTerrainFillsTheMiddleOfTheViewAndTheDocumentDrawsItsThings)
{
    const std::vector<uint32_t> pixels = Draw(State(), "ViewScene_Terrain");
    const uint32_t middle = At(pixels, kWidth / 2 + 10, kHeight / 2 + 10);
    // The background has 0x80 in all three channels, so one differing channel is enough to tell
    // ground from background.
    EXPECT_FALSE(Red(middle) == 0x80 && Green(middle) == 0x80 && Blue(middle) == 0x80);
    EXPECT_GT(scene.GetCounts().nGroundTriangles, 0u);
    EXPECT_EQ(host.collects, 1);
    EXPECT_EQ(host.objects, 1);
    EXPECT_EQ(host.sounds, 1);
    EXPECT_EQ(host.lights, 1);
}

TEST_F(ViewSceneTest, AFootprintHighlightReddensItsVerticesAndTheNextFrameTakesItBack)
{
    // A dark ground, so that the highlight shows.
    for (uint32_t i = 0; i < terrain->m_nVertexColumns * terrain->m_nVertexRows; ++i)
        terrain->m_pVertices[i].color = 0xFF303030u;
    // The colours were written straight into the vertices; the patches have to be refreshed before
    // a frame can show them.
    terrain->RefreshAllPatches(1, 1);
    const std::vector<uint32_t> plain = Draw(State(), "ViewScene_Plain");
    // Every vertex of the map under a full-weight brush.
    std::vector<CViewHighlight> footprint;
    // Each entry pairs a vertex index with its highlight colour. Sixteen tiles have 17 vertices a
    // side, so the indices run from 0 to 288.
    for (uint32_t i = 0; i < terrain->m_nVertexColumns * terrain->m_nVertexRows; ++i)
        footprint.push_back({i, CViewScene::FootprintSpecular(1.0f)});
    CViewSceneState state = State();
    state.footprint = footprint;
    const std::vector<uint32_t> lit = Draw(state, "ViewScene_Footprint");
    const int32_t x = kWidth / 2 + 10, y = kHeight / 2 + 10;
    EXPECT_GT(Red(At(lit, x, y)), Red(At(plain, x, y)));
    // The full-weight highlight is 0xFFFF0000, with nothing in green, so green has to stay exactly
    // the same while red rises.
    EXPECT_EQ(Green(At(lit, x, y)), Green(At(plain, x, y)));
    // The same scene object draws without a footprint. An exact match with the first frame shows
    // that no highlight stayed in the terrain.
    const std::vector<uint32_t> again = Draw(State(), "ViewScene_Restored");
    EXPECT_EQ(At(again, x, y), At(plain, x, y));
}

TEST_F(ViewSceneTest, HighlightColoursFollowTheWeightAndTheSelectionEdge)
{
    // The weight goes into the red byte alone and the alpha stays full: 0 gives opaque black, 1
    // gives opaque red.
    EXPECT_EQ(CViewScene::FootprintSpecular(0.0f), 0xFF000000u);
    EXPECT_EQ(CViewScene::FootprintSpecular(1.0f), 0xFFFF0000u);
    EXPECT_EQ(CViewScene::SelectionSpecular(false), 0xFFFF00FFu);
    // Compared through Q_Color's own packing, so the test does not depend on how 0.75 is rounded
    // to a byte.
    EXPECT_EQ(CViewScene::SelectionSpecular(true), Q_Color(0.75f, 0.0f, 0.75f, 0.75f).packed);
}

TEST_F(ViewSceneTest, ThePassabilityOverlayCoversTheClosedTilesOfTheVisibleBlocks)
{
    host.closedColumn = 3;
    scene.BuildPassabilityOverlay(*terrain, host);
    // Column 3 of a 16-row map: two triangles a tile.
    const Q_RutMesh& mesh = scene.GetOverlayMesh();
    // 16 tiles * 2 triangles * 3 vertices = 96; triangles share no vertices.
    ASSERT_EQ(mesh.vertices.count, 16u * 2u * 3u);
    for (uint32_t i = 0; i < mesh.vertices.count; ++i) {
        const Q_RutMeshVertex& v = mesh.vertices.items[i];
        // A tile is 2 units wide, so column 3 runs from x = 6 to x = 8. Both values are exact in a
        // float and can be compared directly.
        EXPECT_TRUE(v.x == 6.0f || v.x == 8.0f);
        // The ground is flat at height 0, so the overlay floats 0.05 above it.
        EXPECT_FLOAT_EQ(v.z, 0.05f);
    }
}

// How many pixels of the picture are plainly green.
int GreenPixels(const std::vector<uint32_t>& pixels)
{
    // The bytes are widened to int before 60 is added, so a bright red or blue cannot wrap round.
    // A grey pixel has equal channels and is not counted.
    int n = 0;
    for (uint32_t p : pixels)
        if (Green(p) > Red(p) + 60 && Green(p) > Blue(p) + 60)
            ++n;
    return n;
}

TEST_F(ViewSceneTest, ShownNormalsAreGreenLinesFromTheCornersOfTheVisibleBlocks)
{
    // A dark ground seen at a slant, so that the upright normals show as lines.
    for (uint32_t i = 0; i < terrain->m_nVertexColumns * terrain->m_nVertexRows; ++i)
        terrain->m_pVertices[i].color = 0xFF303030u;
    terrain->RefreshAllPatches(1, 1);
    Aim(Q_Vec3(16.0f, 16.0f, 0.0f), 30.0f, -90.0f, 45.0f);
    // The camera has moved since SetUp, so the list of visible patches made there no longer fits.
    terrain->CollectVisiblePatches();
    const std::vector<uint32_t> plain = Draw(State(), "ViewScene_NoNormals");
    CViewSceneState state = State();
    state.bShowNormals = true;
    const std::vector<uint32_t> normals = Draw(state, "ViewScene_Normals");
    // No green in the plain frame means that all green in the other comes from the normals.
    EXPECT_EQ(GreenPixels(plain), 0);
    EXPECT_GT(GreenPixels(normals), 100);
    // Nine lines a visible block.
    EXPECT_EQ(CViewScene::DrawNormals(*terrain), 9u * terrain->m_visibleBlocks.count);
}

// The cases drag between the same two corners, (40, 30) and (160, 120), so one set of probe points
// serves them all.
struct BoxCase {
    const char* name;
    int32_t box[4]; // as the tools leave it: anchor, then the pointer
};

TEST_F(ViewSceneTest, AnActiveSelectionBoxIsDrawnOverTheSceneWhicheverWayItWasDragged)
{
    const BoxCase cases[] = {
        {"down-right", {40, 30, 160, 120}},
        {"up-left", {160, 120, 40, 30}},
        {"up-right", {40, 120, 160, 30}},
    };
    // A dark ground, and a light one: the box shows on both.
    for (const uint32_t ground : {0xFF303030u, 0xFFF0F0F0u}) {
        for (uint32_t i = 0; i < terrain->m_nVertexColumns * terrain->m_nVertexRows; ++i)
            terrain->m_pVertices[i].color = ground;
        terrain->RefreshAllPatches(1, 1);
        // Drawn anew for each ground, as the boxed frames are compared with it pixel by pixel.
        const std::vector<uint32_t> plain = Draw(State(), "ViewScene_NoBox");
        for (const BoxCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (ground == 0xFF303030u ? " dark" : " light"));
            CViewSceneState state = State();
            // The state points into the cases array, which outlives the draw.
            state.pSelectionBox = c.box;
            const std::vector<uint32_t> boxed = Draw(state, "ViewScene_Box");
            // Inside, the scene shows through a light veil (on the light
            // ground it cannot get much lighter).
            for (const auto& [x, y] : std::array<std::pair<int, int>, 3>{{{50, 40}, {100, 75}, {150, 110}}}) {
                // On the dark ground the veil has to add at least 8. The light ground is at 0xF0,
                // only 15 below the top, so there it merely must not get darker.
                EXPECT_GE(Red(At(boxed, x, y)), Red(At(plain, x, y)) + (ground == 0xFF303030u ? 8 : 0))
                    << x << "," << y;
                EXPECT_GE(Blue(At(boxed, x, y)), Blue(At(plain, x, y)) + (ground == 0xFF303030u ? 8 : 0))
                    << x << "," << y;
            }
            // The border: a white line on the edge, a dark one inside it.
            for (const auto& [x, y] :
                 std::array<std::pair<int, int>, 4>{{{40, 75}, {159, 75}, {100, 30}, {100, 119}}})
                EXPECT_EQ(At(boxed, x, y) & 0xFFFFFFu, 0xFFFFFFu) << x << "," << y;
            // The right and bottom edges are exclusive: a box from 40 to 160 has its white line on
            // columns 40 and 159, and the dark one a pixel further in, on 41 and 158. The mask
            // drops the alpha byte.
            for (const auto& [x, y] :
                 std::array<std::pair<int, int>, 4>{{{41, 75}, {158, 75}, {100, 31}, {100, 118}}})
                EXPECT_EQ(At(boxed, x, y) & 0xFFFFFFu, 0x202020u) << x << "," << y;
            // Outside it is as it was.
            for (const auto& [x, y] : std::array<std::pair<int, int>, 3>{{{20, 20}, {180, 140}, {100, 10}}})
                EXPECT_EQ(At(boxed, x, y), At(plain, x, y)) << x << "," << y;
        }
    }
}

// The pass over a new level of the demo data, with the camera fitted as the
// view fits it.
class ViewSceneDocTest : public DocEngineFixture {};

TEST_F(ViewSceneDocTest, ANewDemoLevelIsDrawnFromTheFittedCamera)
{
    CWedDoc& doc = Doc();
    ASSERT_EQ(doc.OnNewDocument(), 1); // the first New makes no map
    // The dialog's fields are filled between the two calls, so that the second New finds the size
    // and tile set for its map.
    doc.m_NewLevelDlg.m_nSizeChoice = CWedDoc::kSizeSmall;
    doc.m_NewLevelDlg.m_strTileSet = Q_String("Meadow.tts");
    ASSERT_EQ(doc.OnNewDocument(), 1);
    ASSERT_NE(doc.GetTerrain(), nullptr);

    Q_Camera camera;
    CViewFit fit;
    fit.pTerrain = doc.GetTerrain();
    fit.nClientWidth = 64;
    fit.nClientHeight = 64;
    fit.bReset = true;
    CViewCamera::Fit(camera, doc.m_GameCamera, fit);
    // Collected after the fit, since the fit moves the camera.
    doc.GetTerrain()->CollectVisiblePatches();

    CViewScene scene;
    // The plain base host is enough here: only the ground is checked.
    CViewSceneHost host;
    CViewSceneState state;
    state.pTerrain = doc.GetTerrain();
    scene.Render(state, host, nullptr, 0.1f, 0);
    Rast_Present();
    EXPECT_GT(scene.GetCounts().nGroundTriangles, 0u);
    // The fitted camera looks down at the map: the middle of the view is ground.
    EXPECT_NE(m_rasterizer.ShownPixel(32, 40), 0x808080u);
}

TEST(CViewScene, TheFootprintShowsForThePaintingToolsAndNeverWhilePicking)
{
    EXPECT_TRUE(CViewScene::FootprintHighlightShown(VIEW_TOOL_PAINT_HEIGHT, VIEW_PICK_NONE, false));
    EXPECT_TRUE(CViewScene::FootprintHighlightShown(VIEW_TOOL_PAINT_TEXTURES, VIEW_PICK_NONE, false));
    // The eye dropper wins over a tool that otherwise shows its footprint.
    EXPECT_FALSE(CViewScene::FootprintHighlightShown(VIEW_TOOL_PAINT_HEIGHT, VIEW_PICK_EYE_DROPPER, false));
    EXPECT_FALSE(CViewScene::FootprintHighlightShown(VIEW_TOOL_OBJECTS, VIEW_PICK_NONE, false));
    EXPECT_FALSE(CViewScene::FootprintHighlightShown(VIEW_TOOL_PUSH_PULL, VIEW_PICK_NONE, false));
    EXPECT_FALSE(CViewScene::FootprintHighlightShown(VIEW_TOOL_PATH_DATA, VIEW_PICK_NONE, false));
    // For path data the last argument decides: the same tool and pick mode gave false just above.
    EXPECT_TRUE(CViewScene::FootprintHighlightShown(VIEW_TOOL_PATH_DATA, VIEW_PICK_NONE, true));
}

TEST_F(ViewSceneTest, TheInfoOfAnUntexturedPointHasNoTextureNameLine)
{
    const CViewInfoLines info = ViewTerrainPointInfo(*terrain, Q_Vec3(3.0f, 5.0f, 0.0f));
    EXPECT_EQ(info.root, "TerrainPoint");
    // The whole list is compared, so an additional line or a changed order fails as well.
    const std::vector<std::string> expected = {"Location: 3.00, 5.00, 0.00", "Height: 0.00", "Texture: 0",
                                               "LakeID: 0", "WaterDelta: 0.00"};
    EXPECT_EQ(info.children, expected);
}

} // namespace
