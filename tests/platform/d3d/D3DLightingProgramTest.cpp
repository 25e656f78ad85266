// Direct3D 7's per-vertex lighting on the device, pixel by pixel: every pixel
// of the window is one lit point (a point list under an orthographic
// projection), compared with Direct3D 7's lighting formulas written out here.
#include "D3DDrawFixture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct Vec {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
Vec operator-(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator+(Vec a, Vec b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
float Dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// A vector of length zero comes back unchanged instead of being divided by zero, so a light
// sitting exactly on a vertex gives a zero direction and no diffuse light rather than NaN.
Vec Norm(Vec a)
{
    const float length = std::sqrt(Dot(a, a));
    return length > 0.0f ? Vec{a.x / length, a.y / length, a.z / length} : a;
}
Vec Of(const D3DVECTOR& v)
{
    return {v.x, v.y, v.z};
}

// Channels as fractions, 1.0 being 255. Sums of lights may pass 1.0 while they are gathered;
// Expected clamps them at the end.
struct Colour {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};
// Splits 0xAARRGGBB into fractions: 0xFF302010 gives r 48/255 = 0.188, g 32/255 = 0.125, b 16/255
// = 0.063 and a 1.
Colour Unpack(uint32_t argb)
{
    return {static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>(argb >> 24) / 255.0f};
}
Colour Of(const D3DCOLORVALUE& c)
{
    return {c.r, c.g, c.b, c.a};
}

// Everything a draw's lighting depends on.
struct Scene {
    // The place in this list is the light's index on the device. Draw switches off indices 0 to 7
    // only, so a scene must keep to eight lights.
    std::vector<D3DLIGHT7> lights;
    D3DMATERIAL7 material;
    DWORD diffuseSource = D3DMCS_MATERIAL, ambientSource = D3DMCS_MATERIAL, specularSource = D3DMCS_MATERIAL,
          emissiveSource = D3DMCS_MATERIAL;
    DWORD ambient = 0; // the global ambient colour
    bool specular = false;
    bool localViewer = true;
};

// The camera sits at `kEye` in world space looking down +z (a view matrix
// that only moves the world), the points lie in the plane z = kPlane.
constexpr float kEyeZ = -3.0f;
constexpr float kPlane = 5.0f;

// Direct3D 7's lighting of one vertex; the colour on the screen: the lit
// diffuse colour plus the lit specular colour, clamped.
Colour Expected(const Scene& s, Vec position, Vec normal, uint32_t colour1, uint32_t colour2)
{
    // Picks where one material colour comes from: the vertex's first or second colour, or the
    // material for D3DMCS_MATERIAL and whatever else is passed.
    auto source = [&](DWORD from, const D3DCOLORVALUE& material) {
        if (from == D3DMCS_COLOR1)
            return Unpack(colour1);
        if (from == D3DMCS_COLOR2)
            return Unpack(colour2);
        return Of(material);
    };
    const Colour diffuse = source(s.diffuseSource, s.material.dcvDiffuse);
    const Colour ambient = source(s.ambientSource, s.material.dcvAmbient);
    const Colour specular = source(s.specularSource, s.material.dcvSpecular);
    const Colour emissive = source(s.emissiveSource, s.material.dcvEmissive);
    const Colour global = Unpack(s.ambient);
    const Vec eye{0.0f, 0.0f, kEyeZ};
    // A local viewer gives each vertex its own direction to the eye. Otherwise the viewer counts
    // as infinitely far away, and one direction, straight back along the camera's axis, serves the
    // whole draw. Only the highlights use it.
    const Vec toViewer = s.localViewer ? Norm(eye - position) : Vec{0.0f, 0.0f, -1.0f};

    // The global ambient starts off the ambient sum, so it is multiplied by the ambient material
    // colour together with the lights' own ambient and is there even with no light.
    Colour a{global.r, global.g, global.b}, d, sp;
    for (const D3DLIGHT7& light : s.lights) {
        Vec toLight;
        float atten = 1.0f, spot = 1.0f;
        if (light.dltType == D3DLIGHT_DIRECTIONAL) {
            // The light's direction is the way it shines, so it is negated to point from the
            // vertex back to the light. Range, attenuation and cones play no part here: atten and
            // spot stay 1.
            toLight = Norm(Vec{} - Of(light.dvDirection));
        } else {
            const Vec offset = Of(light.dvPosition) - position;
            const float distance = std::sqrt(Dot(offset, offset));
            // Only a distance greater than the range is dropped; a vertex exactly at the range is
            // still lit.
            if (distance > light.dvRange)
                continue; // beyond the range: nothing, ambient included
            toLight = Norm(offset);
            // With terms 0.5, 0.1 and 0.02 a vertex 10 units away gets 1 / (0.5 + 1 + 2) = 0.286.
            // The factor is not held to 1: a lone linear term of 0.25 gives more than 1 nearer
            // than 4 units, and the final clamp deals with it.
            atten = 1.0f / (light.dvAttenuation0 + light.dvAttenuation1 * distance +
                            light.dvAttenuation2 * distance * distance);
            if (light.dltType == D3DLIGHT_SPOT) {
                // The cosine of the angle between the spot's axis and the line from the light to
                // the vertex: 1 on the axis, smaller further out. Cosines are compared below, so a
                // larger value means nearer the axis.
                const float rho = Dot(Norm(Of(light.dvDirection)), Vec{} - toLight);
                // Theta and phi are the full widths of the cones, so half of each is the angle
                // from the axis.
                const float cosInner = std::cos(light.dvTheta / 2.0f), cosOuter = std::cos(light.dvPhi / 2.0f);
                // The outer cone has to be tested first. With equal cones a vertex is then either
                // dark here or at least at cosInner, where spot stays 1, and the division by
                // cosInner - cosOuter, which would be zero, is not reached.
                if (rho <= cosOuter)
                    spot = 0.0f;
                else if (rho < cosInner)
                    spot = std::pow((rho - cosOuter) / (cosInner - cosOuter), light.dvFalloff);
            }
        }
        const float k = atten * spot;
        const float lambert = std::max(0.0f, Dot(normal, toLight));
        // Ambient is scaled by distance and cone but not by the angle to the normal, so a light
        // behind the surface still adds its ambient part.
        a.r += k * light.dcvAmbient.r, a.g += k * light.dcvAmbient.g, a.b += k * light.dcvAmbient.b;
        d.r += k * lambert * light.dcvDiffuse.r, d.g += k * lambert * light.dcvDiffuse.g;
        d.b += k * lambert * light.dcvDiffuse.b;
        // The highlight takes the normal against the direction half-way between viewer and light,
        // raised to the material's power. It does not depend on lambert. With specular off, sp
        // stays zero and the highlights below add nothing.
        if (s.specular) {
            const float highlight =
                std::pow(std::max(0.0f, Dot(normal, Norm(toViewer + toLight))), s.material.dvPower);
            sp.r += k * highlight * light.dcvSpecular.r, sp.g += k * highlight * light.dcvSpecular.g;
            sp.b += k * highlight * light.dcvSpecular.b;
        }
    }
    auto clamp = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    // Emissive is added as it stands, while the ambient and diffuse colours multiply the light
    // gathered for them. Alpha comes from the diffuse source alone; no light changes it.
    Colour lit{clamp(emissive.r + ambient.r * a.r + diffuse.r * d.r),
               clamp(emissive.g + ambient.g * a.g + diffuse.g * d.g),
               clamp(emissive.b + ambient.b * a.b + diffuse.b * d.b), clamp(diffuse.a)};
    // The highlights stay apart from the lit colour until the last line, as Direct3D carries them
    // in a second vertex colour that is added after texturing.
    Colour highlights{clamp(specular.r * sp.r), clamp(specular.g * sp.g), clamp(specular.b * sp.b)};
    return {clamp(lit.r + highlights.r), clamp(lit.g + highlights.g), clamp(lit.b + highlights.b), lit.a};
}

// The device reads these as raw bytes laid out by kLitFvf, so the fields must stay in its order:
// position, normal, diffuse, specular. colour1 is what D3DMCS_COLOR1 reads, colour2 what
// D3DMCS_COLOR2 reads.
struct LitPoint {
    float x, y, z, nx, ny, nz;
    uint32_t colour1, colour2;
};
constexpr DWORD kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;

// A white point light. Only its diffuse colour is set here; tests that need ambient or specular
// light set those on the result. a0, a1 and a2 are the constant, linear and squared terms of the
// attenuation.
D3DLIGHT7 Point(Vec at, float range, float a0, float a1, float a2)
{
    D3DLIGHT7 light;
    light.dltType = D3DLIGHT_POINT;
    light.dcvDiffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
    light.dvPosition = D3DVECTOR{at.x, at.y, at.z};
    light.dvRange = range;
    light.dvAttenuation0 = a0;
    light.dvAttenuation1 = a1;
    light.dvAttenuation2 = a2;
    return light;
}

// Built on Point with range 100 and a constant attenuation of 1, so distance has no effect unless
// the caller changes it. The angles are in radians, and falloff is the exponent of the fade
// between the cones.
D3DLIGHT7 Spot(Vec at, Vec direction, float theta, float phi, float falloff)
{
    D3DLIGHT7 light = Point(at, 100.0f, 1.0f, 0.0f, 0.0f);
    light.dltType = D3DLIGHT_SPOT;
    light.dvDirection = D3DVECTOR{direction.x, direction.y, direction.z};
    light.dvTheta = theta;
    light.dvPhi = phi;
    light.dvFalloff = falloff;
    return light;
}

D3DLIGHT7 Directional(Vec direction, D3DCOLORVALUE diffuse)
{
    D3DLIGHT7 light;
    light.dltType = D3DLIGHT_DIRECTIONAL;
    light.dcvDiffuse = diffuse;
    light.dvDirection = D3DVECTOR{direction.x, direction.y, direction.z};
    return light;
}

// Only the diffuse colour is set to white; a test that looks at ambient light must set the ambient
// colour itself.
D3DMATERIAL7 White()
{
    D3DMATERIAL7 material;
    material.dcvDiffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
    return material;
}

class D3DLightingProgramTest : public D3DDrawFixture {
  protected:
    void SetUp() override
    {
        D3DDrawFixture::SetUp();
        // The base's skip or failed assertion returns only from the base's SetUp. Without this
        // check the lines below would go on with a null device.
        if (IsSkipped() || HasFatalFailure())
            return;
        // x and y map one unit to one pixel, the window's centre on the z axis.
        D3DMATRIX projection = D3DMATRIX{};
        // 2 / 32 maps x from -16 to 16 onto -1 to 1, so one world unit is one pixel.
        projection.m[0][0] = 2.0f / kSize;
        projection.m[1][1] = 2.0f / kSize;
        // Depth becomes (z - 1) / 99, which puts camera depths 1 to 100 onto 0 to 1. w stays 1, so
        // distance does not shrink anything.
        projection.m[2][2] = 1.0f / 99.0f;
        projection.m[3][2] = -1.0f / 99.0f;
        projection.m[3][3] = 1.0f;
        D3DMATRIX view = IDirect3DDevice7::Identity();
        // Moves the world by +3 along z, which puts the points' plane at camera depth 5 + 3 = 8.
        view.m[3][2] = -kEyeZ;
        device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
        device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
        device->SetRenderState(D3DRENDERSTATE_LIGHTING, 1);
        // One point per pixel, each with its own normal and vertex colours.
        for (int32_t py = 0; py < kSize; ++py)
            for (int32_t px = 0; px < kSize; ++px) {
                // Points are added row by row, so point i belongs to pixel i of what Pixels()
                // returns. ExpectLitAsDirect3D relies on this.
                const int32_t i = py * kSize + px;
                // x and y reach at most 0.4 against a z of -1, so the normals lean less than 30
                // degrees from facing the camera and vary from pixel to pixel.
                const Vec n = Norm(Vec{0.4f * std::sin(0.7f * static_cast<float>(i)),
                                       0.4f * std::cos(1.3f * static_cast<float>(i)), -1.0f});
                // The product wraps, which is well defined for unsigned values, and gives the same
                // scattered colours in each run. Point 0 has hash 0 and so gets black in both
                // colours.
                const uint32_t hash = static_cast<uint32_t>(i) * 2654435761u;
                // Pixel (0, 0) gets world (-15.5, 15.5): y is turned over because rows count
                // downwards and world y goes up.
                points.push_back(LitPoint{static_cast<float>(px) + 0.5f - kSize / 2.0f,
                                          kSize / 2.0f - static_cast<float>(py) - 0.5f, kPlane, n.x, n.y, n.z,
                                          hash | 0xFF000000u, (hash >> 7) | 0x80000000u});
            }
    }

    // Draws the points lit by the scene; the screen's colours.
    std::vector<uint32_t> Draw(const Scene& s)
    {
        // Lights stay enabled from one draw to the next. A scene of one light drawn after a scene
        // of three would otherwise still be lit by the other two.
        for (DWORD i = 0; i < 8; ++i)
            device->LightEnable(i, 0);
        for (size_t i = 0; i < s.lights.size(); ++i) {
            EXPECT_EQ(device->SetLight(static_cast<DWORD>(i), &s.lights[i]), D3D_OK);
            device->LightEnable(static_cast<DWORD>(i), 1);
        }
        device->SetMaterial(&s.material);
        device->SetRenderState(D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, s.diffuseSource);
        device->SetRenderState(D3DRENDERSTATE_AMBIENTMATERIALSOURCE, s.ambientSource);
        device->SetRenderState(D3DRENDERSTATE_SPECULARMATERIALSOURCE, s.specularSource);
        device->SetRenderState(D3DRENDERSTATE_EMISSIVEMATERIALSOURCE, s.emissiveSource);
        device->SetRenderState(D3DRENDERSTATE_AMBIENT, s.ambient);
        device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, s.specular ? 1 : 0);
        device->SetRenderState(D3DRENDERSTATE_LOCALVIEWER, s.localViewer ? 1 : 0);
        Clear(0xFF000000);
        device->BeginScene();
        // EXPECT and not ASSERT, as a fatal assertion cannot be used in a function that returns a
        // value.
        EXPECT_EQ(device->DrawPrimitive(D3DPT_POINTLIST, kLitFvf, points.data(),
                                        static_cast<DWORD>(points.size()), 0),
                  D3D_OK);
        device->EndScene();
        return Pixels();
    }

    // Every pixel against the formulas; points within a hair of a light's
    // range, where the light switches off, are left out.
    void ExpectLitAsDirect3D(const Scene& s)
    {
        const std::vector<uint32_t> shown = Draw(s);
        // Pixels() returns an empty list when the back buffer cannot be read; stopping here keeps
        // the loop from indexing it.
        ASSERT_EQ(shown.size(), points.size());
        int wrong = 0;
        // Stops after five wrong pixels, so that a broken formula does not bury the log under 1024
        // failures.
        for (size_t i = 0; i < points.size() && wrong < 5; ++i) {
            const LitPoint& p = points[i];
            const Vec position{p.x, p.y, p.z};
            bool edge = false;
            for (const D3DLIGHT7& light : s.lights) {
                const Vec offset = Of(light.dvPosition) - position;
                // Within 0.01 of the range, rounding alone can decide whether the device lights
                // the point or not. One such light is enough to leave the pixel out; directional
                // lights have no range to be near.
                edge = edge || (light.dltType != D3DLIGHT_DIRECTIONAL &&
                                std::fabs(std::sqrt(Dot(offset, offset)) - light.dvRange) < 0.01f);
            }
            if (edge)
                continue;
            const Colour want = Expected(s, position, Vec{p.nx, p.ny, p.nz}, p.colour1, p.colour2);
            const int r = static_cast<int>(std::lround(want.r * 255.0f));
            const int g = static_cast<int>(std::lround(want.g * 255.0f));
            const int b = static_cast<int>(std::lround(want.b * 255.0f));
            const uint32_t got = shown[i];
            // Two steps of 255 are allowed for rounding and the device's own precision. Alpha is
            // not compared.
            if (std::abs(Red(got) - r) > 2 || std::abs(Green(got) - g) > 2 || std::abs(Blue(got) - b) > 2) {
                ++wrong;
                ADD_FAILURE() << "pixel " << i % kSize << ", " << i / kSize << ": got " << Red(got) << " "
                              << Green(got) << " " << Blue(got) << ", Direct3D gives " << r << " " << g << " "
                              << b;
            }
        }
    }

    // One point per pixel, top row first. GoogleTest makes a new fixture for each test, so a test
    // may change the points without touching the others.
    std::vector<LitPoint> points;
};

TEST_F(D3DLightingProgramTest, PointLightsReachNoFurtherThanTheirRangeAndFadeWithTheirAttenuation)
{
    struct Case {
        const char* name;
        D3DLIGHT7 light;
    };
    // The points lie at least 5 units from the origin, so the first case ends in a circle of
    // radius sqrt(100 - 25) = 8.66 around the centre, and the last one, with range 1, must leave
    // the window black.
    const Case cases[] = {
        {"range 10, no fall-off", Point({0.0f, 0.0f, 0.0f}, 10.0f, 1.0f, 0.0f, 0.0f)},
        {"range 100, all three terms", Point({4.0f, -3.0f, 1.0f}, 100.0f, 0.5f, 0.1f, 0.02f)},
        {"linear term only", Point({-6.0f, 5.0f, 2.0f}, 16.0f, 0.0f, 0.25f, 0.0f)},
        {"a new light's range of 1", Point({0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.material = White();
        s.lights = {c.light};
        ExpectLitAsDirect3D(s);
    }
    // Between 10 and 19 units from a light of range 10 there is no light at all.
    Scene s;
    s.material = White();
    s.lights = {Point({0.0f, 0.0f, 0.0f}, 10.0f, 1.0f, 0.0f, 0.0f)};
    // Ambient light does not depend on the normal, so with white on both sides a point within
    // range is exactly white and one beyond it exactly black, with no tolerance needed below.
    s.lights[0].dcvAmbient = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
    s.material.dcvAmbient = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
    const std::vector<uint32_t> shown = Draw(s);
    EXPECT_EQ(shown[0] & 0xFFFFFF, 0u); // a corner, 23 units away
    // Column 1 of the middle row is world (-14.5, -0.5), about 15.3 units from the light.
    EXPECT_EQ(shown[(kSize / 2) * kSize + 1] & 0xFFFFFF, 0u);
    EXPECT_EQ(shown[(kSize / 2) * kSize + kSize / 2] & 0xFFFFFF, 0xFFFFFFu); // 5 units: lit
}

TEST_F(D3DLightingProgramTest, SpotLightsFallOffBetweenTheirConesAndStopAtTheOuterOne)
{
    struct Case {
        const char* name;
        D3DLIGHT7 light;
    };
    // Exponents of 1, 2 and 0.5 bend the fade differently. Equal cones leave no fade at all, only
    // a hard edge, which is the case where the formula's division must be avoided.
    const Case cases[] = {
        {"falloff 1", Spot({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.6f, 2.0f, 1.0f)},
        {"falloff 2, tilted", Spot({2.0f, 1.0f, -1.0f}, {0.2f, -0.1f, 1.0f}, 0.3f, 1.6f, 2.0f)},
        {"falloff 0.5", Spot({-3.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, 1.0f, 2.4f, 0.5f)},
        {"equal cones", Spot({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 1.2f, 1.2f, 1.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.material = White();
        s.lights = {c.light};
        // Adds a fade with distance, so the cone's factor and the attenuation have to be
        // multiplied: 5 units away the attenuation is 1 / 1.25 = 0.8.
        s.lights[0].dvAttenuation1 = 0.05f;
        ExpectLitAsDirect3D(s);
    }
}

TEST_F(D3DLightingProgramTest, EachMaterialColourFollowsItsOwnSource)
{
    // The colours differ from one another and mostly between channels, so reading the wrong source
    // or swapping channels changes the picture.
    D3DMATERIAL7 material;
    material.dcvDiffuse = D3DCOLORVALUE{0.8f, 0.6f, 0.4f, 1.0f};
    material.dcvAmbient = D3DCOLORVALUE{0.3f, 0.5f, 0.7f, 1.0f};
    material.dcvSpecular = D3DCOLORVALUE{0.5f, 0.5f, 0.9f, 1.0f};
    material.dcvEmissive = D3DCOLORVALUE{0.1f, 0.0f, 0.2f, 0.0f};
    material.dvPower = 6.0f;
    D3DLIGHT7 sun = Directional({0.3f, -0.4f, 1.0f}, D3DCOLORVALUE{0.6f, 0.5f, 0.4f, 1.0f});
    sun.dcvSpecular = D3DCOLORVALUE{0.7f, 0.7f, 0.7f, 1.0f};
    sun.dcvAmbient = D3DCOLORVALUE{0.1f, 0.2f, 0.1f, 1.0f};
    struct Case {
        const char* name;
        DWORD diffuse, ambient, specular, emissive;
        // localViewer matters only where highlights is true, because the viewer's direction is
        // used for nothing else.
        bool highlights, localViewer;
    };
    const Case cases[] = {
        {"all from the material", D3DMCS_MATERIAL, D3DMCS_MATERIAL, D3DMCS_MATERIAL, D3DMCS_MATERIAL, false, true},
        {"diffuse and ambient from the diffuse colour", D3DMCS_COLOR1, D3DMCS_COLOR1, D3DMCS_MATERIAL,
         D3DMCS_MATERIAL, false, true},
        {"ambient from the specular colour", D3DMCS_COLOR1, D3DMCS_COLOR2, D3DMCS_MATERIAL, D3DMCS_MATERIAL,
         false, true},
        {"emissive and diffuse from the diffuse colour", D3DMCS_COLOR1, D3DMCS_MATERIAL, D3DMCS_MATERIAL,
         D3DMCS_COLOR1, false, true},
        {"emissive from the specular colour", D3DMCS_MATERIAL, D3DMCS_MATERIAL, D3DMCS_MATERIAL, D3DMCS_COLOR2,
         false, true},
        {"highlights in the vertex specular colour", D3DMCS_MATERIAL, D3DMCS_MATERIAL, D3DMCS_COLOR2,
         D3DMCS_MATERIAL, true, true},
        {"highlights in the material colour, distant viewer", D3DMCS_COLOR1, D3DMCS_MATERIAL, D3DMCS_MATERIAL,
         D3DMCS_MATERIAL, true, false},
        {"highlights in the vertex diffuse colour", D3DMCS_COLOR2, D3DMCS_COLOR2, D3DMCS_COLOR1, D3DMCS_MATERIAL,
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.material = material;
        // The directional light and a point light are used together, so each source is tried on a
        // sum of two kinds of light.
        s.lights = {sun, Point({1.0f, 2.0f, 0.0f}, 30.0f, 0.6f, 0.05f, 0.0f)};
        s.lights[1].dcvSpecular = D3DCOLORVALUE{0.3f, 0.2f, 0.5f, 1.0f};
        s.diffuseSource = c.diffuse;
        s.ambientSource = c.ambient;
        s.specularSource = c.specular;
        s.emissiveSource = c.emissive;
        s.ambient = 0xFF302010u;
        s.specular = c.highlights;
        s.localViewer = c.localViewer;
        ExpectLitAsDirect3D(s);
    }
}

TEST_F(D3DLightingProgramTest, LightsAddUpAndTheSumIsClamped)
{
    Scene s;
    s.material = White();
    s.material.dcvAmbient = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
    s.ambient = 0xFF404040u;
    // The directional light has to come first, since the resize below keeps only the first entry.
    // At the pixel straight ahead of the spot light, its white light and the global ambient of
    // 0x40 / 255 = 0.25 already pass 1, so the clamp is put to use.
    s.lights = {Directional({0.0f, 0.0f, 1.0f}, D3DCOLORVALUE{0.7f, 0.2f, 0.1f, 1.0f}),
                Point({0.0f, 0.0f, 2.0f}, 12.0f, 1.0f, 0.1f, 0.0f),
                Spot({-5.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.5f, 1.5f, 1.0f)};
    s.lights[1].dcvDiffuse = D3DCOLORVALUE{0.2f, 0.9f, 0.3f, 1.0f};
    ExpectLitAsDirect3D(s);
    // Directional lights alone with the material's colours: fixed function's
    // lighting, which must give the same.
    s.lights.resize(1);
    ExpectLitAsDirect3D(s);
}

TEST_F(D3DLightingProgramTest, LitDrawsGenerateCoordinatesAndFogAsUnlitOnesDo)
{
    // A texture of 4 x 4 colours read along the camera-space normal, and
    // linear fog half-way at the points' depth of 5.
    std::vector<uint32_t> texels;
    // The multiplier is odd, so the sixteen products stay different within 24 bits and each texel
    // has its own colour.
    for (uint32_t i = 0; i < 16; ++i)
        texels.push_back(0xFF000000u | (i * 0x3B1F57u & 0xFFFFFFu));
    IDirectDrawSurface7* texture = MakeTexture(4, 4, texels);
    ASSERT_NE(texture, nullptr);
    device->SetTexture(0, texture);
    // The texture is multiplied by the diffuse colour. That is white in both draws below, so what
    // can differ is the generated coordinates and the fog.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // The view matrix only moves the world, so the camera-space normals are the points' own
    // normals, and each point reads the texture at a place of its own.
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    device->SetRenderState(D3DRENDERSTATE_FOGENABLE, 1);
    device->SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0xFF000080u);
    device->SetRenderState(D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_LINEAR);
    device->SetRenderState(D3DRENDERSTATE_FOGSTART, FloatState(0.0f));
    device->SetRenderState(D3DRENDERSTATE_FOGEND, FloatState(10.0f));
    for (LitPoint& p : points)
        p.colour1 = 0xFFFFFFFFu;

    // Unlit: fixed function shows the vertex colour.
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
    Clear(0xFF000000);
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitive(D3DPT_POINTLIST, kLitFvf, points.data(), static_cast<DWORD>(points.size()), 0),
              D3D_OK);
    device->EndScene();
    const std::vector<uint32_t> unlit = Pixels();

    // Lit by a point light that reaches none of them, white by the emissive colour.
    Scene s;
    // White emissive, black diffuse and no global ambient make the lit colour white at each point,
    // the same as the unlit vertex colour.
    s.material.dcvEmissive = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
    s.material.dcvDiffuse = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 1.0f};
    // The points are at least 55 units away, far beyond the range of 1. A point light is still
    // enabled, so this is not the case of directional lights alone that the test above describes.
    s.lights = {Point({0.0f, 0.0f, -50.0f}, 1.0f, 1.0f, 0.0f, 0.0f)};
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, 1);
    // Draw leaves the texture, stage and fog states alone, so those set above still hold.
    const std::vector<uint32_t> lit = Draw(s);
    // Unbound from the device before the test gives up its own reference from MakeTexture.
    device->SetTexture(0, nullptr);
    texture->Release();

    ASSERT_EQ(lit.size(), unlit.size());
    int differing = 0, brightest = 0;
    for (size_t i = 0; i < lit.size(); ++i) {
        // The fog colour has no red, so fog can only lower red. The largest unlit red therefore
        // shows whether fog was applied at all, which comparing the two draws would not.
        brightest = std::max(brightest, Red(unlit[i]));
        const bool same = std::abs(Red(lit[i]) - Red(unlit[i])) <= 1 &&
                          std::abs(Green(lit[i]) - Green(unlit[i])) <= 1 &&
                          std::abs(Blue(lit[i]) - Blue(unlit[i])) <= 1;
        differing += same ? 0 : 1;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_LE(brightest, 0xFF / 2 + 2); // half of every colour is the fog's
}

// A grid of 1-unit cells drawn as triangles and lit per vertex, one vertex
// over each pixel's centre (Direct3D puts a pixel's centre on whole screen
// coordinates): each pixel over a vertex shows that vertex's colour, also
// where a light's range or its outer cone ends between two vertices and the
// colour changes all at once from one to the next.
class D3DLightingGridTest : public D3DDrawFixture {
  protected:
    // Position and normal in the order the draw's FVF gives them; there are no vertex colours.
    struct GridVertex {
        float x, y, z, nx, ny, nz;
    };

    void SetUp() override
    {
        D3DDrawFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        D3DMATRIX projection = D3DMATRIX{};
        projection.m[0][0] = 2.0f / kSize;
        projection.m[1][1] = 2.0f / kSize;
        projection.m[2][2] = 1.0f / 99.0f;
        projection.m[3][2] = -1.0f / 99.0f;
        projection.m[3][3] = 1.0f;
        D3DMATRIX view = IDirect3DDevice7::Identity();
        view.m[3][2] = -kEyeZ;
        device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
        device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
        device->SetRenderState(D3DRENDERSTATE_LIGHTING, 1);
        // Vertex (column, row) at the screen position (column, row); x to the
        // right and y up in world space, facing the camera.
        for (int32_t row = 0; row < kSize; ++row)
            for (int32_t column = 0; column < kSize; ++column)
                grid.push_back(GridVertex{static_cast<float>(column - kSize / 2),
                                          static_cast<float>(kSize / 2 - row), kPlane, 0.0f, 0.0f, -1.0f});
        // 31 x 31 cells with two triangles each make 5766 indices over 1024 vertices, which fit in
        // 16 bits.
        for (int32_t row = 0; row + 1 < kSize; ++row)
            for (int32_t column = 0; column + 1 < kSize; ++column) {
                const auto at = [](int32_t c, int32_t r) { return static_cast<uint16_t>(r * kSize + c); };
                // The first cell gives 0, 1, 32 and 1, 33, 32: both triangles share the diagonal
                // and turn the same way on the screen.
                for (uint16_t i : {at(column, row), at(column + 1, row), at(column, row + 1),
                                   at(column + 1, row), at(column + 1, row + 1), at(column, row + 1)})
                    indices.push_back(i);
            }
    }

    // The screen after drawing the grid lit by `light` alone, white material.
    std::vector<uint32_t> Draw(const D3DLIGHT7& light)
    {
        for (DWORD i = 0; i < 8; ++i)
            device->LightEnable(i, 0);
        EXPECT_EQ(device->SetLight(0, &light), D3D_OK);
        device->LightEnable(0, 1);
        const D3DMATERIAL7 material = White();
        device->SetMaterial(&material);
        // With no global ambient, what shows is the one light's diffuse part alone.
        device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0);
        Clear(0xFF000000);
        device->BeginScene();
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_XYZ | D3DFVF_NORMAL, grid.data(),
                                               static_cast<DWORD>(grid.size()), indices.data(),
                                               static_cast<DWORD>(indices.size()), 0),
                  D3D_OK);
        device->EndScene();
        return Pixels();
    }

    // Direct3D's value of the vertex (column, row) in 1/255.
    int Formula(const D3DLIGHT7& light, int32_t column, int32_t row) const
    {
        // Light and material are white, so the three channels are equal and red stands for them.
        // The vertex colours passed as 0 are not read, because the scene's sources stay at the
        // material.
        Scene s;
        s.material = White();
        s.lights = {light};
        const GridVertex& v = grid[static_cast<size_t>(row * kSize + column)];
        return static_cast<int>(
            std::lround(Expected(s, {v.x, v.y, v.z}, {v.nx, v.ny, v.nz}, 0, 0).r * 255.0f));
    }

    // Row by row, so that a vertex, its index and the pixel over it share the number row * kSize +
    // column.
    std::vector<GridVertex> grid;
    std::vector<uint16_t> indices;
};

// Screen positions of the vertex `right` columns right of and `down` rows
// under the one at the window's centre, world (0, 0).
struct GridSample {
    const char* name;
    int32_t right, down;
    int value; // Direct3D's, in 1/255
};

TEST_F(D3DLightingGridTest, PixelsOverTheVerticesShowTheVertexColoursWhereLightsEnd)
{
    // A point light of range 10, 4 units in front of the centre vertex.
    D3DLIGHT7 point = Point({0.0f, 0.0f, kPlane - 4.0f}, 10.0f, 1.0f, 0.0f, 0.0f);
    // A spot light (theta 30 degrees, phi 60) 10 units in front, pointing at it.
    D3DLIGHT7 spot = Spot({0.0f, 0.0f, kPlane - 10.0f}, {0.0f, 0.0f, 1.0f}, 0.5235988f, 1.0471976f, 1.0f);
    // A new light's range of 1, 0.95 units in front.
    D3DLIGHT7 small = Point({0.0f, 0.0f, kPlane - 0.95f}, 1.0f, 1.0f, 0.0f, 0.0f);
    struct Case {
        const char* name;
        const D3DLIGHT7* light;
        GridSample sample;
    };
    // The first value by hand: 7 right, 4 down and 4 in depth give sqrt(49 + 16 + 16) = 9 units,
    // and 4 / 9 * 255 = 113. For the spot at (3, 0) the axis cosine is 0.958, the fade (0.958 -
    // 0.866) / (0.966 - 0.866) = 0.92, and 0.92 * 0.958 * 255 gives 224.
    const Case cases[] = {
        {"point, 9 units away, inside the range", &point, {"(7, 4)", 7, 4, 113}},
        {"point, 9.5 units away", &point, {"(7, 5)", 7, 5, 108}},
        {"point, 9.8 units away", &point, {"(8, 4)", 8, 4, 104}},
        {"point, 10.2 units away, past the range", &point, {"(8, 5)", 8, 5, 0}},
        {"point, 10.3 units away", &point, {"(9, 3)", 9, 3, 0}},
        {"spot, 11.3 degrees off its axis, inside theta / 2", &spot, {"(2, 0)", 2, 0, 250}},
        {"spot, 16.7 degrees off its axis, between the cones", &spot, {"(3, 0)", 3, 0, 224}},
        {"spot, 26.6 degrees off its axis, near phi / 2", &spot, {"(5, 0)", 5, 0, 65}},
        {"spot, 31 degrees off its axis, past phi / 2", &spot, {"(6, 0)", 6, 0, 0}},
        {"spot, 35 degrees off its axis", &spot, {"(7, 0)", 7, 0, 0}},
        {"range 1, 0.95 units away", &small, {"(0, 0)", 0, 0, 255}},
        {"range 1, 1.4 units away", &small, {"(1, 0)", 1, 0, 0}},
        {"range 1, 1.7 units away", &small, {"(1, 1)", 1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> shown = Draw(*c.light);
        ASSERT_EQ(shown.size(), grid.size());
        const int32_t column = kSize / 2 + c.sample.right, row = kSize / 2 + c.sample.down;
        // The formula is checked against the fixed number first, so a mistake in Expected is told
        // apart from a wrong pixel.
        EXPECT_EQ(Formula(*c.light, column, row), c.sample.value) << c.sample.name;
        EXPECT_NEAR(Red(shown[static_cast<size_t>(row * kSize + column)]), c.sample.value, 2)
            << c.sample.name;
        // And every other vertex of the grid, on both sides of the edge.
        int wrong = 0;
        // No vertex has to be left out here. For the range of 10 the squared distances are whole
        // numbers, and the nearest to 100 are 98 and 101, so rounding cannot move a vertex across
        // the edge.
        for (int32_t r = 0; r < kSize && wrong < 5; ++r)
            for (int32_t col = 0; col < kSize && wrong < 5; ++col) {
                const int want = Formula(*c.light, col, r);
                const int got = Red(shown[static_cast<size_t>(r * kSize + col)]);
                if (std::abs(got - want) > 2) {
                    ++wrong;
                    ADD_FAILURE() << "vertex (" << col - kSize / 2 << ", " << r - kSize / 2 << "): shows "
                                  << got << ", Direct3D gives " << want;
                }
            }
    }
}

} // namespace
