/*
 * Ties a uniquely named folder under the system's temporary directory to an object's lifetime, and
 * writes and reads whole files as raw bytes.
 */
#pragma once
// A fresh folder per test, removed afterwards.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace Kelvara::Testing {

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        // The process id keeps concurrent runs apart; the random number separates folders made
        // within one process.
        path_ = std::filesystem::temp_directory_path() /
                ("kelvara-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // With an error_code, a failed removal doesn't throw; an exception leaving a destructor
        // would end the test run.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void WriteText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// A file that can't be opened reads as an empty string, just like an empty one.
inline std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace Kelvara::Testing
