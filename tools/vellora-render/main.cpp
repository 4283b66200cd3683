// vellora-render: the tuner's own WinMain on a simulated device, for demos, tests and machines without a
// microphone or a screen.
#include <cstdio>
#include <string>
#include <vector>

#include "RenderOptions.h"
#include "RenderSession.h"
#include "VelloraVersion.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    vellora::render::RenderOptions options;
    std::string error;
    if (!vellora::render::ParseRenderOptions(args, options, error)) {
        std::fprintf(stderr, "vellora-render: %s\nTry 'vellora-render --help'.\n", error.c_str());
        return 1;
    }
    if (options.help) {
        std::fputs(vellora::render::RenderUsage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("vellora-render %s\n", VELLORA_VERSION);
        return 0;
    }
    int code = vellora::render::RunRender(options, error);
    if (!error.empty()) {
        std::fprintf(stderr, "vellora-render: %s\n", error.c_str());
        return 1;
    }
    return code;
}
