// What the log puts on stderr: text from content files can hold any bytes, and a terminal
// takes some of them as commands.

#include <gtest/gtest.h>

#include <string>

#include "engine/base/log.h"

namespace Kelvara {
namespace {

TEST(LogPrintable, WellFormedTextStaysAndEverythingElseIsEscaped) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain words", "plain words"},
        {"Gesicht \xC3\xBC \xE2\x9C\x8B \xF0\x9F\x98\x80",
         "Gesicht \xC3\xBC \xE2\x9C\x8B \xF0\x9F\x98\x80"},
        {"Swipe \xFF\xFE up", "Swipe \\xFF\\xFE up"},
        {"cut \xE2\x9C", "cut \\xE2\\x9C"},             // a sequence cut short
        {"\xC0\xAF", "\\xC0\\xAF"},                     // an overlong '/'
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},            // a surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},   // past U+10FFFF
        {"red \x1B[31m", "red \\x1B[31m"},              // a terminal colour
        {"two\nlines\r\t", "two\\x0Alines\\x0D\\x09"},  // one line stays one line
        {"\x7F", "\\x7F"},
        {"\xC2\x9B"
         "2J",
         "\\u009B2J"},             // the one-byte CSI of some terminals
        {"\xC2\xA0", "\xC2\xA0"},  // no-break space is text
        {std::string("nul\0byte", 8), "nul\\x00byte"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Log::Printable(c.in), c.out) << c.in;
}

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
