#include "engine/base/resources.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <system_error>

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

std::filesystem::path FindAssetsRoot() {
    if (const char* env = std::getenv("KELVARA_ASSETS"); env != nullptr && env[0] != '\0')
        return env;
    // An installed or copied build keeps assets/ beside the program or a few levels up
    // (build/dev/kelvara finds the source tree's assets/).
    std::filesystem::path dir = ExecutableFolder();
    for (int i = 0; i < 4 && !dir.empty(); ++i) {
        if (IsAssetsFolder(dir / "assets"))
            return dir / "assets";
        if (dir == dir.parent_path())
            break;
        dir = dir.parent_path();
    }
#ifdef KELVARA_SOURCE_DIR
    return std::filesystem::path(KELVARA_SOURCE_DIR) / "assets";
#else
    return std::filesystem::current_path() / "assets";
#endif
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
