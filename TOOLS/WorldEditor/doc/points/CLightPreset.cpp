/*
 * Converts between the document's lights, preset records in memory and a binary file. FromDocument
 * and Save lead outwards; Load, then ApplyTo, lead back, with records matched to lights by engine
 * index. Writer and Reader remember the first failure, so a long chain of fields needs a single
 * check at its end. Reading checks each record with IsSound before the preset is replaced, and
 * ApplyTo relies on that, as it passes values to the light setters without checks of its own.
 */
#include "CLightPreset.h"

#include "CEditorLight.h"
#include "WedDoc.h"

#include "Q_File.h"
#include "Q_Light.h"

#include <cmath>
#include <numbers>

namespace {

// The smallest record: an empty name still takes its flag byte and count;
// seven floats close it.
constexpr uint64_t kMinRecordSize = 4 + 5 + 4 + 20 + 20 + 12 + 12 + 4 + 7 * 4;

// Field by field, little-endian as the file is: every field is 32 bits.
class Writer {
  public:
    explicit Writer(Q_File& file) : m_file(file) {}
    template <class T> Writer& operator<<(const T& value)
    {
        // Stops a field of another size, such as a bool or a 64-bit count, from compiling, as it
        // would break the file's layout.
        static_assert(sizeof(T) == 4);
        // After a failure nothing more is written, and m_ok never turns true again.
        m_ok = m_ok && m_file.Write(&value, 4, 1, 0);
        return *this;
    }
    Writer& operator<<(const Q_Vec3& v) { return *this << v.x << v.y << v.z; }
    // Five 32-bit words, the 20 bytes that kMinRecordSize counts for each colour.
    Writer& operator<<(const Q_Color& c) { return *this << c.r << c.g << c.b << c.a << c.packed; }
    Writer& operator<<(const Q_String& s)
    {
        m_ok = m_ok && s.Write(m_file);
        return *this;
    }
    bool Ok() const { return m_ok; }

  private:
    Q_File& m_file;
    bool m_ok = true;
};

// The counterpart of Writer. Once a read fails, the targets after it keep their old values, so
// check Ok() before using what was read.
class Reader {
  public:
    explicit Reader(Q_File& file) : m_file(file) {}
    template <class T> Reader& operator>>(T& value)
    {
        static_assert(sizeof(T) == 4);
        m_ok = m_ok && m_file.Read(&value, 4, 1);
        return *this;
    }
    Reader& operator>>(Q_Vec3& v) { return *this >> v.x >> v.y >> v.z; }
    // The colour as stored: the floats and the packed word are kept apart.
    Reader& operator>>(Q_Color& c) { return *this >> c.r >> c.g >> c.b >> c.a >> c.packed; }
    Reader& operator>>(Q_String& s)
    {
        m_ok = m_ok && s.Read(m_file);
        return *this;
    }
    bool Ok() const { return m_ok; }

  private:
    Q_File& m_file;
    bool m_ok = true;
};

bool IsFinite(float value)
{
    return std::isfinite(value);
}

bool IsFinite(const Q_Vec3& v)
{
    return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z);
}

bool IsUnitInterval(float value)
{
    return value >= 0.0f && value <= 1.0f;
}

bool IsUnitColour(const Q_Color& c)
{
    // Only the four floats are tested; the packed word may hold anything.
    return IsUnitInterval(c.r) && IsUnitInterval(c.g) && IsUnitInterval(c.b) && IsUnitInterval(c.a);
}

bool IsAngle(float radians)
{
    return radians >= 0.0f && radians <= std::numbers::pi_v<float>;
}

} // namespace

bool CLightPresetRecord::IsSound() const
{
    // Comparisons with NaN fail, so every range test below also refuses it.
    if (!CEditorLight::IsValidType(type) || (alwaysOnGround != 0 && alwaysOnGround != 1))
        return false;
    if (!IsUnitColour(diffuse) || !IsUnitColour(ambient))
        return false;
    if (!IsFinite(position) || !IsFinite(direction) || !IsFinite(heightAboveGround))
        return false;
    // Worked out in double because squares of large finite floats overflow: 1e30 squared is 1e60,
    // far beyond a float but well within a double.
    const double length = std::sqrt(double(direction.x) * direction.x + double(direction.y) * direction.y +
                                    double(direction.z) * direction.z);
    // Refuses the zero vector, so the replacement direction in SetDirection does not come into
    // play for a record that passed.
    if (!(length > 1e-6))
        return false;
    // The comparison lets positive infinity through, hence the extra finite test here and for the
    // attenuations.
    if (!(range >= 0.0f) || !IsFinite(range))
        return false;
    for (const float a : attenuation)
        if (!(a >= 0.0f) || !IsFinite(a))
            return false;
    return IsAngle(innerCone) && IsAngle(outerCone);
}

CLightPresetRecord CLightPresetRecord::FromLight(const CEditorLight& light)
{
    CLightPresetRecord r;
    r.index = light.GetLightIndex();
    r.name = light.m_strName;
    r.type = light.GetType();
    r.diffuse = light.GetDiffuse();
    r.ambient = light.GetAmbient();
    // The base position, not GetWorldPosition(), because the height is saved separately. With z 10
    // and height 5, saving 15 would put the light at 20 after loading.
    r.position = light.m_vPosition;
    r.direction = light.GetDirection();
    r.alwaysOnGround = int32_t(light.m_bAlwaysOnGround);
    r.heightAboveGround = light.m_fHeightAboveGround;
    r.range = light.GetRange();
    r.attenuation[0] = light.GetAttenuation0();
    r.attenuation[1] = light.GetAttenuation1();
    r.attenuation[2] = light.GetAttenuation2();
    r.innerCone = light.GetInnerConeAngle();
    r.outerCone = light.GetOuterConeAngle();
    return r;
}

std::vector<CEditorLight*> CLightPreset::LightsInToolOrder(const CWedDoc& doc)
{
    std::vector<CEditorLight*> lights;
    // Walks the whole list once per group test. The three tests exclude each other and together
    // cover every group value, so each light is taken exactly once.
    const auto take = [&](auto wanted) {
        for (const Q_ListNode<CEditorLight*>* node = doc.m_Lights.head; node; node = node->next)
            if (wanted(node->item->m_nGroup))
                lights.push_back(node->item);
    };
    take([](int32_t group) { return group == CLightGroup::kScene; });
    take([](int32_t group) { return group == CLightGroup::kTerrain; });
    take([](int32_t group) { return group != CLightGroup::kScene && group != CLightGroup::kTerrain; });
    return lights;
}

// The brightness is stored as given; it has to lie within 0 to kMaxShadowBrightness for Read to
// accept the saved file.
CLightPreset CLightPreset::FromDocument(const CWedDoc& doc, int32_t shadowBrightness)
{
    CLightPreset preset;
    preset.m_nShadowBrightness = shadowBrightness;
    for (const CEditorLight* light : LightsInToolOrder(doc))
        preset.m_Records.push_back(CLightPresetRecord::FromLight(*light));
    return preset;
}

// The order of fields here and in Read must stay the same. A change of layout needs a new
// kVersion, since Read accepts only an equal one.
bool CLightPreset::Write(Q_File& file) const
{
    Writer out(file);
    // The count is that of the records that follow.
    out << Q_String(kMarker) << kVersion << m_nShadowBrightness << int32_t(m_Records.size());
    for (const CLightPresetRecord& r : m_Records)
        out << r.index << r.name << r.type << r.diffuse << r.ambient << r.position << r.direction
            << r.alwaysOnGround << r.heightAboveGround << r.range << r.attenuation[0] << r.attenuation[1]
            << r.attenuation[2] << r.innerCone << r.outerCone;
    return out.Ok();
}

bool CLightPreset::Read(Q_File& file)
{
    Reader in(file);
    Q_String marker;
    int32_t version = 0;
    CLightPreset scratch;
    int32_t count = 0;
    // Checked before anything else is read, so a foreign file is refused at its marker.
    if (!(in >> marker).Ok() || !(marker == Q_String(kMarker)))
        return false;
    in >> version >> scratch.m_nShadowBrightness >> count;
    // The count is checked against the bytes left before it sizes the vector. A record takes at
    // least 109 bytes, so a count of 1000 needs 109000 more; a damaged count cannot cause a huge
    // allocation.
    if (!in.Ok() || version != kVersion || scratch.m_nShadowBrightness < 0 ||
        scratch.m_nShadowBrightness > kMaxShadowBrightness || count < 0 ||
        !file.HasRemaining(kMinRecordSize, uint64_t(count)))
        return false;
    scratch.m_Records.resize(size_t(count));
    for (CLightPresetRecord& r : scratch.m_Records) {
        in >> r.index >> r.name >> r.type >> r.diffuse >> r.ambient >> r.position >> r.direction >>
            r.alwaysOnGround >> r.heightAboveGround >> r.range >> r.attenuation[0] >> r.attenuation[1] >>
            r.attenuation[2] >> r.innerCone >> r.outerCone;
        // One unsound record refuses the whole file; the records read so far are dropped with the
        // scratch preset.
        if (!in.Ok() || !r.IsSound())
            return false;
    }
    *this = std::move(scratch);
    return true;
}

bool CLightPreset::Save(const Q_String& path) const
{
    Q_File file;
    if (!file.OpenWrite(path, 0))
        return false;
    // Abandoning the file on a failed write keeps a partial preset from replacing the old one.
    if (!Write(file)) {
        file.Abandon();
        return false;
    }
    // Closing can fail too, so success is reported only after it.
    return file.Close() != 0;
}

bool CLightPreset::Load(const Q_String& path)
{
    Q_File file;
    return file.OpenRead(path) && Read(file);
}

uint32_t CLightPreset::ApplyTo(CWedDoc& doc) const
{
    uint32_t changed = 0;
    for (const CLightPresetRecord& r : m_Records) {
        CEditorLight* light = nullptr;
        // Stops at the first light with the index. Lights without an engine light are passed over,
        // so their -1 cannot match a record's -1.
        for (const Q_ListNode<CEditorLight*>* node = doc.m_Lights.head; node && !light; node = node->next)
            if (node->item->HasEngineLight() && node->item->GetLightIndex() == r.index)
                light = node->item;
        if (!light)
            continue;
        // A name another thing of the map holds stays with that thing.
        if (!(r.name == light->m_strName) && (r.name.IsEmpty() || !doc.IsNameRegistered(r.name))) {
            // The old name must leave the registry before m_strName is overwritten. If the record
            // says "Sun" and something else holds that name, this block is skipped and the light
            // keeps its name but still takes the values below.
            doc.UnregisterName(light->m_strName);
            light->m_strName = r.name;
            if (!r.name.IsEmpty())
                doc.RegisterName(r.name);
        }
        light->SetType(r.type);
        light->SetDiffuse(r.diffuse);
        light->SetAmbient(r.ambient);
        // Set before the position, because SetPosition uses the flag to work out what the engine
        // gets. With the flag clear, z 10, old height 2 and new height 5, the engine gets 12 there
        // and 15 after SetHeightAboveGround.
        light->m_bAlwaysOnGround = uint32_t(r.alwaysOnGround);
        light->SetPosition(r.position);
        light->SetDirection(r.direction);
        light->SetHeightAboveGround(r.heightAboveGround);
        light->SetRange(r.range);
        light->SetAttenuation0(r.attenuation[0]);
        light->SetAttenuation1(r.attenuation[1]);
        light->SetAttenuation2(r.attenuation[2]);
        light->SetInnerConeAngle(r.innerCone);
        light->SetOuterConeAngle(r.outerCone);
        // Reads the type, direction and diffuse colour back from the light, so it has to follow
        // their setters.
        Wed_CopyLightToTerrain(doc, *light);
        ++changed;
    }
    // One bump covers the whole preset, and there is none when no record found its light or while
    // m_bFirstNew is set.
    if (changed && !doc.m_bFirstNew)
        doc.BumpVersion();
    return changed;
}
