/*
 * Runs a camera that circles a point on the terrain, described by target, distance, yaw and pitch.
 * Attach sizes the height grid, sets the defaults and sends projection and view to the rasterizer;
 * Update then does nothing until m_bEnabled is set, as Activate does. Each Update takes over the
 * pending values, then reads keys and mouse, and sends the view again if something changed. The
 * target's height comes from a smoothed grid that GridPoint fills one point at a time until
 * HeightGrid builds it whole.
 */
#include "Q_GameCamera.h"

#include "Q_Input.h"
#include "Q_Math.h"
#include "Q_Matrix2.h"
#include "Q_Terrain.h"

#include <cmath>

namespace {

// A cell of the half-resolution grid: the mean of the fine grid's cells
// around (2c, 2r) that lie inside it, summed row by row.
template <class Height> float HalvedCell(int32_t c, int32_t r, int32_t columns, int32_t rows, Height height)
{
    float sum = 0.0f;
    // Cannot end as zero for the sizes used here. With 6 columns the last halved point is c = 3;
    // its centre, column 6, lies outside, but column 5 still counts.
    int32_t count = 0;
    for (int32_t j = 2 * r - 1; j <= 2 * r + 1; ++j) {
        if (j < 0 || j >= rows)
            continue;
        for (int32_t i = 2 * c - 1; i <= 2 * c + 1; ++i) {
            if (i < 0 || i >= columns)
                continue;
            sum += height(i, j);
            ++count;
        }
    }
    return sum / static_cast<float>(count);
}

// Either of the two keys is enough, since callers test for any common bit.
constexpr uint32_t kShiftBits = INPUT_MOD_LSHIFT | INPUT_MOD_RSHIFT;
constexpr uint32_t kAltBits = INPUT_MOD_LALT | INPUT_MOD_RALT;

float ClampFloat(float value, float low, float high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

// Turns a ground movement given relative to the camera's heading into world axes.
void RotateByYaw(float& x, float& y, float yawDegrees)
{
    Q_Matrix2 rotation;
    rotation.SetRotationDeg(yawDegrees);
    rotation.Transform(x, y);
}

} // namespace

Q_GameCamera::Q_GameCamera() = default;

Q_GameCamera::~Q_GameCamera()
{
    Reset();
}

void Q_GameCamera::ClearFilters()
{
    for (Q_CameraFilter& filter : m_filters)
        filter = Q_CameraFilter{};
}

void Q_GameCamera::Reset()
{
    // The height grid belongs to the camera and is freed here; the terrain is only pointed to and
    // is merely forgotten.
    delete[] m_pHeightGrid;
    m_pHeightGrid = nullptr;
    m_partialGrid.clear();
    m_partialKnown.clear();
    m_nGridColumns = 0;
    m_nGridRows = 0;
    m_fGridCellSize = 0.0f;
    m_bEnabled = 0;
    m_bInputEnabled = 1;
    m_bActivated = 0;
    m_fTargetX = 0.0f;
    m_fTargetY = 0.0f;
    m_fDistance = 0.0f;
    m_fViewWidth = 0.0f;
    m_fPitch = 0.0f;
    m_fYaw = 0.0f;
    m_fNear = kDefaultNear;
    m_fFar = kDefaultFar;
    m_bLocked = 0;
    m_bChanged = 0;
    m_pTerrain = nullptr;
    m_bPendingTarget = 0;
    m_bPendingPitch = 0;
    m_bPendingYaw = 0;
    m_fPendingTargetX = 0.0f;
    m_fPendingTargetY = 0.0f;
    m_fPendingPitch = 0.0f;
    m_fPendingYaw = 0.0f;
    m_bWarpCursorDrag = 0;
    m_bDragging = 0;
    m_nDragStartX = 0;
    m_nDragStartY = 0;
    m_fDragTargetX = 0.0f;
    m_fDragTargetY = 0.0f;
    m_bMouseLocked = 0;
    ClearFilters();
}

HRESULT Q_GameCamera::Attach(Q_Terrain* terrain)
{
    Reset();
    // Without a terrain the camera stays in its reset state, and 0 is returned just as for a view
    // that was not needed.
    if (!terrain)
        return 0;
    m_pTerrain = terrain;
    // Must come before SetView, which looks up the ground height under the target.
    SizeHeightGrid();

    m_bEnabled = 0;
    m_bInputEnabled = 1;
    m_bActivated = 0;
    m_fTargetX = 0.5f * WorldWidth();
    m_fTargetY = 0.5f * WorldHeight();
    m_fDistance = kDefaultDistance;
    m_fViewWidth = kDefaultViewWidth;
    m_fPitch = kDefaultPitch;
    m_fYaw = 0.0f;
    m_fNear = kDefaultNear;
    m_fFar = kDefaultFar;
    m_bLocked = 0;
    m_bPendingTarget = 0;
    m_bPendingPitch = 0;
    m_bPendingYaw = 0;
    m_bWarpCursorDrag = 0;
    // The pending values mirror the current ones while their flags are off, so Update does not
    // apply them until a setter raises a flag.
    m_fPendingTargetX = m_fTargetX;
    m_fPendingTargetY = m_fTargetY;
    m_fPendingPitch = kDefaultPitch;
    m_fPendingYaw = 0.0f;
    m_bChanged = 1;

    // The result of the projection is not passed on; the caller sees only that of the view.
    SetProjection();
    return SetView();
}

int32_t Q_GameCamera::Activate()
{
    m_bEnabled = 1;
    m_bActivated = 1;
    return 1;
}

// With no terrain the size is 0, so ClampToMap pulls every point to the origin.
float Q_GameCamera::WorldWidth() const
{
    return m_pTerrain ? static_cast<float>(m_pTerrain->m_nWorldWidth) : 0.0f;
}

float Q_GameCamera::WorldHeight() const
{
    return m_pTerrain ? static_cast<float>(m_pTerrain->m_nWorldHeight) : 0.0f;
}

void Q_GameCamera::ClampToMap(float& x, float& y) const
{
    x = ClampFloat(x, 0.0f, WorldWidth());
    y = ClampFloat(y, 0.0f, WorldHeight());
}

// The ground under the target, smoothed twice: a 13 x 13-vertex mean per
// vertex (lakes counted at their surface), then halved to a grid of twice the
// spacing by the mean of each point's 3 x 3 neighbours.
//
// The whole grid is worked out only when the camera is used for more than a
// look at the map (HeightGrid, which the game view calls as it attaches);
// until then each point read is worked out alone, with the same sums in the
// same order (GridPoint), so a point has the same bits either way.
void Q_GameCamera::BuildHeightGrid()
{
    Q_Terrain& terrain = *m_pTerrain;
    const int32_t columns = static_cast<int32_t>(terrain.m_nVertexColumns);
    const int32_t rows = static_cast<int32_t>(terrain.m_nVertexRows);
    if (!terrain.m_pVertices || columns <= 0 || rows <= 0)
        return;

    // The surface at every vertex: its ground, or the lake's level over it.
    float* surface = new float[static_cast<size_t>(columns) * rows];
    // Taking the surface once per vertex keeps the water lookup out of the smoothing loop, where
    // it would run up to 169 times for each point.
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
            surface[c + r * columns] = SurfaceAt(c, r);

    float* grid = new float[static_cast<size_t>(columns) * rows];
    for (int32_t r = 0; r < rows; ++r) {
        // The window is cut off at the map's edge and the sum divided by the vertices really
        // inside: a corner averages 7 x 7 = 49 of them.
        const int32_t r0 = r - kSmoothRadius < 0 ? 0 : r - kSmoothRadius;
        const int32_t r1 = r + kSmoothRadius >= rows ? rows - 1 : r + kSmoothRadius;
        for (int32_t c = 0; c < columns; ++c) {
            const int32_t c0 = c - kSmoothRadius < 0 ? 0 : c - kSmoothRadius;
            const int32_t c1 = c + kSmoothRadius >= columns ? columns - 1 : c + kSmoothRadius;
            float sum = 0.0f;
            for (int32_t j = r0; j <= r1; ++j)
                for (int32_t i = c0; i <= c1; ++i)
                    sum += surface[i + j * columns];
            grid[c + r * columns] = sum / static_cast<float>((r1 - r0 + 1) * (c1 - c0 + 1));
        }
    }
    delete[] surface;
    delete[] m_pHeightGrid;
    m_pHeightGrid = grid;
    m_nGridColumns = static_cast<uint32_t>(columns);
    m_nGridRows = static_cast<uint32_t>(rows);
    // Vertices lie 2 world units apart, the same factor SurfaceAt uses for its water lookup.
    m_fGridCellSize = 2.0f;

    // A map this small keeps the unhalved grid, with its spacing of 2.
    if (columns < 3 || rows < 3)
        return;
    // The extra point makes the halved grid span the whole map: 257 columns become 129 points, and
    // 128 cells of 4 cover the same 512 units as 256 cells of 2.
    const int32_t halfColumns = columns / 2 + 1;
    const int32_t halfRows = rows / 2 + 1;
    float* half = new float[static_cast<size_t>(halfColumns) * halfRows];
    for (int32_t r = 0; r < halfRows; ++r) {
        for (int32_t c = 0; c < halfColumns; ++c) {
            half[c + r * halfColumns] =
                HalvedCell(c, r, columns, rows, [&](int32_t i, int32_t j) { return grid[i + j * columns]; });
        }
    }
    // Freed only now because the halving loop reads from it. Until the next line m_pHeightGrid
    // still points to this memory.
    delete[] grid;
    m_pHeightGrid = half;
    m_nGridColumns = static_cast<uint32_t>(halfColumns);
    m_nGridRows = static_cast<uint32_t>(halfRows);
    m_fGridCellSize = 4.0f;
}

// Has to arrive at the same size and spacing as BuildHeightGrid, since GridPoint uses one index
// for both stores. For a terrain without vertices the partial arrays stay empty, which the readers
// take to mean that there is no grid.
void Q_GameCamera::SizeHeightGrid()
{
    const Q_Terrain& terrain = *m_pTerrain;
    const int32_t columns = static_cast<int32_t>(terrain.m_nVertexColumns);
    const int32_t rows = static_cast<int32_t>(terrain.m_nVertexRows);
    if (!terrain.m_pVertices || columns <= 0 || rows <= 0)
        return;
    if (columns < 3 || rows < 3) {
        m_nGridColumns = static_cast<uint32_t>(columns);
        m_nGridRows = static_cast<uint32_t>(rows);
        m_fGridCellSize = 2.0f;
    } else {
        m_nGridColumns = static_cast<uint32_t>(columns / 2 + 1);
        m_nGridRows = static_cast<uint32_t>(rows / 2 + 1);
        m_fGridCellSize = 4.0f;
    }
    const size_t points = static_cast<size_t>(m_nGridColumns) * m_nGridRows;
    m_partialGrid.assign(points, 0.0f);
    m_partialKnown.assign(points, 0);
}

float* Q_GameCamera::HeightGrid()
{
    // Builds at most once for each sizing. A filled m_partialKnown shows that SizeHeightGrid found
    // a usable terrain.
    if (!m_pHeightGrid && m_pTerrain && !m_partialKnown.empty()) {
        BuildHeightGrid();
        // The single points are no longer needed, as GridPoint prefers the full grid once it
        // exists.
        m_partialGrid.clear();
        m_partialKnown.clear();
    }
    return m_pHeightGrid;
}

// The indices must lie inside the vertex grid; nothing is checked here. The water lookup takes
// world units, hence the factor 2, and its depth is added to the ground to give the lake's level.
float Q_GameCamera::SurfaceAt(int32_t column, int32_t row) const
{
    Q_Terrain& terrain = *m_pTerrain;
    float value = terrain.m_pVertices[column + row * static_cast<int32_t>(terrain.m_nVertexColumns)].height;
    float depth = 0.0f;
    if (terrain.GetWaterDepth(2.0f * static_cast<float>(column), 2.0f * static_cast<float>(row), &depth))
        value += depth;
    return value;
}

float Q_GameCamera::SmoothedSurface(int32_t c, int32_t r) const
{
    const int32_t columns = static_cast<int32_t>(m_pTerrain->m_nVertexColumns);
    const int32_t rows = static_cast<int32_t>(m_pTerrain->m_nVertexRows);
    const int32_t r0 = r - kSmoothRadius < 0 ? 0 : r - kSmoothRadius;
    const int32_t r1 = r + kSmoothRadius >= rows ? rows - 1 : r + kSmoothRadius;
    const int32_t c0 = c - kSmoothRadius < 0 ? 0 : c - kSmoothRadius;
    const int32_t c1 = c + kSmoothRadius >= columns ? columns - 1 : c + kSmoothRadius;
    float sum = 0.0f;
    // Row by row, as in BuildHeightGrid: float sums depend on the order, so another order could
    // change the last bits.
    for (int32_t j = r0; j <= r1; ++j)
        for (int32_t i = c0; i <= c1; ++i)
            sum += SurfaceAt(i, j);
    return sum / static_cast<float>((r1 - r0 + 1) * (c1 - c0 + 1));
}

// Although const, it stores what it works out, so a read changes the camera's state and must not
// run on two threads at once.
float Q_GameCamera::GridPoint(uint32_t column, uint32_t row) const
{
    const size_t at = column + static_cast<size_t>(row) * m_nGridColumns;
    if (m_pHeightGrid)
        return m_pHeightGrid[at];
    if (m_partialKnown[at])
        return m_partialGrid[at];
    float value;
    // The exact comparison holds because the spacing is assigned from literals and not computed; 2
    // means the grid was not halved.
    if (m_fGridCellSize == 2.0f) {
        value = SmoothedSurface(static_cast<int32_t>(column), static_cast<int32_t>(row));
    } else {
        const int32_t columns = static_cast<int32_t>(m_pTerrain->m_nVertexColumns);
        const int32_t rows = static_cast<int32_t>(m_pTerrain->m_nVertexRows);
        const int32_t c = static_cast<int32_t>(column), r = static_cast<int32_t>(row);
        // One halved point can take nine windows of 169 vertices, 1521 surface lookups, which is
        // why the result is kept.
        value = HalvedCell(c, r, columns, rows, [&](int32_t i, int32_t j) { return SmoothedSurface(i, j); });
    }
    m_partialGrid[at] = value;
    m_partialKnown[at] = 1;
    return value;
}

float Q_GameCamera::GetSurfaceHeight(float x, float y) const
{
    if (!m_pTerrain || (!m_pHeightGrid && m_partialKnown.empty()))
        return 0.0f;
    // Stopping 0.1 short of the far edge keeps the point inside a cell instead of on the border
    // after the last one.
    x = ClampFloat(x, 0.0f, WorldWidth() - 0.1f);
    y = ClampFloat(y, 0.0f, WorldHeight() - 0.1f);
    const float cell = m_fGridCellSize;
    // The offset inside the cell goes with the index worked out below: with cells of 4, x = 10
    // gives column 2 and offset 2.
    const float fx = std::fmod(x, cell);
    const float fy = std::fmod(y, cell);
    uint32_t column = static_cast<uint32_t>(x / cell);
    uint32_t row = static_cast<uint32_t>(y / cell);
    // The halved grid always reaches past the map's far edges; a grid that
    // was never halved (or an odd map) must not be read beyond its last point.
    const uint32_t lastColumn = m_nGridColumns - 1;
    const uint32_t lastRow = m_nGridRows - 1;
    const uint32_t nextColumn = column + 1 > lastColumn ? lastColumn : column + 1;
    const uint32_t nextRow = row + 1 > lastRow ? lastRow : row + 1;
    if (column > lastColumn)
        column = lastColumn;
    if (row > lastRow)
        row = lastRow;
    // The corners are a and b on the near row, c and d on the next one. At the last row or column
    // the clamped neighbour repeats the same point, so the surface runs on flat there.
    const float a = GridPoint(column, row);
    const float b = GridPoint(nextColumn, row);
    const float c = GridPoint(column, nextRow);
    const float d = GridPoint(nextColumn, nextRow);

    // The cell is split along the diagonal from b to c.
    const float t = fy / cell;
    // Beyond the diagonal fy is above zero, because fx is always less than a cell, so the division
    // by fy is sound. With a cell of 4, fx = 3 and fy = 2, the strip from diagonal to right edge
    // runs from 2 to 4 and the point lies half-way between p and q.
    if (fx + fy > cell) {
        const float p = b + t * (c - b); // on the diagonal
        const float q = b + t * (d - b); // on the right edge
        return p + (q - p) * (fx - (cell - fy)) / fy;
    }
    const float left = a + t * (c - a);
    const float p = b + t * (c - b);
    // Here the strip runs from the left edge to the diagonal and is cell - fy wide, never zero as
    // fy stays below the cell size. For fx = 1 and fy = 2 in a cell of 4 the share is 1 / 2.
    return left + (p - left) * fx / (cell - cell * t);
}

// Yaw and pitch are held in degrees and turned into radians here. A yaw of 0 becomes an angle of
// -90 degrees, and a yaw of 90 becomes 0.
Q_SphericalCoord Q_GameCamera::GetOrbit() const
{
    return Q_SphericalCoord(m_fDistance, (m_fYaw - 90.0f) * Q_DEG_TO_RAD, m_fPitch * Q_DEG_TO_RAD);
}

// Fills both arguments and returns the first. The eye is the target plus the orbit offset, so it
// rises and falls with the smoothed ground under the target, not with the ground below the eye.
Q_Vec3& Q_GameCamera::GetEyePosition(Q_Vec3& eye, Q_Vec3& target) const
{
    target.Set(m_fTargetX, m_fTargetY, GetSurfaceHeight(m_fTargetX, m_fTargetY));
    Q_Vec3 orbit;
    orbit.SetFromSpherical(GetOrbit());
    eye.Set(target.x + orbit.x, target.y + orbit.y, target.z + orbit.z);
    return eye;
}

// Takes effect in the next Update that is not held back; a second call before then replaces the
// first.
void Q_GameCamera::SetTargetPosition(float x, float y)
{
    ClampToMap(x, y);
    m_fPendingTargetX = x;
    m_fPendingTargetY = y;
    m_bPendingTarget = 1;
}

// Update does not call this, so a change of distance, view width, near or far plane needs a call
// of its own to show.
HRESULT Q_GameCamera::SetProjection()
{
    if (!Rasterizer_IsInstalled())
        return 0;
    int32_t width = 0, height = 0;
    Rast_GetScreenSize(&width, &height);
    if (width <= 0 || height <= 0)
        return 0; // no surface yet: keep the projection the rasterizer has
    // The view width is what is seen across at the target's distance: a width of 20 at distance 10
    // gives 2 * atan(1) = 90 degrees.
    const float fov = 2.0f * std::atan2(0.5f * m_fViewWidth, m_fDistance);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    return Rasterizer_SetProjection(nullptr, fov, aspect, m_fNear, m_fFar);
}

HRESULT Q_GameCamera::SetView()
{
    if (!Rasterizer_IsInstalled())
        return 0;
    Q_Vec3 eye, target;
    GetEyePosition(eye, target);
    const Q_Vec3 up(0.0f, 0.0f, 1.0f);
    return Rasterizer_SetView(nullptr, eye, target, up);
}

void Q_GameCamera::Update()
{
    // Leaves the pending values and their flags alone, so what was set while the camera was locked
    // or disabled is applied afterwards.
    if (!m_bEnabled || m_bLocked)
        return;
    m_bChanged = 0;
    // Pending values go in before the input, so that key movement in the same update adds to the
    // new target instead of being overwritten.
    if (m_bPendingTarget) {
        m_fTargetX = m_fPendingTargetX;
        m_fTargetY = m_fPendingTargetY;
        m_bPendingTarget = 0;
        m_bChanged = 1;
    }
    if (m_bPendingPitch) {
        m_fPitch = m_fPendingPitch;
        m_bPendingPitch = 0;
        m_bChanged = 1;
    }
    if (m_bPendingYaw) {
        m_fYaw = m_fPendingYaw;
        m_bPendingYaw = 0;
        m_bChanged = 1;
    }
    if (m_bInputEnabled) {
        HandleKeys();
        if (!m_bMouseLocked)
            HandleMouse();
    }
    // Sent once at the end, however many of the steps above changed something.
    if (m_bChanged)
        SetView();
}

void Q_GameCamera::HandleKeys()
{
    if (!Input_Active)
        return;
    int32_t up = 0, down = 0, left = 0, right = 0;
    uint32_t modifiers = 0; // those of the last key read
    Input_GetKeyState(kKeyUp, &up, &modifiers);
    Input_GetKeyState(kKeyDown, &down, &modifiers);
    Input_GetKeyState(kKeyLeft, &left, &modifiers);
    Input_GetKeyState(kKeyRight, &right, &modifiers);
    if (!up && !down && !left && !right)
        return;

    // Clearing the lock here lets HandleMouse run again in this same update, since Update tests it
    // after the keys.
    m_bMouseLocked = 0;
    float dx = 0.0f, dy = 0.0f;
    if (up)
        dy = kKeyStep;
    // Opposite keys cancel out: up sets the step and down takes it away again.
    if (down)
        dy = dy - kKeyStep;
    if (left)
        dx = -kKeyStep;
    if (right)
        dx = dx + kKeyStep;
    // Shift slows the movement to a tenth.
    if (modifiers & kShiftBits) {
        dx /= 10.0f;
        dy /= 10.0f;
    }
    // The frame time is a constant, so the distance moved depends on the number of updates and not
    // on the time that passed.
    dx *= kFrameTime;
    dy *= kFrameTime;
    RotateByYaw(dx, dy, m_fYaw);
    // Keys move the target directly, whereas the mouse goes through the pending target.
    m_fTargetX += dx;
    m_fTargetY += dy;
    ClampToMap(m_fTargetX, m_fTargetY);
    m_bChanged = 1;
}

void Q_GameCamera::HandleMouse()
{
    uint32_t modifiers = 0;
    int32_t leftButton = 0, middleButton = 0, rightButton = 0;
    if (Input_Active) {
        modifiers = Input_GetModifiers();
        Input_GetMouseButtons(&leftButton, &middleButton, &rightButton);
    }
    // A drag needs the left button and Alt together; letting go of either ends it, and the next
    // one starts from a new point.
    if (leftButton == 0 || !(modifiers & kAltBits)) {
        m_bDragging = 0;
        return;
    }
    // The first update of a drag only records where it begins, so nothing moves yet.
    if (!m_bDragging) {
        int32_t x = 0, y = 0;
        if (Input_GetCursorPos(&x, &y)) {
            m_nDragStartX = x;
            m_nDragStartY = y;
        }
        m_fDragTargetX = m_fTargetX;
        m_fDragTargetY = m_fTargetY;
        m_bDragging = 1;
        return;
    }

    // A cursor that cannot be read counts as not moved.
    int32_t cx = m_nDragStartX, cy = m_nDragStartY;
    Input_GetCursorPos(&cx, &cy);
    float dx, dy;
    // With warping the cursor is put back each time, so the offset is the movement since the last
    // update. Without it the offset from the start acts as a speed: a cursor held 10 pixels to the
    // side adds the same step in every update.
    if (m_bWarpCursorDrag) {
        Input_SetCursorPos(m_nDragStartX, m_nDragStartY);
        dx = static_cast<float>(cx - m_nDragStartX) * kWarpDragScale;
        // Negated because screen rows count downwards while the map's y counts upwards.
        dy = static_cast<float>(-(cy - m_nDragStartY)) * kWarpDragScale;
    } else {
        dx = static_cast<float>(cx - m_nDragStartX) * kFreeDragScale * kFrameTime;
        dy = static_cast<float>(-(cy - m_nDragStartY)) * kFreeDragScale * kFrameTime;
    }
    RotateByYaw(dx, dy, m_fYaw);
    m_fDragTargetX += dx;
    m_fDragTargetY += dy;
    // Clamping the running drag position keeps it from piling up beyond the edge, so dragging back
    // responds at once.
    ClampToMap(m_fDragTargetX, m_fDragTargetY);
    // The pending values of this update have been handled already, so the new target comes into
    // use in the next one.
    SetTargetPosition(m_fDragTargetX, m_fDragTargetY);
    m_bChanged = 1;
}
