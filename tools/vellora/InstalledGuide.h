// Finding the user guide of the installation this program runs from.
#pragma once

#include <filesystem>
#include <optional>

namespace vellora {

// The guide <prefix>/<docdir>/Vellora.html when `program` is <prefix>/<bindir>/<name> and that file
// exists: an installation made to another prefix than the configured one still names its own guide.
// Both folders are relative to the prefix; none for an absolute one, or a program run from elsewhere
// (a build tree).
std::optional<std::filesystem::path> InstalledGuide(const std::filesystem::path& program,
                                                    const std::filesystem::path& bindir,
                                                    const std::filesystem::path& docdir);

}  // namespace vellora
