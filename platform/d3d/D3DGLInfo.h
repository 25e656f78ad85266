// What the current GL context offers, asked of GL itself.  Both leave no GL
// error behind.
#pragma once

#include <string_view>

namespace D3DGLInfo {
// Whether the context has the extension of that whole name.
bool HasExtension(std::string_view name);
// The context's version as major * 10 + minor (33 for 3.3).
int Version();
} // namespace D3DGLInfo
