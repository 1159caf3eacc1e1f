#include "engine/base/resources.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "engine/base/json.h"
#include "engine/base/log.h"

namespace Kelvara::Resources {

namespace {

std::filesystem::path& RootOverride() {
    static std::filesystem::path root;
    return root;
}

std::filesystem::path ExecutableFolder() {
    std::array<char, 4096> buf{};
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0)
        return {};
    return std::filesystem::path(std::string(buf.data(), size_t(n))).parent_path();
}

bool IsAssetsFolder(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_directory(p / "resources", ec);
}

// Where an install keeps the program's data: share/kelvara beside bin/. A build tree keeps the
// files the build makes (the font) in share/kelvara beside the program.
std::vector<std::filesystem::path> ProgramDataFolders() {
    const std::filesystem::path exe = ExecutableFolder();
    if (exe.empty())
        return {};
    return {exe.parent_path() / "share" / "kelvara", exe / "share" / "kelvara"};
}

std::filesystem::path FindAssetsRoot() {
    if (const char* env = std::getenv("KELVARA_ASSETS"); env != nullptr && env[0] != '\0')
        return env;
    const std::vector<std::filesystem::path> installed = ProgramDataFolders();
    for (const std::filesystem::path& dir : installed)
        if (IsAssetsFolder(dir))
            return dir;
    // A build tree inside the source tree (build/dev/kelvara) or a copy with assets/ beside
    // the program.
    std::filesystem::path dir = ExecutableFolder();
    for (int i = 0; i < 4 && !dir.empty(); ++i) {
        if (IsAssetsFolder(dir / "assets"))
            return dir / "assets";
        if (dir == dir.parent_path())
            break;
        dir = dir.parent_path();
    }
#ifdef KELVARA_SOURCE_DIR
    // A build tree elsewhere reads the source tree it was built from, while that is there.
    const std::filesystem::path source = std::filesystem::path(KELVARA_SOURCE_DIR) / "assets";
    if (IsAssetsFolder(source))
        return source;
#endif
    // Nothing found: name the install's folder, so the first failed load says where it looked.
    return installed.empty() ? std::filesystem::path("assets") : installed.front();
}

}  // namespace

bool IsSafeName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    if (name.find('/') != std::string_view::npos)
        return false;
    if (name.find('\\') != std::string_view::npos)
        return false;
    if (name.find("..") != std::string_view::npos)
        return false;
    if (name.find('\0') != std::string_view::npos)
        return false;
    return true;
}

const std::filesystem::path& AssetsRoot() {
    std::filesystem::path& root = RootOverride();
    if (root.empty())
        root = FindAssetsRoot();
    return root;
}

void SetAssetsRoot(std::filesystem::path root) {
    RootOverride() = std::move(root);
}

std::optional<std::filesystem::path> FindDataFile(const std::filesystem::path& relative) {
    std::vector<std::filesystem::path> folders = ProgramDataFolders();
    folders.insert(folders.begin(), AssetsRoot());
    for (const std::filesystem::path& folder : folders) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(folder / relative, ec))
            return folder / relative;
    }
    return std::nullopt;
}

std::optional<std::string> LoadText(std::string_view name) {
    if (!IsSafeName(name)) {
        Log::Write("resources: refused the name \"" + std::string(name) +
                   "\": a resource name is a plain file name inside assets/resources");
        return std::nullopt;
    }
    const std::filesystem::path folder = AssetsRoot() / "resources";
    std::filesystem::path file = folder / std::string(name);
    if (!file.has_extension())
        file += ".json";
    std::optional<std::string> text = Json::ReadText(file);
    if (!text)
        Log::Write("resources: no resource " + file.string());
    return text;
}

}  // namespace Kelvara::Resources
