// CLightPreset: a lighting preset, the ".slp" file the Light tool saves and
// loads.  It holds the shadow brightness (0 to 100, as the tool's trackbar
// shows it) and one record per editor light, keyed by the device index of the
// light's engine light.  Loading reads the whole file into a scratch preset
// first: a damaged or foreign file, or one whose values no light can take,
// fails and changes nothing.  Applying a
// preset changes only lights that exist with equal device indices; it
// neither creates nor deletes lights.
#pragma once

#include "Q_Color.h"
#include "Q_String.h"
#include "Q_Vec3.h"

#include <cstdint>
#include <vector>

class CEditorLight;
class CWedDoc;
class Q_File;

struct CLightPresetRecord {
    int32_t index = -1; // device index of the engine light, -1 without one
    Q_String name;
    uint32_t type = 1;
    Q_Color diffuse;
    Q_Color ambient;
    Q_Vec3 position;
    Q_Vec3 direction;
    int32_t alwaysOnGround = 1;
    float heightAboveGround = 0.0f;
    float range = 0.0f;
    float attenuation[3] = {};
    float innerCone = 0.0f;
    float outerCone = 0.0f;

    static CLightPresetRecord FromLight(const CEditorLight& light);
    // A known type and flag, colours within 0..1, finite coordinates, a
    // direction of some length, a range and attenuations of 0 or more and
    // cone angles within 0..pi: what a light can take without harm.
    bool IsSound() const;
};

class CLightPreset {
  public:
    static constexpr const char* kMarker = "###VMPLIGHTPRESET###";
    static constexpr int32_t kVersion = 100;
    static constexpr int32_t kMaxShadowBrightness = 100;

    // The document's lights in the Light tool's order: the scene group, then
    // the terrain group, then every other group, each in list order.
    static std::vector<CEditorLight*> LightsInToolOrder(const CWedDoc& doc);
    // A preset of the document's lights and that shadow brightness.
    static CLightPreset FromDocument(const CWedDoc& doc, int32_t shadowBrightness);

    // The file's whole content; false on the first write that fails.
    bool Write(Q_File& file) const;
    // Reads a whole preset; on any failure this preset stays as it was.
    bool Read(Q_File& file);
    // Writes the file beside the old one, which it replaces only when every
    // write succeeded.
    bool Save(const Q_String& path) const;
    bool Load(const Q_String& path);

    // Gives every record to the document's light of its device index (the
    // others are skipped), marks the document modified and updates the
    // terrain's lights from directional ones.  Returns the lights changed.
    uint32_t ApplyTo(CWedDoc& doc) const;

    int32_t m_nShadowBrightness = 0;
    std::vector<CLightPresetRecord> m_Records;
};
