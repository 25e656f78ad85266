#include "D3DWaveProgram.h"

#include "D3DGL.h"
#include "D3DVertexProgram.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// The angles are brought into one turn before the sine: positions far from
// the origin keep the precision of the ones near it.  The start of main(),
// then the secondary colour and the fog distance (each where it is read).
const char* const kWave = R"(
uniform vec4 wave; // a.x, a.y, a.z, phase
attribute float waveWeight;

const float kTurn = 6.2831853;

float Turn(float angle)
{
    return kTurn * fract(angle / kTurn);
}

void main()
{
    vec4 position = gl_Vertex;
    float phase = wave.w;
    position.x += waveWeight * wave.x * sin(Turn(gl_Vertex.x + phase));
    position.y += waveWeight * wave.y * cos(Turn(gl_Vertex.y + phase));
    position.z += waveWeight * wave.z * cos(Turn(gl_Vertex.x + gl_Vertex.y + phase));
    gl_Position = gl_ModelViewProjectionMatrix * position;
    vec4 eye = gl_ModelViewMatrix * position;
    vec3 normal = gl_NormalMatrix * gl_Normal;
    if (dot(normal, normal) > 0.0)
        normal = normalize(normal);
    gl_FrontColor = gl_Color;
)";
const char* const kSecondary = "    gl_FrontSecondaryColor = gl_SecondaryColor;\n";
const char* const kFog = "    gl_FogFragCoord = abs(eye.z / eye.w);\n";

std::string WaveBody(bool secondary, bool fog)
{
    std::string body = kWave;
    if (secondary)
        body += kSecondary;
    if (fog)
        body += kFog;
    return body;
}

} // namespace

bool D3DWaveProgram::Create(uint32_t units)
{
    Destroy();
    m_units = std::min<uint32_t>(units, D3D_MAX_TEXTURE_STAGES);
    const GLuint program =
        D3DBuildVertexProgram(WaveBody(true, true).c_str(), m_units, "waveWeight", kWeightAttribute);
    if (!program)
        return false;
    m_program = program;
    m_general = Variant{};
    m_general.program = program;
    m_general.wave = glGetUniformLocation(program, "wave");
    m_general.texGen = glGetUniformLocation(program, "texGen");
    return true;
}

void D3DWaveProgram::Destroy()
{
    if (m_program)
        glDeleteProgram(m_program);
    for (const Variant& variant : m_variants)
        if (variant.program)
            glDeleteProgram(variant.program);
    m_program = 0;
    m_current = 0;
    m_general = Variant{};
    m_variants.clear();
}

D3DWaveProgram::Variant& D3DWaveProgram::VariantFor(const uint32_t* modes, uint32_t count,
                                                    const Outputs& outputs)
{
    // Modes past the reflection vector pass the coordinates on, as in the
    // general program.  The key: the count (bits 0-3), two bits of mode a
    // unit (4-19), the secondary colour (20), the fog (21), a bit a unit
    // whose matrix is the identity (22-29).
    uint32_t fixed[D3D_MAX_TEXTURE_STAGES] = {};
    const uint32_t plain = outputs.plainUnits & ((1u << count) - 1u);
    uint32_t key = count | (outputs.secondary ? 1u << 20 : 0u) | (outputs.fog ? 1u << 21 : 0u) | plain << 22;
    for (uint32_t unit = 0; unit < count; ++unit) {
        fixed[unit] = modes[unit] <= 3 ? modes[unit] : 0;
        key |= fixed[unit] << (4 + 2 * unit);
    }
    for (Variant& variant : m_variants)
        if (variant.key == key)
            return variant.program ? variant : m_general;
    Variant variant;
    variant.key = key;
    variant.program = D3DBuildVertexProgram(WaveBody(outputs.secondary, outputs.fog).c_str(), count,
                                            "waveWeight", kWeightAttribute, fixed, plain);
    if (variant.program)
        variant.wave = glGetUniformLocation(variant.program, "wave");
    m_variants.push_back(variant);
    return variant.program ? m_variants.back() : m_general;
}

void D3DWaveProgram::Set(const D3DVERTEXWAVE& wave, const uint32_t* modes, uint32_t count,
                         const Outputs& outputs)
{
    count = std::min(count, m_units);
    Variant& variant = VariantFor(modes, count, outputs);
    if (m_current != variant.program) {
        glUseProgram(variant.program);
        m_current = variant.program;
    }
    // The phase within one turn, so that a long-running wave keeps its precision.
    const float turn = 6.2831853f;
    float phase = std::fmod(wave.phase, turn);
    if (!std::isfinite(phase))
        phase = 0.0f;
    const float values[4] = {wave.amplitude.x, wave.amplitude.y, wave.amplitude.z, phase};
    SetUniforms(variant, values, modes, variant.texGen >= 0 ? m_units : 0, count);
}

void D3DWaveProgram::SetUniforms(Variant& variant, const float* values, const uint32_t* modes, uint32_t units,
                                 uint32_t count)
{
    if (!variant.known || std::memcmp(values, variant.waveSent, sizeof variant.waveSent) != 0) {
        glUniform4fv(variant.wave, 1, values);
        std::memcpy(variant.waveSent, values, sizeof variant.waveSent);
    }
    // The general program's modes (a variant has its own written in).
    units = std::min<uint32_t>(units, D3D_MAX_TEXTURE_STAGES);
    GLint sent[D3D_MAX_TEXTURE_STAGES] = {};
    bool same = variant.known;
    for (uint32_t unit = 0; unit < units; ++unit) {
        const uint32_t mode = unit < count ? modes[unit] : 0;
        same = same && variant.texGenSent[unit] == mode;
        variant.texGenSent[unit] = mode;
        sent[unit] = static_cast<GLint>(mode);
    }
    if (!same && units)
        glUniform1iv(variant.texGen, static_cast<GLsizei>(units), sent);
    variant.known = true;
}
