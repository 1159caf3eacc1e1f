#pragma once
// Read-only game resources: text by name from assets/resources/, and the assets root that the
// other asset loaders (sounds, fonts, levels) read from.
//
// The root is, in order: what SetAssetsRoot was given, $KELVARA_ASSETS, the install's
// share/kelvara (../share/kelvara from the program, or share/kelvara beside it), an `assets`
// folder beside the program or up to three folders above it (a build tree inside the source
// tree), and the assets of the source tree the program was built from. Only a folder holding
// resources/ counts, and nothing is ever written there.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Kelvara::Resources {

// The text of assets/resources/<name>.json, or of assets/resources/<name> when the name has an
// extension. nullopt (and a log line) when it is missing, or when the name would leave the
// resources folder (a `/`, a `\`, `..` or an absolute path).
std::optional<std::string> LoadText(std::string_view name);

// False for a name that is empty or could name a file outside the folder.
bool IsSafeName(std::string_view name);

const std::filesystem::path& AssetsRoot();
void SetAssetsRoot(std::filesystem::path root);

// A file that is installed with the assets but made by the build (the UI font): `relative`
// in the assets root, else in the program's share/kelvara folders (beside it or in its
// parent), so a build tree finds what the build put beside the program. nullopt when none has it.
std::optional<std::filesystem::path> FindDataFile(const std::filesystem::path& relative);

}  // namespace Kelvara::Resources
