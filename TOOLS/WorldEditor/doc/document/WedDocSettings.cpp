// The editor's per-user settings: brush files, paths, view and camera options,
// kept in the application's profile (sections "BrushFiles", "Paths",
// "Settings").  A value that is missing or unreadable takes its default.
#include "WedDoc.h"

#include "Sound.h"
#include "WedStatistics.h"
#include "win32/Win32Profile.h"
#include "win32/Win32Text.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

namespace {

constexpr const char* kBrushFiles = "BrushFiles";
constexpr const char* kPaths = "Paths";
constexpr const char* kSettings = "Settings";

// The brush-file keys in the order the profile keeps them, with their members.
std::pair<const char*, Q_String CWedDoc::*> const kBrushKeys[] = {
    {"Lake", &CWedDoc::m_strLakeBrushFile},       {"River", &CWedDoc::m_strRiverBrushFile},
    {"Height", &CWedDoc::m_strHeightBrushFile},   {"Texture", &CWedDoc::m_strTextureBrushFile},
    {"Smooth", &CWedDoc::m_strSmoothBrushFile},   {"Move", &CWedDoc::m_strMoveBrushFile},
    {"Paint", &CWedDoc::m_strPaintBrushFile},     {"Select", &CWedDoc::m_strSelectBrushFile},
    {"Veggie", &CWedDoc::m_strVeggieBrushFile},   {"Flatten", &CWedDoc::m_strFlattenBrushFile},
    {"Roughen", &CWedDoc::m_strRoughenBrushFile}, {"PathData", &CWedDoc::m_strPathDataBrushFile},
};

// The show flags with their "ViewOptions" bits.
std::pair<uint32_t, int32_t CWedDoc::*> const kViewFlags[] = {
    {CWedDoc::kViewObjects, &CWedDoc::m_bShowObjects},
    {CWedDoc::kViewClouds, &CWedDoc::m_bShowClouds},
    {CWedDoc::kViewEffects, &CWedDoc::m_bShowEffects},
    {CWedDoc::kViewForest, &CWedDoc::m_bShowForest},
    {CWedDoc::kViewRice, &CWedDoc::m_bShowRice},
    {CWedDoc::kViewSoundPoints, &CWedDoc::m_bShowSoundPoints},
    {CWedDoc::kViewTagPoints, &CWedDoc::m_bShowTagPoints},
    {CWedDoc::kViewWater, &CWedDoc::m_bShowWater},
    {CWedDoc::kViewEmitters, &CWedDoc::m_bShowEmitters},
    {CWedDoc::kViewSoundRanges, &CWedDoc::m_bShowSoundRanges},
    {CWedDoc::kViewNormals, &CWedDoc::m_bShowNormals},
    {CWedDoc::kViewGrid, &CWedDoc::m_bShowGrid},
    {CWedDoc::kViewAnimate, &CWedDoc::m_bAnimate},
};

constexpr int32_t kMaxCameraMode = 0xFFFF;
constexpr int32_t kMaxScreenCoordinate = 32767;

// A float setting as the profile keeps it: truncated, NaN as 0.
int32_t SettingOf(float value)
{
    if (!(value > -2147483648.0f))
        return value < 0.0f ? INT32_MIN : 0;
    if (!(value < 2147483648.0f))
        return INT32_MAX;
    return int32_t(value);
}

// Profile text is UTF-8; Q_String holds UTF-16.
Q_String FromUtf8(const std::string& text)
{
    return Q_String(Win32_Utf8ToWideString(text.c_str()).c_str());
}

std::string ToUtf8(const Q_String& text)
{
    return text.GetWide() ? Win32_WideToUtf8String(text.GetWide()) : std::string();
}

} // namespace

int32_t CWedDoc::GetViewOptions() const
{
    uint32_t mask = 0;
    for (auto [bit, flag] : kViewFlags)
        if (this->*flag)
            mask |= bit;
    return int32_t(mask);
}

void CWedDoc::SetViewOptions(int32_t mask)
{
    for (auto [bit, flag] : kViewFlags)
        this->*flag = (uint32_t(mask) & bit) ? 1 : 0;
}

void CWedDoc::LoadSettings()
{
    Win32Profile& profile = Win32_AppProfile();
    for (auto [key, member] : kBrushKeys)
        this->*member = FromUtf8(profile.GetString(kBrushFiles, key, kDefaultBrushFileName));
    m_strVdfPath = FromUtf8(profile.GetString(kPaths, "VDF", ""));
    // Each value is brought into the range the Program Options sheet's slider
    // allows, as a slider would clamp it.
    m_fBackClip = float(std::clamp(profile.GetInt(kSettings, "Back Clip Plane", SettingOf(m_fBackClip)),
                                   ViewOptions::kFarClipMin, ViewOptions::kFarClipMax));
    m_fScrollSpeed = float(std::clamp(profile.GetInt(kSettings, "Scroll Speed", SettingOf(m_fScrollSpeed)),
                                      ViewOptions::kScrollMin, ViewOptions::kScrollMax));
    // A command id: 16 bits; anything else takes the default.
    const int32_t cameraMode = profile.GetInt(kSettings, "Camera Mode", m_nCameraMode);
    if (cameraMode >= 0 && cameraMode <= kMaxCameraMode)
        m_nCameraMode = cameraMode;
    // A place on some screen, or none (the sheet then opens where it would).
    const int32_t statX = profile.GetInt(kSettings, "StatWindowX", m_nStatWindowX);
    const int32_t statY = profile.GetInt(kSettings, "StatWindowY", m_nStatWindowY);
    const auto onScreen = [](int32_t v) { return v >= -kMaxScreenCoordinate && v <= kMaxScreenCoordinate; };
    if (onScreen(statX) && onScreen(statY)) {
        m_nStatWindowX = statX;
        m_nStatWindowY = statY;
    }
    m_nMuteToken = profile.GetInt(kSettings, "MuteSounds", 0) != 0 ? 1 : 0;
    SetViewOptions(profile.GetInt(kSettings, "ViewOptions", kDefaultViewOptions));
}

void CWedDoc::SaveSettings()
{
    Win32Profile& profile = Win32_AppProfile();
    profile.BeginBatch();
    for (auto [key, member] : kBrushKeys)
        profile.WriteString(kBrushFiles, key, ToUtf8(this->*member).c_str());
    profile.WriteString(kPaths, "VDF", ToUtf8(m_strVdfPath).c_str());
    profile.WriteInt(kSettings, "Back Clip Plane", SettingOf(m_fBackClip));
    profile.WriteInt(kSettings, "Scroll Speed", SettingOf(m_fScrollSpeed));
    profile.WriteInt(kSettings, "Camera Mode", m_nCameraMode);
    profile.WriteInt(kSettings, "StatWindowX", m_nStatWindowX);
    profile.WriteInt(kSettings, "StatWindowY", m_nStatWindowY);
    // Muted or not, as the sound module has it now; before the sound module
    // runs, what was read at start-up.  Never the mute owner itself.
    int32_t muted = Sound_IsInitialized() ? (Sound_GetMuteOwner() != nullptr) : (m_nMuteToken != 0);
    profile.WriteInt(kSettings, "MuteSounds", muted ? 1 : 0);
    profile.WriteInt(kSettings, "ViewOptions", GetViewOptions());
    profile.EndBatch();
}
