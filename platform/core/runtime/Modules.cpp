/*
 * Keeps a copy of each registered program's resource table and answers lookups by instance handle.
 * A handle is the address of its heap-held Module, and ModuleOf compares addresses without
 * dereferencing the handle, so unknown values just fail.
 */
#include "core/runtime/Modules.h"

#include <memory>
#include <vector>

namespace platform {
namespace {

struct Module {
    std::vector<ResourceEntry> resources;
};

// Modules live for the whole process: instance handles stay valid once handed out.
std::vector<std::unique_ptr<Module>>& Modules() {
    static std::vector<std::unique_ptr<Module>> modules;
    return modules;
}

const Module* ModuleOf(HINSTANCE instance) {
    for (const auto& module : Modules()) {
        if (reinterpret_cast<HINSTANCE>(module.get()) == instance)
            return module.get();
    }
    return nullptr;
}

}  // namespace

HINSTANCE RegisterModule(std::span<const ResourceEntry> resources) {
    auto module = std::make_unique<Module>();
    // The entries are copied, but the data they point at is not and must outlive its use.
    module->resources.assign(resources.begin(), resources.end());
    auto handle = reinterpret_cast<HINSTANCE>(module.get());
    Modules().push_back(std::move(module));
    return handle;
}

bool IsModule(HINSTANCE instance) {
    return ModuleOf(instance) != nullptr;
}

bool IsModuleResource(HINSTANCE instance, const ResourceEntry* entry) {
    const Module* module = ModuleOf(instance);
    if (module == nullptr || entry == nullptr)
        return false;
    for (const ResourceEntry& candidate : module->resources) {
        // Compares addresses, not contents, so an equal copy of an entry is refused and `entry`
        // itself is never read.
        if (&candidate == entry)
            return true;
    }
    return false;
}

const ResourceEntry* FindModuleResource(HINSTANCE instance, LPCWSTR type, WORD id) {
    const Module* module = ModuleOf(instance);
    if (module == nullptr)
        return nullptr;
    for (const ResourceEntry& entry : module->resources) {
        // The first match wins when an id is repeated within a type.
        if (entry.type == type && entry.id == id)
            return &entry;
    }
    return nullptr;
}

}  // namespace platform
