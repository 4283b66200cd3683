// A headless device with one recording window class for the user32 and shell tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backends/headless/HeadlessHost.h"
#include "platform/Runtime.h"
#include "win32/windows.h"

namespace coretest {

struct Logged {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    platform::Micros time;
};

// Windows of class "Recorder" log every message they get; a test may hook a message.
class Device : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    HWND Open(const wchar_t* title = L"Main", DWORD style = WS_VISIBLE);
    // Runs the loop until WM_QUIT or `limit` messages; returns the exit code (or -1 at the limit).
    int Run(int limit = 10'000, HACCEL accelerators = nullptr);
    // Messages of one kind that reached `window`, in order.
    std::vector<Logged> Got(HWND window, UINT message) const;
    std::vector<UINT> Sequence(HWND window) const;

    static Device* current;
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    platform::headless::HeadlessHost host;
    std::unique_ptr<platform::HostScope> scope;
    HINSTANCE instance = nullptr;
    std::vector<Logged> log;
    std::map<UINT, std::function<LRESULT(HWND, WPARAM, LPARAM)>> hooks;
};

}  // namespace coretest
