/*
 * Asks the current GL context for its extensions and version, trying the indexed and integer
 * queries of GL 3.0 first and falling back to the older strings. A context must be current on the
 * calling thread.
 */
#include "D3DGLInfo.h"

#include "D3DGL.h"

namespace D3DGLInfo {

bool HasExtension(std::string_view name)
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    // Contexts before 3.0 do not know this query and raise an error; reading it here also clears
    // it.
    if (glGetError() == GL_NO_ERROR && count > 0) {
        for (GLint i = 0; i < count; ++i) {
            const char* extension =
                reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
            if (extension && name == extension)
                return true;
        }
        return false;
    }
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!all)
        return false;
    std::string_view list(all);
    // A hit inside a longer name is passed over and the search goes on one character later, so
    // "GL_EXT_texture" is not found in "GL_EXT_texture3D" alone.
    for (size_t at = list.find(name); at != std::string_view::npos; at = list.find(name, at + 1)) {
        bool starts = at == 0 || list[at - 1] == ' ';
        bool ends = at + name.size() == list.size() || list[at + name.size()] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

int Version()
{
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (glGetError() != GL_NO_ERROR || major == 0) {
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        // A string that starts with "2.1" gives 2 and 1, hence 21. Without a readable string the
        // result stays at what the integer queries left.
        if (version && version[0] >= '0' && version[0] <= '9') {
            major = version[0] - '0';
            minor = (version[1] == '.' && version[2] >= '0' && version[2] <= '9') ? version[2] - '0' : 0;
        }
    }
    return major * 10 + minor;
}

} // namespace D3DGLInfo
