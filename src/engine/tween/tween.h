#pragma once
// The tweening service: every timed behaviour of the game (fades, moves, panel animations,
// delayed buttons, the end-of-level show) is a tween or a TweenSequence run from here.
//
// Implemented: [x] tweens of float, Vec2, Vec3, Rgba/Vec4, Quat (shortest way) and int
//              [x] every standard ease, by enum or by name  [x] delay, loops (restart, yoyo)
//              [x] start value read when the tween starts (after its delay)
//              [x] relative end values  [x] complete / update / start callbacks
//              [x] kill, complete, kill by target, kill all  [x] sequences (append, insert,
//              join, intervals, callbacks, loops)  [x] Transform builders (tween_transform.h)
//
// Performance rules: the pools are preset by SetCapacity; after that creating, playing, killing
// and updating tweens allocates nothing (setters and callbacks live in InplaceFunction storage,
// 48 bytes each: capture pointers, not containers). Growing past the capacity still works but
// allocates, and says so once on the log.
//
// Threads: main thread only. Callbacks run from Tweens::Update (step 5 of the frame) and from
// Kill(true) / Complete(). A callback may create, kill or complete any tween or sequence,
// including the one running it. Tweens created during Update first move on the next Update.
//
// Handles (Tween, TweenSequence) are small values: an index and a generation. A handle outlives
// its tween safely: every method on a dead handle does nothing (IsActive() is false).
//
// Section index: value kinds and callbacks, Tween, TweenSequence, Tweens (the service).

#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/base/math.h"
#include "engine/tween/tween_ease.h"
#include "engine/tween/tween_function.h"

namespace Kelvara {

// ---- Value kinds and callbacks --------------------------------------------------------------
enum class LoopType : uint8_t {
    Restart,  // every loop plays from the start value to the end value
    Yoyo,     // every other loop plays backwards
};

enum class TweenValueKind : uint8_t {
    Float,
    Vec2,
    Vec3,
    Vec4,
    Quat,
    Int,
    Custom,  // no interpolation: the setter reads the eased progress (paths, shakes, look-at)
};

// What a setter receives on every update.
struct TweenFrame {
    Vec4 value;   // the interpolated value (a quaternion as x, y, z, w; an int in x)
    Vec4 start;   // read by the getter when the tween started
    Vec4 end;     // the end value (start already added when relative)
    float eased;  // eased progress of the current loop: 0 at the start, 1 at the end
};

using TweenCallback = InplaceFunction<void(), 48>;
using TweenSetter = InplaceFunction<void(const TweenFrame&), 48>;
using TweenGetter = InplaceFunction<Vec4(), 48>;

// ---- Tween ----------------------------------------------------------------------------------
// A handle on one tween. Settings are meant for right after creation (before the first
// Update); a tween put into a sequence keeps its delay and loops from that moment.
class Tween {
public:
    Tween() = default;

    Tween& SetEase(Ease ease);
    Tween& SetDelay(float seconds);
    // loops: how many times it plays in all; -1 forever. 0 counts as 1.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // The end value is an offset from the start value (for rotations: applied after it).
    Tween& SetRelative(bool relative = true);
    // What Tweens::Kill(target) matches; the builders set it to the object they change.
    Tween& SetTarget(const void* target);
    Tween& OnComplete(TweenCallback callback);
    Tween& OnUpdate(TweenCallback callback);
    Tween& OnStart(TweenCallback callback);  // after the delay, once the start value is read

    Tween& Play();  // resumes a paused tween; tweens play on their own when created
    Tween& Pause();
    // Stops the tween. With complete, it first jumps to its end value and runs OnComplete.
    // A tween inside a sequence is silenced instead: the sequence keeps its timing.
    void Kill(bool complete = false);
    void Complete() { Kill(true); }

    bool IsActive() const;
    bool IsPlaying() const;
    // One loop, or all loops (infinity when it loops forever). The delay is not included.
    float Duration(bool includeLoops = true) const;
    // Seconds played after the delay, all loops.
    float Elapsed() const;
    const void* Target() const;

    bool operator==(const Tween&) const = default;

private:
    friend class TweenSequence;
    friend struct TweenAccess;
    Tween(uint32_t index, uint32_t generation) : index_(index), generation_(generation) {}
    uint32_t index_ = UINT32_MAX;
    uint32_t generation_ = 0;
};

// ---- TweenSequence --------------------------------------------------------------------------
// A timeline of tweens, intervals and callbacks. It owns the tweens put into it: they no longer
// run on their own, and they take their start value when the sequence time reaches them (again
// in every restarted loop). A callback placed at time t runs once each time the sequence time
// passes t, in time order even when one frame jumps over several (a callback at 0 runs on the
// first update). Entries at the same time run in the order they were added. The sequence plays
// on the next Update after it was made; add everything before that (adding to a sequence that
// has started is refused with a log line). Its ease is Linear unless set.
class TweenSequence {
public:
    TweenSequence() = default;

    TweenSequence& Append(Tween tween);
    TweenSequence& Insert(float atSeconds, Tween tween);
    // At the start of the entry appended or inserted last.
    TweenSequence& Join(Tween tween);
    TweenSequence& AppendInterval(float seconds);
    TweenSequence& PrependInterval(float seconds);  // moves every entry later
    TweenSequence& AppendCallback(TweenCallback callback);
    TweenSequence& InsertCallback(float atSeconds, TweenCallback callback);

    TweenSequence& SetLoops(int loops, LoopType type = LoopType::Restart);
    TweenSequence& SetEase(Ease ease);
    TweenSequence& SetDelay(float seconds);
    TweenSequence& SetTarget(const void* target);
    TweenSequence& OnComplete(TweenCallback callback);
    TweenSequence& OnUpdate(TweenCallback callback);
    TweenSequence& OnStart(TweenCallback callback);

    TweenSequence& Play();
    TweenSequence& Pause();
    // Stops the sequence and its tweens. With complete, the rest of the current loop plays at
    // once (tweens jump to their end, callbacks not yet run do run, in time order), then
    // OnComplete.
    void Kill(bool complete = false);
    void Complete() { Kill(true); }

    bool IsActive() const;
    bool IsPlaying() const;
    // The end of its last entry; with loops, times the loops (infinity when forever).
    float Duration(bool includeLoops = true) const;
    float Elapsed() const;  // seconds played after the delay, all loops

    bool operator==(const TweenSequence&) const = default;

private:
    friend struct TweenAccess;
    TweenSequence(uint32_t index, uint32_t generation) : index_(index), generation_(generation) {}
    uint32_t index_ = UINT32_MAX;
    uint32_t generation_ = 0;
};

// ---- Tweens: the service --------------------------------------------------------------------
namespace TweenTraitsDetail {
template <class T>
struct Traits;
template <>
struct Traits<float> {
    static constexpr TweenValueKind kKind = TweenValueKind::Float;
    static Vec4 Pack(float v) { return {v, 0, 0, 0}; }
    static float Unpack(const Vec4& v) { return v.x; }
};
template <>
struct Traits<Vec2> {
    static constexpr TweenValueKind kKind = TweenValueKind::Vec2;
    static Vec4 Pack(Vec2 v) { return {v.x, v.y, 0, 0}; }
    static Vec2 Unpack(const Vec4& v) { return {v.x, v.y}; }
};
template <>
struct Traits<Vec3> {
    static constexpr TweenValueKind kKind = TweenValueKind::Vec3;
    static Vec4 Pack(Vec3 v) { return {v.x, v.y, v.z, 0}; }
    static Vec3 Unpack(const Vec4& v) { return {v.x, v.y, v.z}; }
};
template <>
struct Traits<Vec4> {
    static constexpr TweenValueKind kKind = TweenValueKind::Vec4;
    static Vec4 Pack(Vec4 v) { return v; }
    static Vec4 Unpack(const Vec4& v) { return v; }
};
template <>
struct Traits<Quat> {
    static constexpr TweenValueKind kKind = TweenValueKind::Quat;
    static Vec4 Pack(Quat q) { return {q.x, q.y, q.z, q.w}; }
    static Quat Unpack(const Vec4& v) { return Quat(v.w, v.x, v.y, v.z); }
};
template <>
struct Traits<int> {
    static constexpr TweenValueKind kKind = TweenValueKind::Int;
    static Vec4 Pack(int v) { return {static_cast<float>(v), 0, 0, 0}; }
    static int Unpack(const Vec4& v) { return static_cast<int>(std::lround(v.x)); }
};
}  // namespace TweenTraitsDetail

namespace Tweens {

// Presets the pools (the game asks for 2000 tweens and 200 sequences at start-up). Only grows.
void SetCapacity(int tweens, int sequences);
// SetCapacity, and registers the scene's destroy listener that kills the tweens of a destroyed
// object (its own, its transform's, its components'). The Transform builders register it too.
void Init(int tweens = 2000, int sequences = 200);

// Runs every playing tween and sequence by dt seconds of scaled frame time; once a frame.
void Update(float dt);

// Kills every tween and sequence (with complete: each jumps to its end and runs OnComplete).
void KillAll(bool complete = false);
// Kills the tweens and sequences whose target is `target` and silences the tweens with that
// target inside sequences. Returns how many it touched.
int Kill(const void* target, bool complete = false);
int Kill(std::span<const void* const> targets, bool complete = false);

// Tweens and sequences that are running or waiting for their delay (not those in sequences).
int ActiveCount();

Ease DefaultEase();
void SetDefaultEase(Ease ease);

// Where "tween: ..." lines go (stderr until the app routes them to its log).
using LogHandler = void (*)(std::string_view line);
void SetLogHandler(LogHandler handler);
void WriteLog(std::string_view line);

// The generic core: a tween of `kind` towards `end` over `duration` seconds. The getter (may
// be empty: the start is then zero) is read once when the tween starts; the setter gets every
// update. It plays on its own from the next Update.
Tween Make(const void* target, TweenValueKind kind, TweenGetter getter, TweenSetter setter,
           Vec4 end, float duration);

// A typed tween: the getter's return type (float, Vec2, Vec3, Vec4/Rgba, Quat or int) is the
// value type; the setter takes that type. Quaternions turn the shortest way; ints round.
template <class Getter, class Setter, class T = std::remove_cvref_t<std::invoke_result_t<Getter&>>>
Tween To(const void* target, Getter&& getter, Setter&& setter, std::type_identity_t<T> end,
         float duration) {
    using Tr = TweenTraitsDetail::Traits<T>;
    return Make(target, Tr::kKind,
                TweenGetter([g = std::forward<Getter>(getter)]() mutable { return Tr::Pack(g()); }),
                TweenSetter([s = std::forward<Setter>(setter)](const TweenFrame& f) mutable {
                    s(Tr::Unpack(f.value));
                }),
                Tr::Pack(end), duration);
}

// An integer counter from `from` to `to` (a label counting up).
template <class Setter>
Tween Counter(const void* target, int from, int to, float duration, Setter&& setter) {
    return To(
        target, [from] { return from; }, std::forward<Setter>(setter), to, duration);
}

// A new, empty sequence. It plays from the next Update.
TweenSequence Sequence();

}  // namespace Tweens

}  // namespace Kelvara

#include "engine/tween/tween_transform.h"
