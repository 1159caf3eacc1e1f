#include "engine/base/log.h"

#include <gtest/gtest.h>

#include <string>

namespace Kelvara {
namespace {

TEST(Log, MarkupIsDrawnOnATerminalAndLeftOutElsewhere) {
    struct Case {
        const char* text;
        const char* plain;
        const char* terminal;
    };
    const Case cases[] = {
        {"<color=green>RESTART</color>", "RESTART", "\033[32mRESTART\033[0m"},
        {"<b>bold</b> and <i>slanted</i>", "bold and slanted", "bold and slanted"},
        // A colour a terminal has no name for is left out; the colour is closed at the end.
        {"<color=#ff00ff>pink</color> <color=red>open", "pink open", "pink \033[31mopen\033[0m"},
        // Not markup: kept as written.
        {"a < b and c<d> e", "a < b and c<d> e", "a < b and c<d> e"},
        {"x <", "x <", "x <"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Log::RenderMarkup(c.text, false), c.plain) << c.text;
        EXPECT_EQ(Log::RenderMarkup(c.text, true), c.terminal) << c.text;
    }
}

}  // namespace
}  // namespace Kelvara
