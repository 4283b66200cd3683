// vellora-icons OUTDIR NAME SIZE...: writes OUTDIR/SIZE/NAME.png for each size, drawn from the program's
// own icon resource, so the desktop icon is the very picture the windows and dialogs show.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "IconPicture.h"
#include "resources/ProgramResources.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: vellora-icons OUTDIR NAME SIZE...\n");
        return 1;
    }
    const ICONGROUPW* group = &AppIconGroup();
    if (group->imageCount == 0) {
        std::fprintf(stderr, "vellora-icons: the program has no icon resource\n");
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        char* end = nullptr;
        long size = std::strtol(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || size < 1 || size > 1024) {
            std::fprintf(stderr, "vellora-icons: bad size '%s'\n", argv[i]);
            return 1;
        }
        std::filesystem::path dir = std::filesystem::path(argv[1]) / argv[i];
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        const ICONIMAGEW* image = vellora::icons::PickImage(*group, static_cast<int>(size));
        auto picture = vellora::icons::ScaleNearest(*image, static_cast<int>(size));
        std::string error;
        if (!vellora::icons::WritePng(picture, (dir / (std::string(argv[2]) + ".png")).string(), error)) {
            std::fprintf(stderr, "vellora-icons: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
