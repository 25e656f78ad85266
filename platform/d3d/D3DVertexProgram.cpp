/*
 * Assembles the text of a GLSL 1.20 vertex program, compiles and links it, and returns its GL name
 * or 0. The caller's body leaves main() open; the build adds one gl_TexCoord line per unit and the
 * closing brace. With modes given, each unit's coordinate generation is written into the text as a
 * constant; without them it is read from the texGen uniform at run time. A GL context must be
 * current.
 */
#include "D3DVertexProgram.h"

#include <algorithm>
#include <string>

namespace {

// A unit's coordinates by its D3DTSS_TEXCOORDINDEX mode: given, camera-space
// normal, camera-space position or camera-space reflection vector.
const char* const kGenerated = R"(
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
)";

// "major.minor..." (the minor number has two digits).
bool HasGlsl120()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
    // Without a usable context the string is null. "1.20" gives 1 * 10 + 2 = 12 and passes, "1.10"
    // gives 11 and is refused, "4.60" gives 46.
    if (!version || version[0] < '0' || version[0] > '9' || version[1] != '.')
        return false;
    const int major = version[0] - '0';
    const int minor = (version[2] >= '0' && version[2] <= '9') ? version[2] - '0' : 0;
    return major * 10 + minor >= 12;
}

} // namespace

GLuint D3DBuildVertexProgram(const char* body, uint32_t units, const char* attribute,
                             GLuint attributeLocation, const uint32_t* modes, uint32_t plainUnits)
{
    if (!HasGlsl120())
        return 0;
    std::string source = "#version 120\n";
    // GLSL allows no array of length 0, so texGen has one element even when no unit is in use.
    if (!modes)
        source += "uniform int texGen[" + std::to_string(std::max<uint32_t>(units, 1)) + "];\n";
    source += kGenerated;
    source += body;
    for (uint32_t unit = 0; unit < units; ++unit) {
        const std::string u = std::to_string(unit);
        const std::string given = "gl_MultiTexCoord" + u;
        std::string coordinates;
        if (!modes)
            coordinates = "Generated(texGen[" + u + "], " + given + ", eye, normal)";
        else if (modes[unit] == 0)
            coordinates = given;
        else
            coordinates = "Generated(" + std::to_string(modes[unit]) + ", " + given + ", eye, normal)";
        // The matrix product is left out only for units marked in plainUnits, and only when modes
        // are given; the general program cannot know which matrices are the identity.
        const bool plain = modes && (plainUnits >> unit & 1u);
        source += "    gl_TexCoord[" + u + "] = " + (plain ? "" : "gl_TextureMatrix[" + u + "] * ") +
                  coordinates + ";\n";
    }
    source += "}\n";

    const GLuint shader = glCreateShader(GL_VERTEX_SHADER);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        glDeleteShader(shader);
        // Takes the pending GL error away, so that a later check does not blame it on another
        // call.
        glGetError();
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    // An attribute's location takes effect at the link, so it has to be bound before it.
    if (attribute)
        glBindAttribLocation(program, attributeLocation, attribute);
    glLinkProgram(program);
    glDeleteShader(shader); // goes with the program
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        glDeleteProgram(program);
        glGetError();
        return 0;
    }
    return program;
}
