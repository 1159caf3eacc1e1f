// The command line: the input split at NUL bytes into arguments.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "app/options.h"

using namespace Kelvara;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += char(data[i]);
    }
    const auto parsed = ParseCommandLine(args);
    if (const auto* bad = std::get_if<UsageError>(&parsed)) {
        if (bad->message.size() > 600)
            __builtin_trap();  // the argument is quoted cut
    }
    return 0;
}
