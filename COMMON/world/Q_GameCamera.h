// Q_GameCamera: the game's own camera inside the editor, so a map can be seen
// as a player will see it.  A target point scrolls over the terrain; the eye
// sits at a fixed distance behind and above it (pitch from the vertical and yaw
// in degrees, the orbit azimuth being yaw - 90 degrees); the narrow field of
// view follows from the width of ground seen at that distance; the target's
// height follows a heavily smoothed copy of the ground, so the view does not
// bob over small bumps.
//
// The map document owns one and attaches it whenever it gets a terrain; the
// view that shows it activates it and calls Update once per frame.  Update
// reads the arrow keys and Alt + left-button drags through the input module
// and sets the rasterizer's view.  User-interface thread only.
#pragma once

#include "Q_Rasterizer.h"
#include "Q_SphericalCoord.h"
#include "Q_Vec3.h"

#include <cstdint>
#include <vector>

class Q_Terrain;

// The owner's per-camera filter records; the camera only clears them.
struct Q_CameraFilter {
    uint32_t kind = 5;
    uint32_t word = 0;
    float value0 = 0.0f;
    float value1 = 0.0f;
};
static_assert(sizeof(Q_CameraFilter) == 16, "kind, word and two floats");

class Q_GameCamera {
  public:
    static constexpr float kDefaultDistance = 60.0f;
    static constexpr float kDefaultViewWidth = 26.0f;
    static constexpr float kDefaultPitch = 40.0f; // degrees from the vertical
    static constexpr float kDefaultNear = 8.0f;
    static constexpr float kDefaultFar = 200.0f;
    // A window of 13 x 13 vertices smooths the ground under the target.
    static constexpr int32_t kSmoothRadius = 6;
    // Arrow keys: 30 units a second at 30 frames a second, a tenth with Shift.
    static constexpr float kKeyStep = 30.0f;
    static constexpr float kFrameTime = 0.033333335f;
    // World units per pixel of a warping drag; per pixel of offset and frame
    // (times kFrameTime) of a free drag.
    static constexpr float kWarpDragScale = 0.1f;
    static constexpr float kFreeDragScale = 0.5f;
    // The arrow keys, as DIK codes.
    static constexpr int32_t kKeyUp = 200;
    static constexpr int32_t kKeyDown = 208;
    static constexpr int32_t kKeyLeft = 203;
    static constexpr int32_t kKeyRight = 205;

    Q_GameCamera();
    ~Q_GameCamera();
    Q_GameCamera(const Q_GameCamera&) = delete;
    Q_GameCamera& operator=(const Q_GameCamera&) = delete;

    // Frees the height grid and clears everything; distance, view width and
    // angles become 0 until the next Attach.
    void Reset();
    // Resets, keeps the terrain, sizes the height grid of its smoothed surface
    // and puts the camera at the centre of the map with the default orbit;
    // sets the projection and the view.  The grid's points are worked out as
    // they are first read (HeightGrid works out the rest), each as the whole
    // grid's smoothing gives it.  Returns the result of setting the view (0 when
    // the rasterizer is not installed).  A null terrain only resets (0).
    HRESULT Attach(Q_Terrain* terrain);
    // Lets Update run; 1.
    int32_t Activate();
    // Once per frame: applies pending values, moves by keys and drags, and
    // sets the view when anything changed.  Nothing while disabled or locked.
    void Update();
    // The target for the next Update, clamped to the map.
    void SetTargetPosition(float x, float y);
    // target = (target x, target y, smoothed height there); eye = target + the
    // orbit point.  Returns eye.
    Q_Vec3& GetEyePosition(Q_Vec3& eye, Q_Vec3& target) const;
    // The smoothed surface height at the point, interpolated on the two
    // triangles of the grid cell under it; 0 without a terrain.
    float GetSurfaceHeight(float x, float y) const;
    // The eye's orbit around the target.
    Q_SphericalCoord GetOrbit() const;
    // The whole height grid, m_nGridColumns x m_nGridRows, worked out now
    // where it was not yet; null without a terrain.  A user of the camera
    // beyond one look at the map calls it as it attaches, so the grid is the
    // ground of that moment, whatever is edited while the camera runs.
    float* HeightGrid();

    int32_t m_bEnabled = 0;
    int32_t m_bInputEnabled = 1;
    int32_t m_bActivated = 0; // read by the owner
    float m_fTargetX = 0.0f;
    float m_fTargetY = 0.0f;
    float m_fDistance = kDefaultDistance;
    float m_fViewWidth = kDefaultViewWidth;
    float m_fPitch = kDefaultPitch;
    float m_fYaw = 0.0f;
    float m_fNear = kDefaultNear;
    float m_fFar = kDefaultFar;
    int32_t m_bLocked = 0; // owner-set: Update does nothing
    int32_t m_bChanged = 0;
    Q_Terrain* m_pTerrain = nullptr; // not owned
    uint32_t m_nGridColumns = 0;
    uint32_t m_nGridRows = 0;
    float m_fGridCellSize = 0.0f;
    float* m_pHeightGrid = nullptr; // smoothed heights, row-major, once worked out; owned
    int32_t m_bPendingTarget = 0;
    int32_t m_bPendingPitch = 0;
    int32_t m_bPendingYaw = 0;
    float m_fPendingTargetX = 0.0f;
    float m_fPendingTargetY = 0.0f;
    float m_fPendingPitch = 0.0f;
    float m_fPendingYaw = 0.0f;
    int32_t m_bWarpCursorDrag = 0; // owner-set: the cursor goes back to the drag start
    int32_t m_bDragging = 0;
    int32_t m_nDragStartX = 0; // client coordinates
    int32_t m_nDragStartY = 0;
    float m_fDragTargetX = 0.0f;
    float m_fDragTargetY = 0.0f;
    int32_t m_bMouseLocked = 0; // owner-set; the arrow keys clear it
    Q_CameraFilter m_filters[3];

  private:
    void BuildHeightGrid();
    // The grid's size for the terrain, nothing worked out.
    void SizeHeightGrid();
    // The grid's point, worked out (and kept) if it was not yet.
    float GridPoint(uint32_t column, uint32_t row) const;
    // The 13 x 13-vertex mean of the surface at the vertex.
    float SmoothedSurface(int32_t column, int32_t row) const;
    float SurfaceAt(int32_t column, int32_t row) const;

    // The points read before the whole grid was worked out, and which.
    mutable std::vector<float> m_partialGrid;
    mutable std::vector<uint8_t> m_partialKnown;
    void ClearFilters();
    // The terrain's size in world units; 0 x 0 without one.
    float WorldWidth() const;
    float WorldHeight() const;
    void ClampToMap(float& x, float& y) const;
    void HandleKeys();
    void HandleMouse();
    HRESULT SetProjection();
    HRESULT SetView();
};
