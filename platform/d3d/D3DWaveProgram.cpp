#include "D3DWaveProgram.h"

#include "D3DGL.h"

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

vec4 Generated(int mode, vec4 given, vec4 eye, vec3 normal)
{
    if (mode == 1)
        return vec4(normal, 1.0);
    if (mode == 2)
        return eye;
    if (mode == 3)
        return vec4(reflect(normalize(eye.xyz), normal), 1.0);
    return given;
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

bool Compiled(GLuint shader)
{
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    return ok == GL_TRUE;
}

} // namespace

bool D3DWaveProgram::Create(uint32_t units)
{
    Destroy();
    const char* version = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
    if (!version || version[0] < '0' || version[0] > '9' || version[1] != '.')
        return false;
    const int major = version[0] - '0';
    const int minor = (version[2] >= '0' && version[2] <= '9') ? version[2] - '0' : 0;
    if (major * 10 + minor < 12)
        return false;
    m_units = std::min<uint32_t>(units, D3D_MAX_TEXTURE_STAGES);
    std::string source = "#version 120\n";
    source += "uniform int texGen[" + std::to_string(std::max<uint32_t>(m_units, 1)) + "];\n";
    source += kWave;
    for (uint32_t unit = 0; unit < m_units; ++unit) {
        const std::string u = std::to_string(unit);
        source += "    gl_TexCoord[" + u + "] = gl_TextureMatrix[" + u + "] * Generated(texGen[" + u +
                  "], gl_MultiTexCoord" + u + ", eye, normal);\n";
    }
    source += "}\n";

    const GLuint shader = glCreateShader(GL_VERTEX_SHADER);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    if (!Compiled(shader)) {
        glDeleteShader(shader);
        glGetError();
        return false;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    glBindAttribLocation(program, kWeightAttribute, "waveWeight");
    glLinkProgram(program);
    glDeleteShader(shader); // goes with the program
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        glDeleteProgram(program);
        glGetError();
        return false;
    }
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
