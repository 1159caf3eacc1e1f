/*
 * Plays a text of JSON lines as pointer, key and wheel input. Load and Parse turn the lines into a
 * list of actions in time order and refuse the script at its first bad line. The owner then sets
 * the hooks that find buttons and project world points, and calls Feed once a frame with a time
 * that does not go back. Feed first finishes what earlier frames left open, a drag or a release,
 * and then hands each due action to Start. A failure during play is kept in error_ and stops the
 * script for good.
 */
#include "app/script_driver.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/base/json.h"

namespace Kelvara {

namespace {

// Times within this of each other are the same moment (1/60 s frames are not exact in binary).
constexpr double kSlack = 1e-6;

// Ties the JSON field that names an action to its kind.
struct ActionName {
    std::string_view field;
    ScriptDriver::Kind kind;
};
// A new action needs a row here, a case in ReadAction and in Start, and its name in the "no
// action" message. If it uses the pointer, it belongs in IsPointer as well.
constexpr ActionName kActions[] = {
    {"down", ScriptDriver::Kind::Down},
    {"move", ScriptDriver::Kind::Move},
    {"up", ScriptDriver::Kind::Up},
    {"drag", ScriptDriver::Kind::Drag},
    {"drag_world", ScriptDriver::Kind::DragWorld},
    {"click", ScriptDriver::Kind::Click},
    {"key", ScriptDriver::Kind::Key},
    {"keydown", ScriptDriver::Kind::KeyDown},
    {"keyup", ScriptDriver::Kind::KeyUp},
    {"wheel", ScriptDriver::Kind::Wheel},
};

// Seconds for a message: 0.3, not 0.30000000000000004.
std::string Seconds(double t) {
    // Six significant digits, with sign and exponent, fit well within 32 characters.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", t);
    return buf;
}

// The kinds that need the one pointer. Parse refuses them during a drag, and Start lifts a waiting
// finger before them; keys and the wheel may run beside a drag.
bool IsPointer(ScriptDriver::Kind k) {
    using K = ScriptDriver::Kind;
    return k == K::Down || k == K::Move || k == K::Up || k == K::Drag || k == K::DragWorld ||
           k == K::Click;
}

bool IsDrag(ScriptDriver::Kind k) {
    return k == ScriptDriver::Kind::Drag || k == ScriptDriver::Kind::DragWorld;
}

// Reads one line into `a`; returns what is wrong, or an empty string.
std::string ReadAction(const Json::Value& j, ScriptDriver::Action& a, bool& hasTime) {
    if (!j.is_object())
        return "expected a JSON object, found " + std::string(j.type_name());
    // Stays null until the line's action is met, which is how both a second action and a missing
    // one are noticed.
    const ActionName* found = nullptr;
    hasTime = false;
    for (const auto& [key, value] : j.items()) {
        if (key == "t") {
            if (!value.is_number() || !std::isfinite(value.get<double>()) ||
                value.get<double>() < 0 || value.get<double>() > ScriptDriver::kMaxSeconds)
                return "\"t\" must be a number of seconds from 0 to " +
                       Seconds(ScriptDriver::kMaxSeconds);
            a.t = value.get<double>();
            hasTime = true;
            continue;
        }
        if (key == "duration")
            continue;  // checked with its action
        const ActionName* match = nullptr;
        for (const ActionName& n : kActions)
            if (n.field == key)
                match = &n;
        if (match == nullptr)
            return "unknown field \"" + Json::Clip(key) + "\"";
        if (found != nullptr)
            return "two actions (\"" + std::string(found->field) + "\" and \"" + key +
                   "\"); one a line";
        found = match;
    }
    if (found == nullptr)
        return "no action (down, move, up, drag, drag_world, click, key, keydown, keyup or "
               "wheel)";
    a.kind = found->kind;
    const Json::Value& v = j.at(std::string(found->field));
    const std::string field = "\"" + std::string(found->field) + "\"";

    if (j.contains("duration")) {
        if (!IsDrag(a.kind))
            return "\"duration\" belongs to a drag";
        const Json::Value& d = j.at("duration");
        if (!d.is_number() || !std::isfinite(d.get<double>()) || d.get<double>() < 0 ||
            d.get<double>() > ScriptDriver::kMaxSeconds)
            return "\"duration\" must be a number of seconds from 0 to " +
                   Seconds(ScriptDriver::kMaxSeconds);
        a.duration = d.get<double>();
    } else if (IsDrag(a.kind)) {
        // A drag at t 1 without a duration runs until 1.5, and a next line without "t" starts
        // there.
        a.duration = 0.5;
    }

    using K = ScriptDriver::Kind;
    switch (a.kind) {
        case K::Down:
        case K::Move:
        case K::Up: {
            std::optional<Vec2> p = Json::ToVec2(v);
            if (!p)
                return field + " must be [x, y] in pixels";
            // Both ends get the same point; Start reads only `from` for these kinds.
            a.from = a.to = *p;
            break;
        }
        case K::Drag: {
            std::optional<Vec2> p0, p1;
            // The size is checked before the elements are read. Any other shape leaves both points
            // empty and ends in the same message as a bad point.
            if (v.is_array() && v.size() == 2) {
                p0 = Json::ToVec2(v[0]);
                p1 = Json::ToVec2(v[1]);
            }
            if (!p0 || !p1)
                return field + " must be [[x0, y0], [x1, y1]] in pixels";
            a.from = *p0;
            a.to = *p1;
            break;
        }
        case K::DragWorld: {
            std::optional<Vec3> p0, p1;
            if (v.is_array() && v.size() == 2) {
                p0 = Json::ToVec3(v[0]);
                p1 = Json::ToVec3(v[1]);
            }
            if (!p0 || !p1)
                return field + " must be [[x, y, z], [x, y, z]]";
            // Kept in world space: the screen position depends on the camera at the moment the
            // drag starts, so Start projects it.
            a.worldFrom = *p0;
            a.worldTo = *p1;
            break;
        }
        case K::Click:
            if (!v.is_string() || v.get<std::string>().empty())
                return field + " must be the name of a button";
            a.name = v.get<std::string>();
            // The message gives the length instead of repeating the long name.
            if (a.name.size() > 200)
                return field + " must be the name of a button, not " +
                       std::to_string(a.name.size()) + " characters";
            break;
        case K::Key:
        case K::KeyDown:
        case K::KeyUp: {
            // A value that is not a string becomes -1, so it shares the message for an unknown
            // key.
            const int k = v.is_string() ? KeyFromName(v.get<std::string>()) : -1;
            if (k < 0)
                return field + " must be one of \"A\", \"S\", \"D\", \"LeftShift\"";
            a.key = Key(k);
            break;
        }
        case K::Wheel:
            if (!v.is_number() || !std::isfinite(v.get<double>()))
                return field + " must be a number";
            a.wheel = v.get<float>();
            break;
    }
    return {};
}

}  // namespace

std::optional<ScriptDriver> ScriptDriver::Load(const std::filesystem::path& file,
                                               std::string* error) {
    std::string why;
    const std::optional<std::string> text = Json::ReadText(file, &why);
    if (!text) {
        if (error != nullptr)
            *error = "script: " + file.string() + ": cannot be read (" + why + ")";
        return std::nullopt;
    }
    return Parse(*text, file.string(), error);
}

// Checks each line alone through ReadAction, then against the lines before it. An empty text is a
// valid script with no actions, which IsFinished reports as finished at once.
std::optional<ScriptDriver> ScriptDriver::Parse(std::string_view text, std::string source,
                                                std::string* error) {
    ScriptDriver d;
    d.source_ = std::move(source);
    double previousEnd = 0;    // when the previous line's action is over
    double pointerFreeAt = 0;  // the end of the last drag
    int dragLine = 0;
    int lineNo = 0;
    size_t pos = 0;
    // A final newline leaves one more, empty line at pos == size(), which counts as blank. Blank
    // lines still raise lineNo, so messages give the line an editor shows.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) {
            if (end == text.size())
                break;
            continue;
        }
        auto fail = [&](const std::string& what) {
            if (error != nullptr)
                *error = d.Where(lineNo) + what;
            return std::nullopt;
        };
        std::string jsonError;
        const std::optional<Json::Value> j = Json::Parse(line, "", &jsonError);
        if (!j) {
            // The parser counts within the line; the line number is ours.
            std::string why = jsonError.substr(jsonError.find_first_not_of(": "));
            if (why.rfind("line 1, ", 0) == 0)
                why.erase(0, 8);
            return fail("not JSON (" + why + ")");
        }
        Action a;
        a.line = lineNo;
        bool hasTime = false;
        if (std::string what = ReadAction(*j, a, hasTime); !what.empty())
            return fail(what);
        // Without "t" an action starts when the line before it ends: after a drag at 2 lasting
        // 0.5, that is 2.5.
        if (!hasTime)
            a.t = previousEnd;
        // The end is bounded as well as the start, so EndTime cannot exceed kMaxSeconds either.
        if (a.t + a.duration > kMaxSeconds)
            return fail("ends at " + Seconds(a.t + a.duration) + " s, after " +
                        Seconds(kMaxSeconds) + " s");
        // Feed only moves forward through the list, so start times must not go back. Ends are not
        // compared: with a drag from 1 to 2, a key at 1.5 is fine.
        if (!d.actions_.empty() && a.t + kSlack < d.actions_.back().t)
            return fail("t " + Seconds(a.t) + " is before the previous line's " +
                        Seconds(d.actions_.back().t));
        // The slack lets an action start right at a drag's end. A drag at 0.1 lasting 0.2 ends at
        // 0.30000000000000004 in binary, and a click written at 0.3 must still pass.
        if (IsPointer(a.kind) && a.t + kSlack < pointerFreeAt)
            return fail("starts during the drag of line " + std::to_string(dragLine) +
                        ", which lasts until " + Seconds(pointerFreeAt));
        previousEnd = a.t + a.duration;
        if (IsDrag(a.kind)) {
            pointerFreeAt = previousEnd;
            dragLine = lineNo;
        }
        // The last line need not end last: a key at 1.5 after a drag that lasts until 2 leaves the
        // end at 2.
        d.endTime_ = std::max(d.endTime_, previousEnd);
        d.actions_.push_back(std::move(a));
        if (end == text.size())
            break;
    }
    return d;
}

std::string ScriptDriver::Where(int line) const {
    return "script: " + source_ + ": line " + std::to_string(line) + ": ";
}

// The order inside matters: old releases and the running drag come before new actions, so a finger
// or key is up again before the next press. Once it has returned false, every later call does too.
bool ScriptDriver::Feed(double now) {
    if (!error_.empty())
        return false;
    // Records whether a finger went down or up in this frame; a click waits for a frame without
    // that.
    pointerTouched_ = false;
    // What the previous frames left to finish comes first.
    if (pendingUp_) {
        Input::FeedPointerUp(*pendingUp_);
        pendingUp_.reset();
        pointerTouched_ = true;
    }
    // A "key" action is released one frame after its press. The list is emptied before new actions
    // start, so a key pressed below stays down until the next call.
    for (Key k : pendingKeyUps_)
        Input::FeedKey(k, false);
    pendingKeyUps_.clear();
    if (drag_) {
        const Drag& g = *drag_;
        if (now + kSlack >= g.start + g.duration) {
            // The finger reaches the end, and lifts on the next frame, as a player's does: a
            // lift in the same frame would hide the last stretch of the drag from the game.
            Input::FeedPointerMove(g.to);
            pendingUp_ = g.to;
            drag_.reset();
            pointerTouched_ = true;
        } else {
            // A drag begun at 2.0 and lasting 0.5 is at k = 0.25 when now is 2.125. A duration of
            // zero always takes the branch above, so this never divides by zero.
            const float k = float((now - g.start) / g.duration);
            Input::FeedPointerMove(glm::mix(g.from, g.to, k));
        }
    }
    // Every action that is due starts in this frame, in script order. One that has to wait leaves
    // next_ where it is and is tried again on the next call.
    while (next_ < actions_.size() && actions_[next_].t <= now + kSlack) {
        bool waits = false;
        if (!Start(actions_[next_], now, waits))
            return false;
        if (waits)
            break;  // it and everything after it go on the next frame, in order
        ++next_;
    }
    return true;
}

// Returns false only with error_ set. With `waits` set nothing was fed, so the same action can be
// started again later.
bool ScriptDriver::Start(const Action& a, double now, bool& waits) {
    // A click is a press on one frame and a release on the next: one pressed on the frame
    // another finger went up (two clicks at the same time) waits, or the UI sees one click.
    if (a.kind == Kind::Click && (pointerTouched_ || pendingUp_)) {
        // Two clicks at the same time, the first pressed in frame 10: the second meets pendingUp_
        // there and waits, meets the release in frame 11 and waits again, and is pressed in frame
        // 12.
        waits = true;
        return true;
    }
    // The first frame of a scene comes before its camera is in place.
    if (a.kind == Kind::DragWorld && sceneStarting && sceneStarting()) {
        waits = true;
        return true;
    }
    // A pointer action right at the end of a drag or a click lifts that finger first.
    if (pendingUp_ && IsPointer(a.kind)) {
        Input::FeedPointerUp(*pendingUp_);
        pendingUp_.reset();
    }
    switch (a.kind) {
        // The finger stays down over the following frames until the script itself lifts it.
        case Kind::Down:
            Input::FeedPointerDown(a.from);
            pointerTouched_ = true;
            break;
        // A plain move does not set pointerTouched_, so a click may still start in the same frame.
        case Kind::Move:
            Input::FeedPointerMove(a.from);
            break;
        case Kind::Up:
            Input::FeedPointerUp(a.from);
            pointerTouched_ = true;
            break;
        case Kind::Drag:
        case Kind::DragWorld: {
            Vec2 from = a.from, to = a.to;
            if (a.kind == Kind::DragWorld) {
                // Found only now, because the hooks are set after the script has been loaded.
                if (!worldToScreen) {
                    error_ =
                        Where(a.line) + "drag_world needs the game's camera, which is not there";
                    return false;
                }
                // Projected once, with the camera as it is when the drag starts.
                const std::optional<Vec2> p0 = worldToScreen(a.worldFrom);
                const std::optional<Vec2> p1 = worldToScreen(a.worldTo);
                if (!p0 || !p1) {
                    error_ = Where(a.line) + "a point of the drag is not in front of the camera";
                    return false;
                }
                from = *p0;
                to = *p1;
            }
            Input::FeedPointerDown(from);
            pointerTouched_ = true;
            // The drag counts from this frame's time, not from a.t, so one that had to wait keeps
            // its full duration.
            drag_ = Drag{from, to, now, a.duration};
            break;
        }
        case Kind::Click: {
            std::optional<Vec2> centre;
            // The button is looked up when it is pressed, since the script may have brought it up
            // only moments before. A missing hook ends in the same error as a missing button.
            if (findButton)
                centre = findButton(a.name);
            if (!centre) {
                error_ = Where(a.line) +
                         (whyNoButton ? whyNoButton(a.name) : "no button named " + a.name);
                return false;
            }
            Input::FeedPointerDown(*centre);
            pointerTouched_ = true;
            // The release goes to the point of the press, even if the button moves in between.
            pendingUp_ = *centre;
            break;
        }
        case Kind::Key:
            Input::FeedKey(a.key, true);
            pendingKeyUps_.push_back(a.key);
            break;
        // Unlike "key", nothing is queued here: the key stays down until a "keyup" line.
        case Kind::KeyDown:
            Input::FeedKey(a.key, true);
            break;
        case Kind::KeyUp:
            Input::FeedKey(a.key, false);
            break;
        case Kind::Wheel:
            Input::FeedWheel(a.wheel);
            break;
    }
    return true;
}

// Being through the list is not enough: the last drag may still be moving and the last click or
// key still needs its release. A finger or key that the script itself left held does not count.
bool ScriptDriver::IsFinished() const {
    return next_ == actions_.size() && !drag_ && !pendingUp_ && pendingKeyUps_.empty();
}

}  // namespace Kelvara
