// The platform demo on the SDL2 host, for the Xvfb test: every presented screen is also written to
// OUTDIR/frame-N.ppm (and "frame N" printed), so a screenshot can be matched with what was presented.
#include <cstdio>
#include <string>

#include "backends/sdl2/Sdl2Host.h"
#include "tests/platform/demo/Demo.h"

namespace {

// Passes everything to the SDL2 host and keeps a copy of each presented screen.
class RecordingHost final : public platform::Host {
  public:
    RecordingHost(platform::sdl2::Sdl2Host& inner, std::string directory)
        : inner_(inner), directory_(std::move(directory)) {}

    platform::Micros Now() override { return inner_.Now(); }
    void WaitUntil(platform::Micros deadline) override { inner_.WaitUntil(deadline); }
    std::optional<platform::InputEvent> NextInput() override { return inner_.NextInput(); }
    int ScreenWidth() override { return inner_.ScreenWidth(); }
    int ScreenHeight() override { return inner_.ScreenHeight(); }
    void Present(const platform::ScreenImage& screen, const std::wstring& title) override {
        inner_.Present(screen, title);
        Save(screen);
    }
    platform::AudioDevices& Audio() override { return inner_.Audio(); }

  private:
    void Save(const platform::ScreenImage& screen) {
        const std::string path = directory_ + "/frame-" + std::to_string(++count_) + ".ppm";
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fprintf(f, "P6\n%d %d\n255\n", screen.width, screen.height);
            for (int i = 0; i < screen.width * screen.height; ++i) {
                const uint32_t p = screen.pixels[i];
                const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                              static_cast<unsigned char>(p >> 8),
                                              static_cast<unsigned char>(p)};
                std::fwrite(rgb, 1, 3, f);
            }
            std::fclose(f);
            std::printf("frame %d\n", count_);
            std::fflush(stdout);
        }
    }

    platform::sdl2::Sdl2Host& inner_;
    std::string directory_;
    int count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sdl2_demo_run OUTDIR\n");
        return 2;
    }
    std::string error;
    auto sdl2 = platform::sdl2::Sdl2Host::Create(error);
    if (!sdl2) {
        std::fprintf(stderr, "sdl2_demo_run: %s\n", error.c_str());
        return 1;
    }
    RecordingHost host(*sdl2, argv[1]);
    const int code = platform::RunWinMain(host, demo::Resources(), demo::DemoWinMain);
    std::printf("exit %d\n", code);
    return code;
}
