/*
 * Finds strings, icons, accelerator tables and raw resources in a module, and turns key messages
 * into commands. Lookup serves the loaders and FindResourceW, while LoadResource takes the handle
 * that FindResourceW gave. Icon, accelerator and resource handles are the address of the module's
 * own ResourceEntry, so they own nothing. LoadIconW and LoadAcceleratorsW also record their
 * handles in maps, and IconGroupOf and TranslateAcceleratorW accept only handles found there.
 */
#include "core/user32/Resources.h"

#include <algorithm>
#include <cwchar>
#include <map>

#include "core/runtime/Modules.h"
#include "core/user32/MessageQueue.h"
#include "core/user32/WindowTable.h"

namespace platform::user32 {
namespace {

// A table without a size is read up to its last-entry flag, but never past this many entries.
constexpr size_t kLongestTable = 256;

// `entries` points into the resource data, not at a copy, and `count` includes the entry flagged
// last.
struct AcceleratorTable {
    const ACCEL* entries;
    size_t count;
};

std::map<HICON, const ICONGROUPW*>& Icons() {
    static std::map<HICON, const ICONGROUPW*> icons;
    return icons;
}

std::map<HACCEL, AcceleratorTable>& Accelerators() {
    static std::map<HACCEL, AcceleratorTable> tables;
    return tables;
}

const ResourceEntry* Lookup(HINSTANCE instance, LPCWSTR name, LPCWSTR type) {
    if (name == nullptr || !IS_INTRESOURCE(name))
        return nullptr;  // resources have numeric ids only
    const ResourceEntry* entry = FindModuleResource(instance, type, LOWORD(name));
    // An entry without data counts as not found, so the callers can read `data` without a check of
    // their own.
    return entry != nullptr && entry->data != nullptr ? entry : nullptr;
}

// Ctrl and Shift must match exactly: an entry with only FCONTROL does not fire for Ctrl+Shift.
// Entries without FVIRTKEY or with FALT never match.
bool Matches(const ACCEL& accel, const MSG& msg) {
    if ((accel.fVirt & FVIRTKEY) == 0 || accel.key != msg.wParam)
        return false;
    bool ctrl = (msg.lParam & kKeyCtrlFlag) != 0;
    bool shift = (msg.lParam & kKeyShiftFlag) != 0;
    return ctrl == ((accel.fVirt & FCONTROL) != 0) && shift == ((accel.fVirt & FSHIFT) != 0) &&
           (accel.fVirt & FALT) == 0;
}

}  // namespace

const ICONGROUPW* IconGroupOf(HICON icon) {
    auto found = Icons().find(icon);
    return found == Icons().end() ? nullptr : found->second;
}

}  // namespace platform::user32

using namespace platform::user32;

int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
    if (buffer == nullptr || bufferMax <= 0)
        return 0;
    // Emptied first, so a failed lookup leaves an empty string.
    buffer[0] = L'\0';
    // MAKEINTRESOURCEW keeps only 16 bits: without this check, id 0x10001 would load string 1.
    if (id > 0xFFFF)
        return 0;
    const platform::ResourceEntry* entry = Lookup(instance, MAKEINTRESOURCEW(id), RT_STRING);
    if (entry == nullptr)
        return 0;
    auto text = static_cast<const wchar_t*>(entry->data);
    // One place is kept for the terminator: with bufferMax 4, "Hello" becomes "Hel" and the result
    // is 3.
    size_t length = std::min(std::wcslen(text), static_cast<size_t>(bufferMax - 1));
    std::wmemcpy(buffer, text, length);
    buffer[length] = L'\0';
    return static_cast<int>(length);
}

HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) {
    const platform::ResourceEntry* entry = Lookup(instance, name, RT_GROUP_ICON);
    if (entry == nullptr)
        return nullptr;
    auto handle = reinterpret_cast<HICON>(const_cast<platform::ResourceEntry*>(entry));
    Icons()[handle] = static_cast<const ICONGROUPW*>(entry->data);
    return handle;
}

HACCEL WINAPI LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name) {
    const platform::ResourceEntry* entry = Lookup(instance, name, RT_ACCELERATOR);
    if (entry == nullptr)
        return nullptr;
    auto entries = static_cast<const ACCEL*>(entry->data);
    // The table ends at the entry flagged last, and never beyond the resource's size.
    size_t limit = entry->size != 0 ? entry->size / sizeof(ACCEL) : kLongestTable;
    size_t count = 0;
    while (count < limit) {
        // The flagged entry is counted before the loop stops: a flag on the third entry gives a
        // count of 3.
        if ((entries[count++].fVirt & ACCEL_LASTENTRY) != 0)
            break;
    }
    // Reached when the resource is smaller than one entry.
    if (count == 0)
        return nullptr;
    auto handle = reinterpret_cast<HACCEL>(const_cast<platform::ResourceEntry*>(entry));
    Accelerators()[handle] = AcceleratorTable{entries, count};
    return handle;
}

// Only WM_KEYDOWN with virtual-key entries is translated. Inside a modal loop nothing is: the dialog
// owns the keys.
int WINAPI TranslateAcceleratorW(HWND hwnd, HACCEL table, LPMSG msg) {
    auto found = Accelerators().find(table);
    if (found == Accelerators().end() || msg == nullptr || Find(hwnd) == nullptr)
        return 0;
    if (msg->message != WM_KEYDOWN || ModalDepth() > 0)
        return 0;
    const AcceleratorTable& accelerators = found->second;
    for (size_t i = 0; i < accelerators.count; ++i) {
        if (Matches(accelerators.entries[i], *msg)) {
            // The first match in table order wins. The 1 in the high word of wParam marks the
            // command as coming from an accelerator.
            SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(accelerators.entries[i].cmd, 1), 0);
            return 1;
        }
    }
    return 0;
}

HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    const platform::ResourceEntry* entry = Lookup(module, name, type);
    return reinterpret_cast<HRSRC>(const_cast<platform::ResourceEntry*>(entry));
}

HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource) {
    auto entry = reinterpret_cast<const platform::ResourceEntry*>(resource);
    // Asked before `entry` is dereferenced, since the caller can pass any value as the handle.
    if (!platform::IsModuleResource(module, entry))
        return nullptr;
    // The result is the resource data itself, not a copy.
    return const_cast<void*>(entry->data);
}
