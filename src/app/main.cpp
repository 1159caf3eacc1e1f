// kelvara: the game, in a window, offscreen or headless. See --help and README.md.

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "app/content_check.h"
#include "app/options.h"
#include "app/run.h"

// The exit code is 2 for a usage error, 0 after the help text, else what the content check or the
// game returns. A bad option beats --help, because parsing fails before options.help is looked at.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = Kelvara::ParseCommandLine(args);
    if (auto* bad = std::get_if<Kelvara::UsageError>(&parsed)) {
        std::fprintf(stderr, "%s\n", bad->message.c_str());
        return 2;
    }
    const Kelvara::Options& options = std::get<Kelvara::Options>(parsed);
    if (options.help) {
        std::fputs(Kelvara::HelpText(), stdout);
        return 0;
    }
    if (options.checkContent)
        return Kelvara::RunContentCheck();
    return Kelvara::RunGame(options);
}
