#include "Q_GameCamera.h"

#include "Q_Input.h"
#include "Q_Math.h"
#include "TerrainFixture.h"
#include "dinput/DInput.h"
#include "dinput/DInputKeys.h"
#include "dinput/DInputWindow.h"

#include <cmath>
#include <vector>

namespace {

constexpr float kTolerance = 1e-4f;

// A created terrain on the headless rasterizer, a camera attached to it, and
// the input module started on an active window whose keys and mouse the tests
// set directly.
class Q_GameCameraTest : public TerrainFixture {
  protected:
    void SetUp() override
    {
        TerrainFixture::SetUp();
        if (IsSkipped())
            return;
        Input_ResetModule();
        DInput_ClearFaults();
        DInput_ResetDesktop();
        input.Activate(true);
        ASSERT_EQ(1, Input_Init(nullptr, input.Handle(), 50));
        ASSERT_EQ(1, Input_Active);
    }
    void TearDown() override
    {
        camera.Reset();
        Input_ResetModule();
        DInput_ResetDesktop();
        TerrainFixture::TearDown();
    }

    // A 64 x 64-tile (128 x 128-unit) map with the camera attached, activated
    // and its first update done.
    void Start(uint32_t w = 64, uint32_t h = 64)
    {
        Make(w, h);
        ASSERT_GE(camera.Attach(terrain.get()), 0);
        camera.Activate();
        camera.Update();
    }

    void SetHeights(float (*height)(uint32_t column, uint32_t row))
    {
        for (uint32_t r = 0; r < terrain->m_nVertexRows; ++r)
            for (uint32_t c = 0; c < terrain->m_nVertexColumns; ++c)
                At(c, r).height = height(c, r);
        RefreshPlanes();
    }

    float GridAt(uint32_t column, uint32_t row)
    {
        return camera.HeightGrid()[column + row * camera.m_nGridColumns];
    }

    void Keys(std::vector<uint8_t> down)
    {
        input.ReleaseKeys();
        for (uint8_t key : down)
            input.SetKey(key, true);
    }

    // Alt held and the left button pressed at the point: the next update
    // starts a drag there.
    void PressAltAndLeft(int32_t x, int32_t y)
    {
        input.SetKey(DIK_LMENU, true);
        input.MouseButton(DInputButton::Left, DInputButtonAction::Pressed, x, y, MK_LBUTTON);
    }
    void MoveMouse(int32_t x, int32_t y) { input.MouseMove(x, y, MK_LBUTTON); }

    void Send(const DInputMessage& message)
    {
        Input_ProcessMessage(message.window, message.message, message.wParam, message.lParam);
    }

    void PlaceTarget(float x, float y)
    {
        camera.SetTargetPosition(x, y);
        camera.Update();
    }

    void ExpectTarget(float x, float y) const
    {
        EXPECT_NEAR(x, camera.m_fTargetX, kTolerance);
        EXPECT_NEAR(y, camera.m_fTargetY, kTolerance);
    }

    DInputWindow input;
    Q_GameCamera camera;
};

void ExpectVec(const Q_Vec3& expected, const Q_Vec3& actual)
{
    EXPECT_NEAR(expected.x, actual.x, kTolerance);
    EXPECT_NEAR(expected.y, actual.y, kTolerance);
    EXPECT_NEAR(expected.z, actual.z, kTolerance);
}

} // namespace

TEST(Q_GameCamera, StartsWithTheGameOrbitAndResetsToAnEmptyOne)
{
    Q_GameCamera camera;
    EXPECT_EQ(0, camera.m_bEnabled);
    EXPECT_EQ(1, camera.m_bInputEnabled);
    EXPECT_EQ(60.0f, camera.m_fDistance);
    EXPECT_EQ(26.0f, camera.m_fViewWidth);
    EXPECT_EQ(40.0f, camera.m_fPitch);
    EXPECT_EQ(0.0f, camera.m_fYaw);
    EXPECT_EQ(8.0f, camera.m_fNear);
    EXPECT_EQ(200.0f, camera.m_fFar);
    for (const Q_CameraFilter& filter : camera.m_filters)
        EXPECT_EQ(5u, filter.kind);

    camera.m_bInputEnabled = 0;
    camera.m_bLocked = 1;
    camera.m_bMouseLocked = 1;
    camera.m_bWarpCursorDrag = 1;
    camera.m_filters[1] = Q_CameraFilter{2, 7, 1.0f, 2.0f};
    EXPECT_EQ(1, camera.Activate());
    EXPECT_EQ(1, camera.m_bActivated);
    camera.Reset();
    EXPECT_EQ(0, camera.m_bEnabled);
    EXPECT_EQ(0, camera.m_bActivated);
    EXPECT_EQ(1, camera.m_bInputEnabled);
    EXPECT_EQ(0, camera.m_bLocked);
    EXPECT_EQ(0, camera.m_bMouseLocked);
    EXPECT_EQ(0, camera.m_bWarpCursorDrag);
    EXPECT_EQ(0.0f, camera.m_fDistance);
    EXPECT_EQ(0.0f, camera.m_fViewWidth);
    EXPECT_EQ(0.0f, camera.m_fPitch);
    EXPECT_EQ(8.0f, camera.m_fNear);
    EXPECT_EQ(200.0f, camera.m_fFar);
    EXPECT_EQ(5u, camera.m_filters[1].kind);
    EXPECT_EQ(0u, camera.m_filters[1].word);
    EXPECT_EQ(0.0f, camera.m_filters[1].value1);
}

TEST(Q_GameCamera, WithoutATerrainHasNoSurfaceAndNowhereToGo)
{
    Q_GameCamera camera;
    EXPECT_EQ(0, camera.Attach(nullptr));
    EXPECT_EQ(nullptr, camera.m_pHeightGrid);
    EXPECT_EQ(0.0f, camera.GetSurfaceHeight(10.0f, 10.0f));
    camera.SetTargetPosition(-5.0f, 1000.0f);
    EXPECT_EQ(1, camera.m_bPendingTarget);
    EXPECT_EQ(0.0f, camera.m_fPendingTargetX);
    EXPECT_EQ(0.0f, camera.m_fPendingTargetY);
}

TEST_F(Q_GameCameraTest, AttachLooksAtTheMapCentreThroughTheNarrowGameProjection)
{
    Make(64, 32);
    SetHeights([](uint32_t, uint32_t) { return 3.0f; });
    camera.m_bWarpCursorDrag = 1;
    camera.m_bLocked = 1;
    EXPECT_GE(camera.Attach(terrain.get()), 0);
    EXPECT_EQ(terrain.get(), camera.m_pTerrain);
    EXPECT_EQ(0, camera.m_bEnabled);
    EXPECT_EQ(0, camera.m_bLocked);
    EXPECT_EQ(0, camera.m_bWarpCursorDrag);
    EXPECT_EQ(1, camera.m_bChanged);
    EXPECT_EQ(0, camera.m_bPendingTarget);
    EXPECT_EQ(64.0f, camera.m_fTargetX);
    EXPECT_EQ(32.0f, camera.m_fTargetY);
    EXPECT_EQ(64.0f, camera.m_fPendingTargetX);
    EXPECT_EQ(32.0f, camera.m_fPendingTargetY);
    EXPECT_EQ(40.0f, camera.m_fPendingPitch);
    EXPECT_EQ(60.0f, camera.m_fDistance);
    EXPECT_EQ(26.0f, camera.m_fViewWidth);

    int32_t width = 0, height = 0;
    Rast_GetScreenSize(&width, &height);
    ASSERT_GT(height, 0);
    const Q_ProjectionParams& projection = Rasterizer_CurrentProjection;
    EXPECT_NEAR(24.45f, projection.fov * Q_RAD_TO_DEG, 0.01f);
    EXPECT_FLOAT_EQ(2.0f * std::atan2(13.0f, 60.0f), projection.fov);
    EXPECT_FLOAT_EQ(static_cast<float>(width) / static_cast<float>(height), projection.aspect);
    EXPECT_EQ(8.0f, projection.zNear);
    EXPECT_EQ(200.0f, projection.zFar);

    // Yaw 0 puts the eye behind the target along -y, 40 degrees from the vertical.
    const float pitch = 40.0f * Q_DEG_TO_RAD;
    const Q_Vec3 target(64.0f, 32.0f, 3.0f);
    const Q_Vec3 eye(64.0f, 32.0f - 60.0f * std::sin(pitch), 3.0f + 60.0f * std::cos(pitch));
    ExpectVec(target, Rasterizer_CurrentLookAt.target);
    ExpectVec(eye, Rasterizer_CurrentLookAt.eye);
    ExpectVec(Q_Vec3(0.0f, 0.0f, 1.0f), Rasterizer_CurrentLookAt.up);
    Q_Vec3 eyeOut, targetOut;
    EXPECT_EQ(&eyeOut, &camera.GetEyePosition(eyeOut, targetOut));
    ExpectVec(eye, eyeOut);
    ExpectVec(target, targetOut);
}

TEST_F(Q_GameCameraTest, TheHeightGridIsTheVertexGridHalvedOnce)
{
    const struct {
        uint32_t w, h;
        uint32_t columns, rows;
    } cases[] = {{64, 64, 33, 33}, {2, 2, 2, 2}, {3, 6, 3, 4}, {256, 2, 129, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        Make(c.w, c.h);
        camera.Attach(terrain.get());
        EXPECT_EQ(c.columns, camera.m_nGridColumns);
        EXPECT_EQ(c.rows, camera.m_nGridRows);
        EXPECT_EQ(4.0f, camera.m_fGridCellSize);
        camera.Reset();
        EXPECT_EQ(nullptr, camera.m_pHeightGrid);
    }
}

TEST_F(Q_GameCameraTest, TheGridAveragesThirteenVerticesEachWayThenThreeGridPoints)
{
    Make(64, 64);
    // 169 under one inner vertex, 196 under the corner: a 13 x 13 mean of 1
    // (4 where the window is clipped to 7 x 7 at the corner).
    At(32, 32).height = 169.0f;
    At(0, 0).height = 196.0f;
    camera.Attach(terrain.get());

    // Point (16, 16) sits on vertex 32: all nine of its grid points see the peak.
    EXPECT_NEAR(1.0f, GridAt(16, 16), 1e-5f);
    // Point 13 averages vertices 25..27; only 26 and 27 are within 6 of the peak.
    EXPECT_NEAR(6.0f / 9.0f, GridAt(13, 16), 1e-5f);
    EXPECT_NEAR(4.0f / 9.0f, GridAt(13, 13), 1e-5f);
    EXPECT_NEAR(0.0f, GridAt(12, 16), 1e-5f);
    // The corner point has four neighbours, windows of 7 x 7, 8 x 7, 7 x 8, 8 x 8.
    EXPECT_NEAR((196.0f / 49 + 196.0f / 56 + 196.0f / 56 + 196.0f / 64) / 4, GridAt(0, 0), 1e-4f);
    // The last point (32) sees the old points 63 and 64 only.
    EXPECT_NEAR(0.0f, GridAt(32, 32), 1e-5f);
}

TEST_F(Q_GameCameraTest, LakesCountAtTheirSurfaceLevel)
{
    Make(32, 32);
    SetHeights([](uint32_t column, uint32_t) { return column < 16 ? 2.0f : 7.0f; });
    Q_WaterBody lake;
    lake.id = 4;
    lake.level = 5.0f;
    terrain->m_waterBodies.AddTail(lake);
    for (uint32_t r = 0; r < terrain->m_nVertexRows; ++r)
        for (uint32_t c = 0; c < terrain->m_nVertexColumns; ++c)
            At(c, r).waterBody = 4; // the lake's level is below the high ground there
    camera.Attach(terrain.get());
    // Low ground under water reads 5, high ground above the level its own 7.
    EXPECT_NEAR(5.0f, GridAt(0, 0), 1e-5f);
    EXPECT_NEAR(7.0f, GridAt(12, 12), 1e-5f);
    EXPECT_NEAR(7.0f, GridAt(16, 16), 1e-5f); // the far border too
    EXPECT_NEAR(5.0f, camera.GetSurfaceHeight(1.0f, 30.0f), 1e-5f);
}

TEST_F(Q_GameCameraTest, TheGroundReadBeforeTheGridIsWorkedOutIsTheWholeGridsGround)
{
    const struct {
        uint32_t w, h;
    } cases[] = {{64, 64}, {32, 48}, {2, 2}, {3, 6}, {256, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        Make(c.w, c.h);
        SetHeights([](uint32_t column, uint32_t row) {
            return 4.0f * std::sin(0.37f * float(column)) * std::cos(0.23f * float(row)) +
                   0.01f * float(column);
        });
        // A lake over the lower ground of the map's first half.
        Q_WaterBody lake;
        lake.id = 3;
        lake.level = 1.5f;
        terrain->m_waterBodies.AddTail(lake);
        for (uint32_t r = 0; r < terrain->m_nVertexRows; ++r)
            for (uint32_t col = 0; col < terrain->m_nVertexColumns / 2 + 1; ++col)
                At(col, r).waterBody = 3;

        Q_GameCamera eager, lazy;
        eager.Attach(terrain.get());
        const float* whole = eager.HeightGrid();
        ASSERT_NE(whole, nullptr);
        lazy.Attach(terrain.get());
        EXPECT_EQ(lazy.m_pHeightGrid, nullptr); // nothing worked out yet beyond the look
        EXPECT_EQ(lazy.m_nGridColumns, eager.m_nGridColumns);
        EXPECT_EQ(lazy.m_nGridRows, eager.m_nGridRows);
        EXPECT_EQ(lazy.m_fGridCellSize, eager.m_fGridCellSize);
        // Points across the map and past its edges, read first from the
        // points worked out one by one, have the whole grid's bits.
        const float width = float(terrain->m_nWorldWidth), height = float(terrain->m_nWorldHeight);
        for (float y = -1.0f; y <= height + 1.0f; y += height / 7.0f + 0.37f)
            for (float x = -1.0f; x <= width + 1.0f; x += width / 9.0f + 0.61f)
                ASSERT_EQ(lazy.GetSurfaceHeight(x, y), eager.GetSurfaceHeight(x, y)) << x << ", " << y;
        // Then the whole grid: the same as the eager one, point for point.
        const float* rest = lazy.HeightGrid();
        ASSERT_NE(rest, nullptr);
        for (uint32_t i = 0; i < eager.m_nGridColumns * eager.m_nGridRows; ++i)
            ASSERT_EQ(rest[i], whole[i]) << i;
        for (float y = 0.5f; y < height; y += 3.3f)
            ASSERT_EQ(lazy.GetSurfaceHeight(0.7f * width, y), eager.GetSurfaceHeight(0.7f * width, y));
        terrain->m_waterBodies.RemoveAll();
    }
}

TEST_F(Q_GameCameraTest, TheSurfaceIsInterpolatedOnTheTwoTrianglesOfACell)
{
    Start();
    float* grid = camera.HeightGrid();
    ASSERT_NE(grid, nullptr);
    // A tilted plane in the grid is read back exactly anywhere.
    for (uint32_t r = 0; r < camera.m_nGridRows; ++r)
        for (uint32_t c = 0; c < camera.m_nGridColumns; ++c)
            grid[c + r * camera.m_nGridColumns] = 1.0f + 0.5f * (4.0f * c) + 0.25f * (4.0f * r);
    auto plane = [](float x, float y) { return 1.0f + 0.5f * x + 0.25f * y; };
    const float points[][2] = {{0, 0}, {1, 1}, {3, 3}, {2, 2}, {6.5f, 9.25f}, {63.9f, 12.1f}, {127, 0.5f}};
    for (const auto& p : points)
        EXPECT_NEAR(plane(p[0], p[1]), camera.GetSurfaceHeight(p[0], p[1]), 1e-4f) << p[0] << ", " << p[1];
    // Outside the map it reads the nearest point inside, the far corner less 0.1.
    EXPECT_NEAR(plane(127.9f, 127.9f), camera.GetSurfaceHeight(1000.0f, 128.0f), 1e-3f);
    EXPECT_EQ(camera.GetSurfaceHeight(127.9f, 127.9f), camera.GetSurfaceHeight(128.0f, 128.0f));
    EXPECT_EQ(camera.GetSurfaceHeight(0.0f, 0.0f), camera.GetSurfaceHeight(-5.0f, -1e9f));

    // One raised corner shows which triangle a point falls in; the cell's
    // diagonal runs from its upper-right to its lower-left corner.
    for (uint32_t i = 0; i < camera.m_nGridColumns * camera.m_nGridRows; ++i)
        grid[i] = 0.0f;
    grid[1 + 1 * camera.m_nGridColumns] = 8.0f; // d of the first cell
    EXPECT_NEAR(4.0f, camera.GetSurfaceHeight(3.0f, 3.0f), 1e-5f);
    EXPECT_NEAR(0.0f, camera.GetSurfaceHeight(1.0f, 1.0f), 1e-5f);
    EXPECT_NEAR(0.0f, camera.GetSurfaceHeight(2.0f, 2.0f), 1e-5f); // on the diagonal
    EXPECT_NEAR(1.0f, camera.GetSurfaceHeight(3.5f, 1.0f), 1e-5f);
    grid[1 + 1 * camera.m_nGridColumns] = 0.0f;
    grid[0] = 8.0f; // a of the first cell
    EXPECT_NEAR(4.0f, camera.GetSurfaceHeight(1.0f, 1.0f), 1e-5f);
    EXPECT_NEAR(0.0f, camera.GetSurfaceHeight(3.0f, 3.0f), 1e-5f);
    EXPECT_NEAR(0.0f, camera.GetSurfaceHeight(1.0f, 3.0f), 1e-5f); // on the diagonal
}

TEST_F(Q_GameCameraTest, ArrowKeysMoveOneUnitAFrameAlongTheHeading)
{
    Start();
    const struct {
        const char* name;
        std::vector<uint8_t> keys;
        float yaw;
        float dx, dy;
    } cases[] = {
        {"right", {DIK_RIGHT}, 0.0f, 1.0f, 0.0f},
        {"left", {DIK_LEFT}, 0.0f, -1.0f, 0.0f},
        {"up", {DIK_UP}, 0.0f, 0.0f, 1.0f},
        {"down", {DIK_DOWN}, 0.0f, 0.0f, -1.0f},
        {"up and right", {DIK_UP, DIK_RIGHT}, 0.0f, 1.0f, 1.0f},
        {"left and right cancel", {DIK_LEFT, DIK_RIGHT}, 0.0f, 0.0f, 0.0f},
        {"right with left Shift", {DIK_RIGHT, DIK_LSHIFT}, 0.0f, 0.1f, 0.0f},
        {"down with right Shift", {DIK_DOWN, DIK_RSHIFT}, 0.0f, 0.0f, -0.1f},
        {"right at yaw 90", {DIK_RIGHT}, 90.0f, 0.0f, 1.0f},
        {"up at yaw 90", {DIK_UP}, 90.0f, -1.0f, 0.0f},
        {"up at yaw 180", {DIK_UP}, 180.0f, 0.0f, -1.0f},
        {"Control does not slow down", {DIK_UP, DIK_LCONTROL}, 0.0f, 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Keys({});
        PlaceTarget(64.0f, 64.0f);
        camera.m_fYaw = c.yaw;
        camera.m_bMouseLocked = 1;
        Keys(c.keys);
        camera.Update();
        EXPECT_EQ(1, camera.m_bChanged);
        EXPECT_EQ(0, camera.m_bMouseLocked);
        ExpectTarget(64.0f + c.dx, 64.0f + c.dy);
        // The view follows at once.
        EXPECT_NEAR(camera.m_fTargetX, Rasterizer_CurrentLookAt.target.x, kTolerance);
        EXPECT_NEAR(camera.m_fTargetY, Rasterizer_CurrentLookAt.target.y, kTolerance);
    }
}

TEST_F(Q_GameCameraTest, UpAndDownTogetherCancelButStillCount)
{
    Start();
    camera.m_bMouseLocked = 1;
    Keys({DIK_UP, DIK_DOWN});
    camera.Update();
    ExpectTarget(64.0f, 64.0f);
    EXPECT_EQ(1, camera.m_bChanged);
    EXPECT_EQ(0, camera.m_bMouseLocked);

    Keys({});
    camera.Update();
    EXPECT_EQ(0, camera.m_bChanged);
}

TEST_F(Q_GameCameraTest, KeysStopAtTheMapBorders)
{
    Start(32, 16); // 64 x 32 units
    PlaceTarget(0.5f, 31.5f);
    Keys({DIK_LEFT, DIK_UP});
    camera.Update();
    ExpectTarget(0.0f, 32.0f);
    camera.Update();
    ExpectTarget(0.0f, 32.0f);
    Keys({});
    PlaceTarget(63.8f, 0.3f);
    Keys({DIK_RIGHT, DIK_DOWN});
    camera.Update();
    ExpectTarget(64.0f, 0.0f);
}

TEST_F(Q_GameCameraTest, NothingMovesWhileDisabledLockedOrWithoutInput)
{
    Make(64, 64);
    camera.Attach(terrain.get());
    Keys({DIK_RIGHT});
    camera.Update(); // not activated yet
    ExpectTarget(64.0f, 64.0f);
    EXPECT_EQ(1, camera.m_bChanged); // untouched since the attach

    camera.Activate();
    camera.m_bLocked = 1;
    camera.Update();
    ExpectTarget(64.0f, 64.0f);
    camera.m_bLocked = 0;

    camera.m_bInputEnabled = 0;
    camera.Update();
    ExpectTarget(64.0f, 64.0f);
    EXPECT_EQ(0, camera.m_bChanged);
    camera.m_bInputEnabled = 1;

    // Another window in front: the module is inactive and every key reads as up.
    Send(input.Activate(false));
    ASSERT_EQ(0, Input_Active);
    input.SetKey(DIK_RIGHT, true);
    camera.Update();
    ExpectTarget(64.0f, 64.0f);
    EXPECT_EQ(0, camera.m_bChanged);

    Send(input.Activate(true));
    ASSERT_EQ(1, Input_Active);
    input.SetKey(DIK_RIGHT, true);
    camera.Update();
    ExpectTarget(65.0f, 64.0f);
}

TEST_F(Q_GameCameraTest, PendingValuesAreClampedAndTakeEffectAtTheNextUpdate)
{
    Start();
    camera.SetTargetPosition(-5.0f, 1000.0f);
    EXPECT_EQ(1, camera.m_bPendingTarget);
    EXPECT_EQ(0.0f, camera.m_fPendingTargetX);
    EXPECT_EQ(128.0f, camera.m_fPendingTargetY);
    ExpectTarget(64.0f, 64.0f);

    camera.m_bPendingPitch = 1;
    camera.m_fPendingPitch = 55.0f;
    camera.m_bPendingYaw = 1;
    camera.m_fPendingYaw = 90.0f;
    camera.Update();
    EXPECT_EQ(1, camera.m_bChanged);
    EXPECT_EQ(0, camera.m_bPendingTarget);
    EXPECT_EQ(0, camera.m_bPendingPitch);
    EXPECT_EQ(0, camera.m_bPendingYaw);
    ExpectTarget(0.0f, 128.0f);
    EXPECT_EQ(55.0f, camera.m_fPitch);
    EXPECT_EQ(90.0f, camera.m_fYaw);

    // Yaw 90 (azimuth 0) puts the eye on the +x side, looking towards -x.
    const float pitch = 55.0f * Q_DEG_TO_RAD;
    const float h = camera.GetSurfaceHeight(0.0f, 128.0f);
    ExpectVec(Q_Vec3(0.0f, 128.0f, h), Rasterizer_CurrentLookAt.target);
    ExpectVec(Q_Vec3(60.0f * std::sin(pitch), 128.0f, h + 60.0f * std::cos(pitch)),
              Rasterizer_CurrentLookAt.eye);

    // A camera out of the editor's hands takes nothing, not even pending values.
    camera.SetTargetPosition(10.0f, 10.0f);
    camera.m_bLocked = 1;
    camera.Update();
    ExpectTarget(0.0f, 128.0f);
    EXPECT_EQ(1, camera.m_bPendingTarget);
}

TEST_F(Q_GameCameraTest, AnAltDragKeepsMovingWhileTheCursorIsHeldAway)
{
    Start();
    PressAltAndLeft(100, 100);
    camera.Update();
    EXPECT_EQ(1, camera.m_bDragging);
    EXPECT_EQ(100, camera.m_nDragStartX);
    EXPECT_EQ(100, camera.m_nDragStartY);
    EXPECT_EQ(0, camera.m_bChanged);
    ExpectTarget(64.0f, 64.0f);

    // 30 pixels right and 20 up: 1/60 unit per pixel and frame, screen y down.
    MoveMouse(130, 80);
    camera.Update();
    EXPECT_EQ(1, camera.m_bChanged);
    ExpectTarget(64.0f, 64.0f); // the drag's target waits for the next frame
    EXPECT_NEAR(64.5f, camera.m_fPendingTargetX, kTolerance);
    EXPECT_NEAR(64.0f + 1.0f / 3.0f, camera.m_fPendingTargetY, kTolerance);
    camera.Update();
    ExpectTarget(64.5f, 64.0f + 1.0f / 3.0f);
    EXPECT_NEAR(65.0f, camera.m_fPendingTargetX, kTolerance);
    EXPECT_NEAR(64.0f + 2.0f / 3.0f, camera.m_fPendingTargetY, kTolerance);
    // The cursor stays where the user holds it.
    int32_t x = 0, y = 0;
    ASSERT_EQ(1, Input_GetCursorPos(&x, &y));
    EXPECT_EQ(130, x);
    EXPECT_EQ(80, y);

    // Letting go of Alt ends the drag; the last step still lands.
    input.SetKey(DIK_LMENU, false);
    camera.Update();
    EXPECT_EQ(0, camera.m_bDragging);
    ExpectTarget(65.0f, 64.0f + 2.0f / 3.0f);
    EXPECT_EQ(0, camera.m_bPendingTarget);
}

TEST_F(Q_GameCameraTest, AWarpingDragMovesByThePixelsAndPutsTheCursorBack)
{
    Start();
    camera.m_bWarpCursorDrag = 1;
    camera.m_fYaw = 90.0f;
    PressAltAndLeft(200, 150);
    camera.Update();
    MoveMouse(210, 145); // (1, 0.5) units on screen, turned by the yaw
    camera.Update();
    EXPECT_NEAR(63.5f, camera.m_fPendingTargetX, kTolerance);
    EXPECT_NEAR(65.0f, camera.m_fPendingTargetY, kTolerance);
    int32_t x = 0, y = 0;
    ASSERT_EQ(1, Input_GetCursorPos(&x, &y));
    EXPECT_EQ(200, x);
    EXPECT_EQ(150, y);
    // Held still at the start, nothing more is added.
    camera.Update();
    ExpectTarget(63.5f, 65.0f);
    EXPECT_NEAR(63.5f, camera.m_fPendingTargetX, kTolerance);
    EXPECT_NEAR(65.0f, camera.m_fPendingTargetY, kTolerance);
}

TEST_F(Q_GameCameraTest, ADragIsClampedToTheMap)
{
    Start();
    camera.m_bWarpCursorDrag = 1;
    PlaceTarget(126.0f, 2.0f);
    PressAltAndLeft(0, 0);
    camera.Update();
    MoveMouse(100, 100); // 10 units right and 10 down
    camera.Update();
    camera.Update();
    ExpectTarget(128.0f, 0.0f);
    EXPECT_EQ(128.0f, camera.m_fDragTargetX);
    EXPECT_EQ(0.0f, camera.m_fDragTargetY);
    // Coming back starts from the border, not from where the cursor went.
    MoveMouse(-10, 0);
    camera.Update();
    camera.Update();
    ExpectTarget(127.0f, 0.0f);
}

TEST_F(Q_GameCameraTest, ADragNeedsAltAndTheLeftButtonAndAnUnlockedMouse)
{
    Start();
    // The left button alone, or with Control.
    input.MouseButton(DInputButton::Left, DInputButtonAction::Pressed, 10, 10, MK_LBUTTON);
    input.SetKey(DIK_LCONTROL, true);
    camera.Update();
    EXPECT_EQ(0, camera.m_bDragging);
    input.SetKey(DIK_LCONTROL, false);
    input.MouseButton(DInputButton::Left, DInputButtonAction::Released, 10, 10, 0);
    // Alt with the right button.
    input.SetKey(DIK_RMENU, true);
    input.MouseButton(DInputButton::Right, DInputButtonAction::Pressed, 10, 10, MK_RBUTTON);
    camera.Update();
    camera.Update();
    EXPECT_EQ(0, camera.m_bDragging);
    input.MouseButton(DInputButton::Right, DInputButtonAction::Released, 10, 10, 0);
    // The right Alt with the left button does; the mouse lock stops it.
    input.MouseButton(DInputButton::Left, DInputButtonAction::Pressed, 10, 10, MK_LBUTTON);
    camera.m_bMouseLocked = 1;
    camera.Update();
    EXPECT_EQ(0, camera.m_bDragging);
    camera.m_bMouseLocked = 0;
    camera.Update();
    EXPECT_EQ(1, camera.m_bDragging);
    // Locking the mouse mid-drag freezes it; an arrow key unlocks it again.
    camera.m_bWarpCursorDrag = 1;
    camera.m_bMouseLocked = 1;
    MoveMouse(30, 10);
    camera.Update();
    EXPECT_EQ(1, camera.m_bDragging);
    EXPECT_EQ(0, camera.m_bPendingTarget);
    input.SetKey(DIK_UP, true);
    camera.Update();
    EXPECT_EQ(0, camera.m_bMouseLocked);
    EXPECT_EQ(1, camera.m_bPendingTarget);
    EXPECT_NEAR(66.0f, camera.m_fPendingTargetX, kTolerance);
}
