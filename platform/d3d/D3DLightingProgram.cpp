/*
 * Runs Direct3D 7 vertex lighting in a GLSL vertex program and feeds it its uniforms. Create
 * builds the program and looks up the uniform locations; after that Use(true) must come before
 * SetMaterial, SetLights and SetTexGen, because glUniform writes to the program in use. Each of
 * those three remembers what it sent last and returns early when nothing differs. The records
 * describe the uniforms of one program, so Create discards them.
 */
#include "D3DLightingProgram.h"

#include "D3DGL.h"
#include "D3DVertexProgram.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Direct3D 7's lighting, per vertex, in camera space:
//   diffuse  = emissive + ambient (global ambient + sum of k La)
//              + diffuse (sum of k Ld max(N.L, 0)), alpha the diffuse alpha
//   specular = specular (sum of k Ls max(N.H, 0)^power), H = norm(V + L)
// with k = attenuation x spot factor, per light; each sum clamped to 0..1.
// Point and spot lights give nothing beyond their range; attenuation is
// 1 / (a0 + a1 d + a2 d^2); the spot factor is 1 inside the inner cone, 0
// outside the outer one and ((cos a - cos(phi/2)) / (cos(theta/2) - cos(phi/2)))^falloff
// between.  V is the direction to the camera (local viewer) or the camera's
// own back direction.
const char* const kLighting = R"(
const int kMaxLights = 8;
uniform int lightCount;
uniform vec3 lightPosition[kMaxLights];
uniform vec3 lightDirection[kMaxLights];
uniform vec3 lightDiffuse[kMaxLights];
uniform vec3 lightSpecular[kMaxLights];
uniform vec3 lightAmbient[kMaxLights];
uniform vec4 lightAttenuation[kMaxLights]; // a0, a1, a2, range
uniform vec4 lightSpot[kMaxLights];        // type, cos(theta / 2), cos(phi / 2), falloff
uniform vec4 materialDiffuse;
uniform vec4 materialAmbient;
uniform vec4 materialSpecular;
uniform vec4 materialEmissive;
uniform float power;
uniform vec3 globalAmbient;
uniform ivec4 sources;  // diffuse, ambient, specular, emissive: 0 material, 1 diffuse, 2 specular colour
uniform ivec3 switches; // specular highlights, local viewer, normalise normals

vec4 Source(int source, vec4 material)
{
    if (source == 1)
        return gl_Color;
    if (source == 2)
        return gl_SecondaryColor;
    return material;
}

void main()
{
    gl_Position = ftransform();
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    vec3 position = eye.xyz / eye.w;
    vec3 normal = gl_NormalMatrix * gl_Normal;
    if (switches.z != 0 && dot(normal, normal) > 0.0)
        normal = normalize(normal);
    vec3 viewer = switches.y != 0 ? -normalize(position) : vec3(0.0, 0.0, -1.0);

    vec3 ambientSum = vec3(0.0);
    vec3 diffuseSum = vec3(0.0);
    vec3 specularSum = vec3(0.0);
    for (int i = 0; i < kMaxLights; ++i) {
        if (i >= lightCount)
            break;
        vec3 toLight;
        float k = 1.0;
        if (lightSpot[i].x == 3.0) {
            toLight = -lightDirection[i];
        } else {
            vec3 offset = lightPosition[i] - position;
            float d = length(offset);
            if (d > lightAttenuation[i].w)
                continue;
            toLight = d > 0.0 ? offset / d : vec3(0.0);
            float a = lightAttenuation[i].x + (lightAttenuation[i].y + lightAttenuation[i].z * d) * d;
            k = a > 0.0 ? 1.0 / a : 1.0;
            if (lightSpot[i].x == 2.0) {
                float rho = dot(-toLight, lightDirection[i]);
                float inner = lightSpot[i].y, outer = lightSpot[i].z;
                if (rho <= outer)
                    continue;
                if (rho < inner)
                    k *= pow((rho - outer) / (inner - outer), lightSpot[i].w);
            }
        }
        ambientSum += k * lightAmbient[i];
        diffuseSum += k * max(dot(normal, toLight), 0.0) * lightDiffuse[i];
        if (switches.x != 0) {
            float highlight = max(dot(normal, normalize(viewer + toLight)), 0.0);
            specularSum += k * (power > 0.0 ? pow(highlight, power) : 1.0) * lightSpecular[i];
        }
    }
    vec4 diffuse = Source(sources.x, materialDiffuse);
    vec4 ambient = Source(sources.y, materialAmbient);
    vec4 specular = Source(sources.z, materialSpecular);
    vec4 emissive = Source(sources.w, materialEmissive);
    gl_FrontColor.rgb = clamp(emissive.rgb + ambient.rgb * (globalAmbient + ambientSum) +
                              diffuse.rgb * diffuseSum, 0.0, 1.0);
    gl_FrontColor.a = clamp(diffuse.a, 0.0, 1.0);
    gl_FrontSecondaryColor = vec4(clamp(specular.rgb * specularSum, 0.0, 1.0), 0.0);
    gl_FogFragCoord = abs(position.z);
)";

// Splits a packed colour into red, green and blue from 0 to 1; the top byte is dropped because the
// shader's global ambient has no alpha. 0xFF804020 gives about 0.50, 0.25 and 0.13.
void ColourOf(DWORD argb, float rgb[3])
{
    rgb[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    rgb[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    rgb[2] = static_cast<float>(argb & 0xFF) / 255.0f;
}

void Send(int location, const D3DCOLORVALUE& colour)
{
    glUniform4f(location, colour.r, colour.g, colour.b, colour.a);
}

} // namespace

bool D3DLightingProgram::Create(uint32_t units)
{
    // The old program goes first, so a failed build leaves no program, and Use(true) then selects
    // program 0.
    Destroy();
    // The limit also keeps SetTexGen's local array, which has D3D_MAX_TEXTURE_STAGES elements,
    // from being overrun.
    m_units = std::min<uint32_t>(units, D3D_MAX_TEXTURE_STAGES);
    // The text of kLighting stops inside main and declares no texGen, so it is not a complete
    // shader by itself; the builder gets the unit count along with it.
    const GLuint program = D3DBuildVertexProgram(kLighting, m_units);
    if (!program)
        return false;
    // Has to be set before the look-ups below, since Location asks m_program.
    m_program = program;
    m_lightCount = Location("lightCount");
    m_lightPosition = Location("lightPosition");
    m_lightDirection = Location("lightDirection");
    m_lightDiffuse = Location("lightDiffuse");
    m_lightSpecular = Location("lightSpecular");
    m_lightAmbient = Location("lightAmbient");
    m_lightAttenuation = Location("lightAttenuation");
    m_lightSpot = Location("lightSpot");
    m_materialDiffuse = Location("materialDiffuse");
    m_materialAmbient = Location("materialAmbient");
    m_materialSpecular = Location("materialSpecular");
    m_materialEmissive = Location("materialEmissive");
    m_power = Location("power");
    m_globalAmbient = Location("globalAmbient");
    m_sources = Location("sources");
    m_switches = Location("switches");
    m_texGen = Location("texGen");
    // The uniforms of a freshly linked program start at zero. With the old records kept, a state
    // equal to the last one sent would be skipped and the new program would light with zeros.
    m_texGenKnown = false;
    m_materialKnown = false;
    m_lightsKnown = false;
    return true;
}

void D3DLightingProgram::Destroy()
{
    if (m_program)
        glDeleteProgram(m_program);
    // Zero marks that there is no program, so a second Destroy, or the one that opens Create,
    // deletes nothing.
    m_program = 0;
}

int D3DLightingProgram::Location(const char* name) const
{
    // GL answers -1 for a uniform the linked program does not use, and glUniform calls ignore that
    // location, so no caller has to test for it.
    return glGetUniformLocation(m_program, name);
}

void D3DLightingProgram::Use(bool on)
{
    // Program 0 returns vertex processing to the fixed function. The uniforms stay with the
    // program object meanwhile, so the records of what was sent remain true when it is used again.
    glUseProgram(on ? m_program : 0);
}

// Sends the whole material state whenever any part of it changes. The record holds the packed
// arguments, while the uniforms are set from the arguments themselves, so a new argument has to go
// into both or its changes will be missed.
void D3DLightingProgram::SetMaterial(const D3DMATERIAL7& material, const Sources& sources, DWORD globalAmbient,
                                     bool specular, bool localViewer, bool normalize)
{
    // Compared byte for byte: the record has no padding.
    static_assert(sizeof(MaterialSent) == sizeof(D3DMATERIAL7) + sizeof(Sources) + 2 * sizeof(uint32_t));
    // SetLights compares lights with memcmp too. A field added to Light changes this size and
    // stops the build until its upload has been thought about.
    static_assert(sizeof(Light) == 26 * sizeof(float));
    MaterialSent sent;
    sent.material = material;
    sent.sources = sources;
    sent.globalAmbient = globalAmbient;
    // One bit per switch, so the three fit the record's single word: specular with normalize gives
    // 1 + 4 = 5.
    sent.switches = (specular ? 1u : 0u) | (localViewer ? 2u : 0u) | (normalize ? 4u : 0u);
    // A comparison of bytes may call equal values different, such as 0.0 and -0.0, which only
    // costs one more upload.
    if (m_materialKnown && std::memcmp(&sent, &m_materialSent, sizeof(sent)) == 0)
        return;
    m_materialSent = sent;
    m_materialKnown = true;
    Send(m_materialDiffuse, material.dcvDiffuse);
    Send(m_materialAmbient, material.dcvAmbient);
    Send(m_materialSpecular, material.dcvSpecular);
    Send(m_materialEmissive, material.dcvEmissive);
    glUniform1f(m_power, material.dvPower);
    float ambient[3];
    ColourOf(globalAmbient, ambient);
    glUniform3fv(m_globalAmbient, 1, ambient);
    glUniform4i(m_sources, static_cast<GLint>(sources.diffuse), static_cast<GLint>(sources.ambient),
                static_cast<GLint>(sources.specular), static_cast<GLint>(sources.emissive));
    // The order is fixed by the shader, which reads x as highlights, y as local viewer and z as
    // normalising.
    glUniform3i(m_switches, specular ? 1 : 0, localViewer ? 1 : 0, normalize ? 1 : 0);
}

// Takes lights already in camera space: nothing is transformed here, and the shader measures them
// against the vertex position after the model-view matrix.
void D3DLightingProgram::SetLights(const Light* lights, uint32_t count)
{
    // Lights beyond kMaxLights are dropped, which keeps the copy and the arrays below in bounds.
    count = std::min(count, kMaxLights);
    bool same = m_lightsKnown && count == m_lightsSentCount;
    // Compared by position in the list, so the same lights in another order are sent again. The
    // loop ends at the first difference.
    for (uint32_t i = 0; same && i < count; ++i)
        same = std::memcmp(&lights[i], &m_lightsSent[i], sizeof(Light)) == 0;
    if (same)
        return;
    std::copy(lights, lights + count, m_lightsSent);
    m_lightsSentCount = count;
    m_lightsKnown = true;
    // The shader holds one array per property, not one record per light, so the lights are
    // regrouped here to go up with one call per property.
    GLfloat position[kMaxLights][3] = {}, direction[kMaxLights][3] = {}, diffuse[kMaxLights][3] = {},
            specular[kMaxLights][3] = {}, ambient[kMaxLights][3] = {}, attenuation[kMaxLights][4] = {},
            spot[kMaxLights][4] = {};
    for (uint32_t i = 0; i < count; ++i) {
        const Light& l = lights[i];
        position[i][0] = l.position.x, position[i][1] = l.position.y, position[i][2] = l.position.z;
        const float length =
            std::sqrt(l.direction.x * l.direction.x + l.direction.y * l.direction.y + l.direction.z * l.direction.z);
        // A direction of zero length stays zero and avoids a division by zero. The shader's dot
        // product with it is then 0, so such a directional light adds no diffuse part.
        const float scale = length > 0.0f ? 1.0f / length : 0.0f;
        direction[i][0] = l.direction.x * scale, direction[i][1] = l.direction.y * scale;
        direction[i][2] = l.direction.z * scale;
        diffuse[i][0] = l.diffuse.r, diffuse[i][1] = l.diffuse.g, diffuse[i][2] = l.diffuse.b;
        specular[i][0] = l.specular.r, specular[i][1] = l.specular.g, specular[i][2] = l.specular.b;
        ambient[i][0] = l.ambient.r, ambient[i][1] = l.ambient.g, ambient[i][2] = l.ambient.b;
        attenuation[i][0] = l.attenuation[0], attenuation[i][1] = l.attenuation[1];
        // The range travels as the fourth component; beyond that distance the shader skips the
        // light.
        attenuation[i][2] = l.attenuation[2], attenuation[i][3] = l.range;
        const float outer = std::clamp(l.phi * 0.5f, 0.0f, 3.1415927f);
        // Held to the outer angle, so the inner cosine is never below the outer one and the
        // shader's falloff never divides by zero. With theta 60 and phi 90 degrees the cosines are
        // 0.866 and 0.707; a vertex at cosine 0.8 with falloff 1 gets (0.8 - 0.707) / (0.866 -
        // 0.707), about 0.58.
        const float inner = std::clamp(l.theta * 0.5f, 0.0f, outer);
        // The shader compares this with 3.0 for a directional light and 2.0 for a spot, and treats
        // other values as a point light. Small whole numbers are exact as floats, so the equality
        // test works.
        spot[i][0] = static_cast<float>(l.type);
        spot[i][1] = std::cos(inner);
        spot[i][2] = std::cos(outer);
        spot[i][3] = l.falloff;
    }
    // Sent even when it is zero: the shader's loop stops at this count, so values left in the
    // arrays by earlier lights are not read.
    glUniform1i(m_lightCount, static_cast<GLint>(count));
    if (!count)
        return;
    const GLsizei n = static_cast<GLsizei>(count);
    glUniform3fv(m_lightPosition, n, &position[0][0]);
    glUniform3fv(m_lightDirection, n, &direction[0][0]);
    glUniform3fv(m_lightDiffuse, n, &diffuse[0][0]);
    glUniform3fv(m_lightSpecular, n, &specular[0][0]);
    glUniform3fv(m_lightAmbient, n, &ambient[0][0]);
    glUniform4fv(m_lightAttenuation, n, &attenuation[0][0]);
    glUniform4fv(m_lightSpot, n, &spot[0][0]);
}

// Sends one mode for each texture unit of the program. Units past `count` get mode 0, so with
// three units the modes 2 and 1 go out as 2, 1, 0 and nothing lingers from an earlier call.
void D3DLightingProgram::SetTexGen(const uint32_t* modes, uint32_t count)
{
    count = std::min(count, m_units);
    GLint sent[D3D_MAX_TEXTURE_STAGES] = {};
    bool same = m_texGenKnown;
    for (uint32_t unit = 0; unit < m_units; ++unit) {
        const uint32_t mode = unit < count ? modes[unit] : 0;
        // The loop runs on after a difference, because the record and the array to send must be
        // complete for all units.
        same = same && m_texGenSent[unit] == mode;
        m_texGenSent[unit] = mode;
        sent[unit] = static_cast<GLint>(mode);
    }
    // A program built for no units has no modes to send.
    if (same || !m_units)
        return;
    glUniform1iv(m_texGen, static_cast<GLsizei>(m_units), sent);
    m_texGenKnown = true;
}
