// The resources of the programs registered with RegisterModule, looked up by instance handle.
#pragma once

#include <span>

#include "platform/Runtime.h"

namespace platform {

// The entry of `type` and `id` in the module `instance`, or null when either is unknown.
const ResourceEntry* FindModuleResource(HINSTANCE instance, LPCWSTR type, WORD id);
bool IsModule(HINSTANCE instance);
// Whether `entry` is one of the module's resources (validates resource handles).
bool IsModuleResource(HINSTANCE instance, const ResourceEntry* entry);

}  // namespace platform
