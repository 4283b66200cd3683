/*
 * Works out the installation prefix from the program's own path and looks for the guide below it.
 */
#include "InstalledGuide.h"

namespace vellora {

std::optional<std::filesystem::path> InstalledGuide(const std::filesystem::path& program,
                                                    const std::filesystem::path& bindir,
                                                    const std::filesystem::path& docdir) {
    if (bindir.is_absolute() || docdir.is_absolute() || bindir.empty() || !program.is_absolute()) {
        return std::nullopt;
    }
    std::filesystem::path prefix = program.parent_path();
    // One step up for each part of bindir: /opt/v/bin/vellora with bin gives /opt/v.
    for (auto part = bindir.begin(); part != bindir.end(); ++part) {
        prefix = prefix.parent_path();
    }
    // The steps only counted folders; this checks their names, so /opt/v/build/vellora is turned
    // down.
    if ((prefix / bindir).lexically_normal() != program.parent_path().lexically_normal()) {
        return std::nullopt;
    }
    const std::filesystem::path guide = prefix / docdir / "Vellora.html";
    std::error_code error;
    // With the error argument, an unreadable path gives no guide instead of an exception.
    if (!std::filesystem::is_regular_file(guide, error)) {
        return std::nullopt;
    }
    return guide;
}

}  // namespace vellora
