#pragma once
// The data folder and whole-file writes into it.

#include <filesystem>
#include <string>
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

// Makes the folder the game's for as long as the process lives: it must be a writable folder
// and no other running game may hold it (an flock on a lock file, which the system drops
// when the process ends, even by kill -9). Then the temporaries of an interrupted save are
// removed. False with `error` ("data: DIR: is in use by another running game").
bool Claim(std::string* error);
void Release();
// Removes the temporaries WriteFileAtomically leaves when killed mid-save, and an empty folder
// at a temporary's name; returns how many.
int CleanTemporaries(const std::filesystem::path& dir);
// True when writing `file` would overwrite one of the folder's own files (the settings, the
// analytics, the designer saves, the lock), through a link or not.
bool OwnsFile(const std::filesystem::path& file);
}  // namespace DataDir

// Temporaries of WriteFileAtomically: "<file>.kelvara-tmp" beside the file.
inline constexpr std::string_view kTemporarySuffix = ".kelvara-tmp";
std::filesystem::path TemporaryNameFor(const std::filesystem::path& file);

// Writes the whole file to a temporary name beside it and renames it over the target, so a
// crash never leaves half a file. A symbolic link is followed (its target is replaced, the
// link stays); a terminal, a pipe or /dev/stdout is written straight into; a directory or any
// other kind is refused. Returns false (and logs "<area>: cannot write FILE: why") on failure.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view contents,
                         std::string_view area);

}  // namespace Kelvara
