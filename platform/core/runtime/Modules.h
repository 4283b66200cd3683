// The resources of the programs registered with RegisterModule, looked up by instance handle.
#pragma once

#include <span>

#include "platform/Runtime.h"

namespace platform {

// The entry of `type` and `id` in the module `instance`, or null when either is unknown.
const ResourceEntry* FindModuleResource(HINSTANCE instance, LPCWSTR type, WORD id);
bool IsModule(HINSTANCE instance);

}  // namespace platform
