// Q_MaterialMgr: the named, shared materials of the rasterizer.  A material is
// asked for by name; the first request loads it from its ".mat" file (or makes
// a default material of that name when there is no usable file) and every later
// request for the same name gets the same handle.  Materials are never freed
// one by one: they live until the rasterizer shuts down (ReleaseAll).
//
// A handle names the material's slot in the pool and the issue it was loaded
// with (Q_Handle.h); Q_HandleToObject gives the material, or null for a null
// handle and for a handle kept over a shut-down.
#pragma once

#include "Q_List.h"
#include "Q_Material.h"
#include "Q_String.h"

#include <cstdint>

struct Q_MaterialHandleTag;
using Q_MaterialHandle = const Q_MaterialHandleTag*;

namespace Q_MaterialMgr {

// Materials allocated at start-up in one block; the pool grows by further
// blocks should a program ever ask for more.
constexpr uint32_t kPoolSize = 1500;
constexpr uint32_t kGrowSize = 256;

// Builds the pool and the lists (every material free) and clears the material
// folder.  A manager already running is released first.
void Init();
// Destroys every material and empties the lists; every handle becomes invalid.
// Textures are not released here: the texture manager's shut-down does that.
void ReleaseAll();
int IsInitialised();

// The handle of the material of that name: one already loaded, else the one
// its file gives (unless noLoad is set), else a new default material carrying
// the name (with ".mat" appended when it had no extension).  Null only while
// the manager is not running.
Q_MaterialHandle GetMaterial(const Q_String& name, const Q_String* subFolder, int32_t noLoad);
// Appends ".mat" to the name when it has no extension, then looks for a loaded
// material of that name (in load order).  1 and its handle when found, else 0
// and null.
int Find(Q_String& name, Q_MaterialHandle* handle);
// Replaces the name's extension by ".mat" and reads the file
// [material folder\][sub-folder\]name from the disk or a mounted archive.  The
// handle of the material it gives, or null when the file does not exist or
// does not read as a material.  The material's name is the one in the file.
Q_MaterialHandle Load(Q_String& name, const Q_String* subFolder);

// The folder material files are looked for in (empty: the working directory).
// The model system sets it to the folder of the model it loads.
void SetMaterialFolder(const Q_String& folder);
const Q_String& GetMaterialFolder();

// Materials loaded or made so far.
uint32_t GetLoadedCount();

} // namespace Q_MaterialMgr

Q_Material* Q_HandleToObject(Q_MaterialHandle handle);
