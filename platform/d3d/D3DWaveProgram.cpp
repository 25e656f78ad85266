#include "D3DWaveProgram.h"

#include "D3DGL.h"
#include "D3DVertexProgram.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// The angles are brought into one turn before the sine: positions far from
// the origin keep the precision of the ones near it.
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
    gl_FrontSecondaryColor = gl_SecondaryColor;
    gl_FogFragCoord = abs(eye.z / eye.w);
)";

} // namespace

bool D3DWaveProgram::Create(uint32_t units)
{
    Destroy();
    m_units = std::min<uint32_t>(units, D3D_MAX_TEXTURE_STAGES);
    const GLuint program = D3DBuildVertexProgram(kWave, m_units, "waveWeight", kWeightAttribute);
    if (!program)
        return false;
    m_program = program;
    m_wave = glGetUniformLocation(program, "wave");
    m_texGen = glGetUniformLocation(program, "texGen");
    m_known = false;
    return true;
}

void D3DWaveProgram::Destroy()
{
    if (m_program)
        glDeleteProgram(m_program);
    m_program = 0;
}

void D3DWaveProgram::Set(const D3DVERTEXWAVE& wave, const uint32_t* modes, uint32_t count)
{
    // The phase within one turn, so that a long-running wave keeps its precision.
    const float turn = 6.2831853f;
    float phase = std::fmod(wave.phase, turn);
    if (!std::isfinite(phase))
        phase = 0.0f;
    const float values[4] = {wave.amplitude.x, wave.amplitude.y, wave.amplitude.z, phase};
    if (!m_known || std::memcmp(values, m_waveSent, sizeof values) != 0) {
        glUniform4fv(m_wave, 1, values);
        std::memcpy(m_waveSent, values, sizeof values);
    }
    const uint32_t units = std::min<uint32_t>(m_units, D3D_MAX_TEXTURE_STAGES);
    count = std::min(count, units);
    GLint sent[D3D_MAX_TEXTURE_STAGES] = {};
    bool same = m_known;
    for (uint32_t unit = 0; unit < units; ++unit) {
        const uint32_t mode = unit < count ? modes[unit] : 0;
        same = same && m_texGenSent[unit] == mode;
        m_texGenSent[unit] = mode;
        sent[unit] = static_cast<GLint>(mode);
    }
    if (!same && units)
        glUniform1iv(m_texGen, static_cast<GLsizei>(units), sent);
    m_known = true;
}
