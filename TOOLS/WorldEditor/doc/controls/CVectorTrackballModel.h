// What the vector trackball decides, apart from its window: a unit vector
// shown as the highlight on a lit ball, turned by dragging over the ball, and
// the picture of the ball over its gradient background.
//
// The vector is kept with y negated against the caller's convention (the
// picture's rows grow downward); SetVector, GetVector and the callbacks all
// speak the caller's convention.
#pragma once

#include <cstdint>
#include <vector>

class CVectorTrackballModel {
  public:
    // Told the vector in the caller's convention; `user` is the value given
    // with the callback (a pointer, typically the owner).
    using Callback = void (*)(float x, float y, float z, void* user);

    CVectorTrackballModel() = default;

    // Stores (x, −y, z), normalised; a vector of (almost) no length becomes
    // (0, 0, 1).  Marks the ball for rendering.
    void SetVector(double x, double y, double z);
    // The vector in the caller's convention.
    void GetVector(double& x, double& y, double& z) const;
    // Keeps the vector's z at or above 0.
    void SetHemisphereLock(bool lock) { m_bHemisphereLock = lock; }

    void SetChangeCallback(Callback callback, void* user)
    {
        m_pfnChange = callback;
        m_pChangeUser = user;
    }
    void SetReleaseCallback(Callback callback, void* user)
    {
        m_pfnRelease = callback;
        m_pReleaseUser = user;
    }

    // Sizes the picture (at the first draw and when the window is resized).
    void SetPictureSize(int32_t width, int32_t height);
    bool HasPicture() const { return m_bPictureCreated; }
    int32_t GetWidth() const { return m_nWidth; }
    int32_t GetHeight() const { return m_nHeight; }
    int32_t GetBallRadius() const { return m_nRadius; }

    // One draw of the button with its pressed and focused state: a press
    // forgets the last mouse point; a release while focused calls the release
    // callback; a changed vector calls the change callback and renders the
    // ball again.  Returns the picture (width × height, 0x00RRGGBB, rows from
    // the top).
    const std::vector<uint32_t>& Draw(bool pressed, bool focused);

    // A mouse move with the left button held, in client pixels (signed).
    // Turns the vector; true when it changed and the button needs drawing.
    bool OnDrag(int32_t x, int32_t y);
    // Forgets the last mouse point (the next move starts a new drag).
    void ForgetLastPoint() { m_bHaveLastPoint = false; }

    bool IsChanged() const { return m_bChanged; }
    const std::vector<uint32_t>& GetPicture() const { return m_Picture; }

  private:
    void Normalise();
    void PaintBackground();
    void RenderBall();

    std::vector<uint32_t> m_Picture;
    bool m_bPictureCreated = false;
    bool m_bChanged = false;
    bool m_bNeedsRender = false; // the picture was made or resized
    bool m_bHemisphereLock = false;
    bool m_bFocused = false;
    bool m_bPressed = false;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nRadius = 0;
    int32_t m_nRadiusSquared = 0;
    int32_t m_nCentreX = 0;
    int32_t m_nCentreY = 0;
    bool m_bHaveLastPoint = false;
    int32_t m_nLastX = 0;
    int32_t m_nLastY = 0;
    uint32_t m_Diffuse = 0x1E00C8;   // red 30, green 0, blue 200
    uint32_t m_Ambient = 0x141414;   // 20, 20, 20
    uint32_t m_Specular = 0xC8C8C8;  // 200, 200, 200
    uint32_t m_BackTop = 0x000000;   // black
    uint32_t m_BackBottom = 0x8C0078; // red 140, green 0, blue 120
    double m_dShininess = 25.0;
    double m_dX = 0.0;
    double m_dY = 0.0;
    double m_dZ = 1.0;
    double m_dSensitivity = 50.0;
    Callback m_pfnChange = nullptr;
    void* m_pChangeUser = nullptr;
    Callback m_pfnRelease = nullptr;
    void* m_pReleaseUser = nullptr;
};
