#pragma once
// What every test of the kelvara program through its command line needs: a folder of its own,
// quoting for the shell, running the program and reading what it wrote.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#ifndef KELVARA_EXE
#error "the cli tests need the path of the kelvara program in KELVARA_EXE"
#endif

namespace CliSupport {

namespace fs = std::filesystem;

inline std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// One argument for sh, whatever it holds.
inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A new empty folder under the system's temporary folder; tests run in parallel.
inline fs::path MakeTestFolder(const std::string& prefix) {
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() /
                         (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(dir);
    return dir;
}

// Runs kelvara with `args` (already quoted where needed), stdout and stderr into `outFile`
// and then into `output`; returns the exit code, -1 when the program did not exit normally.
// `env` is put before the program, as "NAME=value " assignments (quoted where needed).
inline int RunKelvara(const std::string& args, const fs::path& outFile, std::string& output,
                      const std::string& env = "") {
    const std::string command =
        env + Quote(KELVARA_EXE) + " " + args + " >" + Quote(outFile.string()) + " 2>&1";
    const int status = std::system(command.c_str());
    output = ReadText(outFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace CliSupport
