// The 3D view's tools without a window: input ticks through CViewToolHost
// into the document's history, one stroke at a time.
#include "ViewToolHost.h"

#include "CPointSteps.h"
#include "CTerrainSteps.h"
#include "WedDoc.h"
#include "WedFootprint.h"

#include "NewLevelFixture.h"
#include "WaterTestSupport.h"

#include "Q_Camera.h"
#include "Q_Rasterizer.h"
#include "Q_Terrain.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 200;
constexpr int32_t kHeight = 150;

// A window that only counts what it was asked.
class QuietWindow : public IViewToolWindow {
  public:
    void Redraw() override { ++redraws; }
    int redraws = 0;
};

// What a person does on one tick.
struct Event {
    enum Kind {
        kPress,       // the left button goes down at (x, y)
        kDrag,        // the cursor moves to (x, y) with the button held
        kRelease,     // the button comes up at (x, y), or the cursor moves there with it up
        kLoseCapture, // another window takes the mouse; the button is still held
        kIgnore,      // the focus leaves the view (ignore-buttons); the button is still held
        kTool,        // the tool switches to `tool` by a key; the button is still held
        kGiveBack,    // the click that follows gives the keyboard back from a modeless window
        kEyeDropper,  // the eye dropper is picked (the frame's I key)
    } kind;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t tool = 0;
};

class ViewToolHostTest : public NewLevelFixture {
  protected:
    void SetUp() override
    {
        NewLevelFixture::SetUp();
        if (!Ready())
            return;
        m_doc->m_CurrentBrush.m_nWidth = m_doc->m_CurrentBrush.m_nHeight = 4;
        m_doc->m_CurrentBrush.BuildFalloffMap();
        // Looking at the ground near a corner of the 64-tile map, with the
        // world beyond the map's edges in view too.
        m_camera.SetProjection(0.7853982f, float(kWidth) / kHeight, 5.0f, 300.0f);
        m_camera.SetTarget(Q_Vec3(8.0f, 8.0f, 0.0f));
        m_camera.SetOrbitDegrees(40.0f, 45.0f, 35.0f);
        m_camera.Apply();
        m_host = std::make_unique<CViewToolHost>(m_doc.get(), m_camera, m_window);
        m_bLeft = false;
        m_x = kWidth / 2;
        m_y = kHeight / 2;
    }
    void TearDown() override
    {
        m_host.reset();
        NewLevelFixture::TearDown();
    }

    // A pixel of the view whose ray misses the map.
    bool FindSky(int32_t& x, int32_t& y) const
    {
        for (y = 0; y < kHeight; y += 2)
            for (x = 0; x < kWidth; x += 2)
                if (!Hits(x, y))
                    return true;
        return false;
    }
    bool Hits(int32_t x, int32_t y) const
    {
        Q_Vec3 direction, eye, hit;
        Rasterizer_ScreenToWorldRay(x, y, RECT{0, 0, kWidth, kHeight}, &direction);
        m_camera.GetEye(eye);
        return m_doc->GetTerrain()->PickRay(eye, direction, &hit, nullptr) != 0;
    }

    void Tick(int32_t x, int32_t y, bool left)
    {
        // What the view shows (a refresh of the ground may have drawn with
        // another view meanwhile).
        m_camera.Apply();
        // The frame drawn before the tick: the points in view are listed.
        m_doc->CollectVisibleTagPoints();
        CViewMouse mouse;
        mouse.x = m_x = x;
        mouse.y = m_y = y;
        mouse.clientWidth = kWidth;
        mouse.clientHeight = kHeight;
        mouse.bLeft = m_bLeft = left;
        m_host->GetInput().OnMouseTick(mouse);
    }
    void Run(const std::vector<Event>& events)
    {
        for (const Event& e : events) {
            switch (e.kind) {
            case Event::kPress:
                Tick(e.x, e.y, true);
                break;
            case Event::kDrag:
                Tick(e.x, e.y, true);
                break;
            case Event::kRelease:
                Tick(e.x, e.y, false);
                break;
            case Event::kLoseCapture:
                m_host->GetInput().CancelStroke();
                Tick(m_x + 1, m_y, m_bLeft);
                break;
            case Event::kIgnore:
                m_host->GetInput().SetIgnoreButtons();
                Tick(m_x + 1, m_y, m_bLeft);
                break;
            case Event::kTool:
                m_doc->m_nToolMode = e.tool;
                m_host->GetInput().SetIgnoreButtons();
                Tick(m_x + 1, m_y, m_bLeft);
                break;
            case Event::kGiveBack:
                m_host->GetInput().IgnoreClick();
                break;
            case Event::kEyeDropper:
                m_doc->m_nPickMode = VIEW_PICK_EYE_DROPPER;
                break;
            }
        }
    }
    std::vector<std::string> Steps() const { return RecordHistory(*m_doc).steps; }

    QuietWindow m_window;
    Q_Camera m_camera;
    std::unique_ptr<CViewToolHost> m_host;
    bool m_bLeft = false;
    int32_t m_x = 0, m_y = 0;
};

using E = Event;
const int32_t cx = kWidth / 2, cy = kHeight / 2;

// A stroke of three ticks at the middle of the view.
std::vector<Event> Stroke(int32_t x = cx, int32_t y = cy)
{
    return {{E::kPress, x, y}, {E::kDrag, x + 3, y}, {E::kDrag, x + 6, y + 1}, {E::kRelease, x + 6, y + 1}};
}

std::vector<Event> Join(std::initializer_list<std::vector<Event>> parts)
{
    std::vector<Event> all;
    for (const std::vector<Event>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

TEST_F(ViewToolHostTest, EveryStrokeIsOneStepWhoseLaterTicksAreItsChildren)
{
    int32_t skyX = 0, skyY = 0;
    ASSERT_TRUE(FindSky(skyX, skyY));
    ASSERT_TRUE(Hits(cx, cy));
    const std::string flatten = "Flatten Terrain";
    const std::string flattenStroke = "Flatten Terrain[Flatten Terrain, Flatten Terrain]";
    struct Case {
        const char* name;
        uint32_t tool;
        std::vector<Event> events;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {"a stroke of three ticks", VIEW_TOOL_FLATTEN, Stroke(), {"Start History", flattenStroke}},
        {"two strokes",
         VIEW_TOOL_FLATTEN,
         Join({Stroke(), Stroke(cx - 20, cy)}),
         {"Start History", flattenStroke, flattenStroke}},
        {"a stroke pressed off the map and dragged onto it after an earlier one",
         VIEW_TOOL_FLATTEN,
         Join({Stroke(),
               {{E::kPress, skyX, skyY},
                {E::kDrag, cx, cy},
                {E::kDrag, cx + 3, cy},
                {E::kRelease, cx + 3, cy}}}),
         {"Start History", flattenStroke, "Flatten Terrain[Flatten Terrain]"}},
        {"a stroke whose first tick picks a colour with the eye dropper",
         VIEW_TOOL_PAINT_COLOR,
         Join({Stroke(),
               {{E::kEyeDropper}, {E::kPress, cx, cy}, {E::kDrag, cx + 3, cy}, {E::kRelease, cx + 3, cy}}}),
         {"Start History", "Paint Vertex Color[Paint Vertex Color, Paint Vertex Color]",
          "Paint Vertex Color"}},
        {"a stroke cut by a tool switch, the button still held",
         VIEW_TOOL_FLATTEN,
         Join({{{E::kPress, cx, cy},
                {E::kDrag, cx + 3, cy},
                {E::kTool, 0, 0, VIEW_TOOL_SMOOTH},
                {E::kDrag, cx + 6, cy},
                {E::kRelease, cx + 6, cy}},
               Stroke()}),
         {"Start History", "Flatten Terrain[Flatten Terrain]",
          "Smooth Terrain[Smooth Terrain, Smooth Terrain]"}},
        {"a stroke cut by the focus leaving",
         VIEW_TOOL_PAINT_HEIGHT,
         Join({{{E::kPress, cx, cy},
                {E::kDrag, cx + 3, cy},
                {E::kIgnore},
                {E::kDrag, cx + 6, cy},
                {E::kRelease, cx + 6, cy}},
               Stroke()}),
         {"Start History", "Paint Height[Paint Height]", "Paint Height[Paint Height, Paint Height]"}},
        {"a stroke cut by a lost capture",
         VIEW_TOOL_ROUGHEN,
         Join({{{E::kPress, cx, cy},
                {E::kDrag, cx + 3, cy},
                {E::kLoseCapture},
                {E::kDrag, cx + 6, cy},
                {E::kRelease, cx + 6, cy}},
               Stroke()}),
         {"Start History", "Roughen Terrain[Roughen Terrain]",
          "Roughen Terrain[Roughen Terrain, Roughen Terrain]"}},
        {"the click that gives the keyboard back",
         VIEW_TOOL_FLATTEN,
         Join({Stroke(), {{E::kGiveBack}}, Stroke()}),
         {"Start History", flattenStroke}},
        {"a paint stroke",
         VIEW_TOOL_PAINT_COLOR,
         Stroke(),
         {"Start History", "Paint Vertex Color[Paint Vertex Color, Paint Vertex Color]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case on flat ground again (a roughened one, whose heights
        // come from the clock, would make the picks differ from run to run).
        Q_Terrain& terrain = *m_doc->GetTerrain();
        for (uint32_t k = 0; k < terrain.m_nVertexColumns * terrain.m_nVertexRows; ++k)
            terrain.m_pVertices[k].height = 0.0f;
        terrain.RefreshAllPatches(1, 1);
        m_doc->ResetHistory();
        m_doc->m_nToolMode = c.tool;
        m_doc->m_nPickMode = VIEW_PICK_NONE;
        Run(c.events);
        EXPECT_EQ(Steps(), c.steps);
        EXPECT_FALSE(m_host->GetInput().IsStrokeRunning());
        // One Undo takes the last stroke back whole.
        if (c.steps.size() > 1) {
            m_doc->Undo();
            EXPECT_EQ(RecordHistory(*m_doc).current, int(c.steps.size()) - 2);
        }
    }
}

TEST_F(ViewToolHostTest, PushPullMovingOnItsFirstTickIsAStepOfItsOwn)
{
    m_doc->m_nToolMode = VIEW_TOOL_FLATTEN;
    Run(Stroke()); // a Flatten stroke before
    m_doc->m_nToolMode = VIEW_TOOL_SELECT_VERTICES;
    Run({{E::kPress, cx, cy}, {E::kRelease, cx, cy}});
    ASSERT_GT(m_doc->m_Selection.count, 0u);
    m_doc->m_nToolMode = VIEW_TOOL_PUSH_PULL;
    // Up on the first tick, on again, then still.
    Run({{E::kPress, cx, cy - 4}, {E::kDrag, cx, cy - 8}, {E::kDrag, cx, cy - 8}, {E::kRelease, cx, cy - 8}});
    EXPECT_EQ(Steps(),
              (std::vector<std::string>{"Start History", "Flatten Terrain[Flatten Terrain, Flatten Terrain]",
                                        "Move Selected Verts[Move Selected Verts, Move Selected Verts]"}));
}

TEST_F(ViewToolHostTest, APointIsPlacedByAClickMovedByADragAndAClickOnItRecordsNothing)
{
    m_doc->m_nToolMode = VIEW_TOOL_TAG_POINTS;
    m_doc->m_nTagKind = 0;
    Run({{E::kPress, cx, cy}, {E::kRelease, cx, cy}});
    ASSERT_EQ(m_doc->m_Waypoints.count, 1u);
    // Where the point shows: a pixel whose ray meets it.
    int32_t px = -1, py = -1;
    for (int32_t y = cy - 12; y <= cy + 12 && px < 0; ++y)
        for (int32_t x = cx - 12; x <= cx + 12 && px < 0; ++x) {
            Q_Vec3 direction, eye;
            Rasterizer_ScreenToWorldRay(x, y, RECT{0, 0, kWidth, kHeight}, &direction);
            m_camera.GetEye(eye);
            if (m_doc->m_Waypoints.head->item->Pick(eye, direction))
                px = x, py = y;
        }
    ASSERT_GE(px, 0);
    // Clicking it selects it and moves nothing: eleven of them push nothing
    // out of the history.
    for (int i = 0; i < 11; ++i)
        Run({{E::kRelease, px, py}, {E::kPress, px, py}, {E::kRelease, px, py}});
    EXPECT_EQ(Steps(), (std::vector<std::string>{"Start History", "Place WayPoint"}));
    EXPECT_EQ(m_doc->m_Waypoints.count, 1u);
    Run({{E::kPress, px, py},
         {E::kDrag, px + 5, py},
         {E::kDrag, px + 10, py + 2},
         {E::kRelease, px + 10, py + 2}});
    EXPECT_EQ(Steps(), (std::vector<std::string>{"Start History", "Place WayPoint", "Move Tag Point"}));
}

TEST_F(ViewToolHostTest, UndoAndRedoOfAStrokeLeaveTheHistorySizeAndTheHeapAsTheFirstCycleLeftThem)
{
    m_doc->m_nToolMode = VIEW_TOOL_SMOOTH;
    Run(Join(
        {{{E::kPress, cx, cy}},
         {{E::kDrag, cx + 2, cy}, {E::kDrag, cx + 4, cy}, {E::kDrag, cx + 6, cy}, {E::kDrag, cx + 8, cy}},
         {{E::kRelease, cx + 8, cy}}}));
    ASSERT_EQ(Steps().size(), 2u);
    m_doc->Undo();
    m_doc->Redo();
    const uint32_t size = m_doc->GetHistorySize();
    const size_t heap = mallinfo2().uordblks;
    for (int cycle = 1; cycle < 100; ++cycle) {
        m_doc->Undo();
        m_doc->Redo();
    }
    EXPECT_EQ(m_doc->GetHistorySize(), size);
    EXPECT_LE(mallinfo2().uordblks, heap + 64 * 1024);
}

TEST_F(ViewToolHostTest, AWaterGatherPointAStrokeLeavesWithoutWaterIsToldOfOnceTheStrokeHasEnded)
{
    MakeShallowLake(*m_doc, 4, 11);
    ASSERT_TRUE(
        Wed_ApplyStep(*m_doc, new CPlaceWaterGatherPointStep(m_doc.get(), Q_Vec3(12.0f, 12.0f, 0.0f))));
    ASSERT_EQ(m_doc->m_WaterGathers.count, 1u);
    const std::string name = m_doc->m_WaterGathers.head->item->m_strName.GetAnsi();
    // The water goes; the point stays until the ground is settled.
    ClearLake(*m_doc);
    m_doc->m_nToolMode = VIEW_TOOL_SMOOTH;
    Run({{E::kPress, cx, cy}, {E::kDrag, cx + 2, cy}, {E::kDrag, cx + 4, cy}});
    // The stroke's first step settled the ground: the point went, and no
    // message box cut the stroke.
    EXPECT_EQ(m_doc->m_WaterGathers.count, 0u);
    EXPECT_TRUE(m_boxes->Texts().empty());
    Run({{E::kRelease, cx + 4, cy}});
    ASSERT_EQ(m_boxes->Texts().size(), 1u);
    EXPECT_EQ(m_boxes->Texts().front(), "The water gather point " + name +
                                            " has no passable water near enough any more and was removed.");
}
