#pragma once
// Read-only game resources: text by name from assets/resources/, and the assets root that the
// other asset loaders (sounds, fonts, levels) read from.
//
// The root is, in order: what SetAssetsRoot was given, $KELVARA_ASSETS, an `assets` folder
// beside the executable or one of its parents, and the source tree's assets folder.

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

}  // namespace Kelvara::Resources
