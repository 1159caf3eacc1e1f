#pragma once
// The data folder and whole-file writes into it.

#include <filesystem>
#include <string_view>

namespace Kelvara {

// ---- Data folder ------------------------------------------------------------------------
namespace DataDir {
// --data-dir, else $XDG_DATA_HOME/kelvara, else ~/.local/share/kelvara. Created on first use.
const std::filesystem::path& Get();
void Set(std::filesystem::path dir);
// Told after a file is written or moved aside: a back end whose files live in memory until it
// copies them out (the browser's) copies them then. One listener; nullptr for none.
void SetChangeListener(void (*listener)());
void NotifyChanged();
}  // namespace DataDir

// Writes the whole file to a temporary name beside it and renames it over the target, so a
// crash never leaves half a file. Returns false (and logs "<area>: ...") on failure.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view contents,
                         std::string_view area);

}  // namespace Kelvara
