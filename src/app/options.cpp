/*
 * Turns the argument list into an Options value, or into a UsageError for the first argument that
 * does not fit. ParseCommandLine walks the arguments once, splits each into a name and an optional
 * value after '=', and stores what the number parsers accept. It only fills in the result: no file
 * is opened here and nothing is printed. The checks that need the whole line, such as two backends
 * at once, come after the loop.
 */
#include "app/options.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "engine/base/json.h"

namespace Kelvara {

namespace {

// Takes the whole text or nothing: from_chars stops at the first character that does not fit, so
// "12px" leaves end short of the text's end and is refused. A leading space or plus sign is
// refused as well, and a number too large for T comes back as an error in ec. Use out only when
// this returns true.
template <class T>
bool ParseInteger(std::string_view s, T& out) {
    if (s.empty())
        return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

bool ParseSeconds(std::string_view s, double& out) {
    if (s.empty())
        return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // from_chars also reads "inf" and "nan" as doubles, so the finite test is what keeps a time
    // limit comparable with the clock. Zero passes, and so does "1e3".
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out) && out >= 0;
}

// Quoted, and cut: a megabyte of argument is not repeated back in full.
std::string Quote(std::string_view s) {
    return "\"" + Json::Clip(s) + "\"";
}

// One range for every kind of run: what the renderer and its screenshots can hold.
constexpr int kMinSize = 16, kMaxSize = 8192;

}  // namespace

// The size limits and the default size are written out by hand in this text, so they have to
// change together with kMinSize, kMaxSize and the defaults in Options.
const char* HelpText() {
    return R"(usage: kelvara [options]
  --headless             no window, no GPU; simulated frames as fast as possible
  --offscreen            render without a window (screenshots on machines with no display)
  --size WxH             screen size in pixels, each from 16 to 8192 (default 1080x1920)
  --data-dir DIR         settings, analytics, designer saves, screenshots
                         (default $XDG_DATA_HOME/kelvara, else ~/.local/share/kelvara)
  --seed N               random seed (default: from the clock; 1 with --headless)
  --designer             designer mode
  --script FILE          drive the pointer, keys and buttons from a script of JSON lines
  --autoplay[=good|bad]  a built-in player that plays every step, well or badly
  --seconds S            stop after S simulated seconds
  --frames N             stop after N frames
  --events FILE          every bus publication and platform feedback as JSON lines
  --screenshot T:FILE    capture the screen at simulated time T (repeatable)
  --state FILE           at exit, the game state as JSON
  --check-content        play every level headless with the built-in player (good play)
                         and report each level that does not end with every task done;
                         exit 0 when all do, else 1 (the stored data is not touched)
  --help                 this text
Without --seconds or --frames a headless run ends one second after its script, or after
10 simulated seconds when there is no script.
)";
}

// Repeated options are allowed: the later value replaces the earlier one, except that each
// --screenshot adds a request. The views taken in the loop point into args, so anything kept in
// the result is copied into its own path or number.
std::variant<Options, UsageError> ParseCommandLine(const std::vector<std::string>& args) {
    Options o;
    bool headless = false, offscreen = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view name = arg;
        std::optional<std::string_view> inlineValue;
        // Only arguments starting with "--" are split, at the first '=', so "--state=a=b" gives
        // the value "a=b". Anything else stays whole as the name and, unless it is "-h", ends as
        // an unknown option.
        if (arg.rfind("--", 0) == 0) {
            if (size_t eq = arg.find('='); eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
            }
        }
        auto fail = [&](const std::string& what) {
            return UsageError{"kelvara: " + Json::Clip(name) + ": " + what};
        };
        // The option's value: after '=' or the next argument.
        std::string_view value;
        // Taking the next argument moves i past it, so the loop does not read it again as an
        // option. Call this once per option at most. On false, value is still empty, which is what
        // the messages below then quote.
        auto takeValue = [&]() -> bool {
            if (inlineValue) {
                value = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size())
                return false;
            value = args[++i];
            return true;
        };
        auto noValue = [&]() { return !inlineValue.has_value(); };

        if (name == "--help" || name == "-h") {
            if (!noValue())
                return fail("takes no value");
            o.help = true;
        } else if (name == "--check-content") {
            if (!noValue())
                return fail("takes no value");
            // Counts every argument, so the place of --check-content on the line does not matter.
            if (args.size() > 1)
                return fail("runs alone: it plays every level its own way, with no other option");
            o.checkContent = true;
        } else if (name == "--headless" || name == "--offscreen" || name == "--designer") {
            if (!noValue())
                return fail("takes no value");
            if (name == "--headless")
                headless = true;
            if (name == "--offscreen")
                offscreen = true;
            if (name == "--designer")
                o.designer = true;
        } else if (name == "--autoplay") {
            // The value is read only after '=', because it is optional: in "--autoplay bad" the
            // word "bad" is the next argument and is refused as an unknown option.
            if (!inlineValue || *inlineValue == "good")
                o.autoplay = AutoplayMode::Good;
            else if (*inlineValue == "bad")
                o.autoplay = AutoplayMode::Bad;
            else
                return fail("expected good or bad, got " + Quote(*inlineValue));
        } else if (name == "--size") {
            if (!takeValue())
                return fail("needs a value WxH");
            // "1080x1920" splits at index 4 into 1080 and 1920. With no 'x' the test below stops
            // before it uses the index, and "100x200x3" fails because "200x3" is not a whole
            // number.
            const size_t x = value.find('x');
            int w = 0, h = 0;
            if (x == std::string_view::npos || !ParseInteger(value.substr(0, x), w) ||
                !ParseInteger(value.substr(x + 1), h) || w < kMinSize || h < kMinSize ||
                w > kMaxSize || h > kMaxSize)
                return fail("expected WxH with sizes from " + std::to_string(kMinSize) + " to " +
                            std::to_string(kMaxSize) + ", got " + Quote(value));
            o.width = w;
            o.height = h;
        } else if (name == "--data-dir" || name == "--script" || name == "--events" ||
                   name == "--state") {
            if (!takeValue() || value.empty())
                return fail("needs a path");
            std::filesystem::path p{std::string(value)};
            if (name == "--data-dir")
                o.dataDir = p;
            if (name == "--script")
                o.script = p;
            if (name == "--events")
                o.events = p;
            if (name == "--state")
                o.state = p;
        } else if (name == "--seed") {
            // The unsigned type sets the range: from_chars takes no minus sign for it and reports
            // 4294967296 as out of range. A given 0 is still a seed, distinct from none given.
            uint32_t seed = 0;
            if (!takeValue() || !ParseInteger(value, seed))
                return fail("expected an integer from 0 to 4294967295, got " + Quote(value));
            o.seed = seed;
        } else if (name == "--seconds") {
            double s = 0;
            if (!takeValue() || !ParseSeconds(value, s))
                return fail("expected a number of seconds >= 0, got " + Quote(value));
            o.seconds = s;
        } else if (name == "--frames") {
            // A signed type reads "-5" as a number, so the sign needs its own test here, unlike
            // for the seed.
            int64_t n = 0;
            if (!takeValue() || !ParseInteger(value, n) || n < 0)
                return fail("expected a number of frames >= 0, got " + Quote(value));
            o.frames = n;
        } else if (name == "--screenshot") {
            if (!takeValue())
                return fail("needs T:FILE");
            // The first colon ends the time, so a file name may hold more of them: "2.5:a:b.png"
            // means 2.5 seconds and the file "a:b.png". A colon at the very end leaves no name and
            // is refused.
            const size_t colon = value.find(':');
            double t = 0;
            if (colon == std::string_view::npos || !ParseSeconds(value.substr(0, colon), t) ||
                colon + 1 >= value.size())
                return fail("expected T:FILE (seconds, then a file name), got " + Quote(value));
            o.screenshots.push_back({t, std::string(value.substr(colon + 1))});
        } else {
            return UsageError{"kelvara: unknown option " + Quote(arg) + " (see --help)"};
        }
    }
    // Checked after the loop, so the order of the two options makes no difference. With neither
    // given, backend keeps its default, Window.
    if (headless && offscreen)
        return UsageError{"kelvara: --headless and --offscreen exclude each other"};
    if (headless)
        o.backend = BackendKind::Headless;
    if (offscreen)
        o.backend = BackendKind::Offscreen;
    return o;
}

}  // namespace Kelvara
