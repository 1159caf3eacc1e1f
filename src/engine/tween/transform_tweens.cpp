// Tweens of a Transform, the Catmull-Rom paths, the scale shake, and the scene hook that
// kills the tweens of destroyed objects.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/tween/internal/tween_detail.h"

namespace Kelvara {

namespace {

// ---- Scene hook -----------------------------------------------------------------------------
void KillTweensOfDestroyed(SceneObject& obj) {
    // The object, its transform and its components: whatever a tween may have as target.
    std::array<const void*, 18> targets{};
    // Pointers are handed to Kill in batches of up to 18. With 20 components, the object, the
    // transform and the first 16 components fill the array, the 17th forces a Kill and goes into
    // slot 0, and the final call covers the last four.
    size_t n = 0;
    targets[n++] = &obj;
    targets[n++] = &obj.GetTransform();
    for (const auto& c : obj.GetAllComponents()) {
        if (n == targets.size()) {
            Tweens::Kill(std::span<const void* const>(targets.data(), n));
            n = 0;
        }
        targets[n++] = c.get();
    }
    // Kills the batch still in the array. It is never empty: the loop stores a pointer after each
    // flush, so n is at least 1 here.
    Tweens::Kill(std::span<const void* const>(targets.data(), n));
}

// Set once and never cleared, so the listener is added a single time however many builders run.
bool sceneHookRegistered = false;

void EnsureSceneHook() {
    if (sceneHookRegistered)
        return;
    sceneHookRegistered = true;
    Scene::AddDestroyListener(&KillTweensOfDestroyed);
}

Vec4 Pack(Vec3 v) {
    return {v.x, v.y, v.z, 0};
}
Vec4 Pack(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
Vec3 Unpack3(const Vec4& v) {
    return {v.x, v.y, v.z};
}
// The Quat constructor takes w first while Pack stores it last, so the order of the arguments
// matters here.
Quat UnpackQ(const Vec4& v) {
    return Quat(v.w, v.x, v.y, v.z);
}

// The Transform builders create their tweens through here, with &t as the target. Their lambdas
// hold a reference to t, so they rely on KillTweensOfDestroyed finding that target before the
// transform goes away; hence the hook is registered before the tween is made.
Tween MakeOn(Transform& t, TweenValueKind kind, TweenGetter getter, TweenSetter setter, Vec4 end,
             float duration) {
    EnsureSceneHook();
    return Tweens::Make(&t, kind, std::move(getter), std::move(setter), end, duration);
}

// Tweens one component, carried in the x of the Vec4 whatever the axis. The setter reads the whole
// position again on each update and replaces just that component, so an X tween and a Y tween can
// run on the same object together.
Tween MoveAxis(Transform& t, int axis, float to, float duration, bool local) {
    return MakeOn(
        t, TweenValueKind::Float,
        [&t, axis, local] {
            const Vec3 p = local ? t.GetLocalPosition() : t.GetPosition();
            return Vec4(p[axis], 0, 0, 0);
        },
        [&t, axis, local](const TweenFrame& f) {
            Vec3 p = local ? t.GetLocalPosition() : t.GetPosition();
            p[axis] = f.value.x;
            if (local)
                t.SetLocalPosition(p);
            else
                t.SetPosition(p);
        },
        Vec4(to, 0, 0, 0), duration);
}

Tween Rotate(Transform& t, Vec3 euler, float duration, RotateMode mode, bool local) {
    switch (mode) {
        // Interpolates between two orientations by the shortest way, so a turn of 270 degrees
        // about one axis from rest runs as 90 degrees the other way.
        case RotateMode::Fast:
            return MakeOn(
                t, TweenValueKind::Quat,
                [&t, local] { return Pack(local ? t.GetLocalRotation() : t.GetRotation()); },
                [&t, local](const TweenFrame& f) {
                    // A rotation needs unit length, and four interpolated floats may have drifted
                    // from it.
                    const Quat q = glm::normalize(UnpackQ(f.value));
                    if (local)
                        t.SetLocalRotation(q);
                    else
                        t.SetRotation(q);
                },
                Pack(EulerToQuat(euler)), duration);
        // Interpolates the three angles as plain numbers, so going from 0 to 720 degrees makes two
        // full turns, which a quaternion target cannot express.
        case RotateMode::FastBeyond360:
            return MakeOn(
                t, TweenValueKind::Vec3,
                [&t, local] { return Pack(local ? t.GetLocalEulerAngles() : t.GetEulerAngles()); },
                [&t, local](const TweenFrame& f) {
                    if (local)
                        t.SetLocalEulerAngles(Unpack3(f.value));
                    else
                        t.SetEulerAngles(Unpack3(f.value));
                },
                Pack(euler), duration);
        case RotateMode::WorldAxisAdd:
        case RotateMode::LocalAxisAdd: {
            const bool world = mode == RotateMode::WorldAxisAdd;
            // Applies the part of the turn since the last update, so other changes keep.
            return MakeOn(
                t, TweenValueKind::Custom, {},
                [&t, euler, world, local, last = 0.0f](const TweenFrame& f) mutable {
                    // With euler (0, 90, 0) and eased going from 0.25 to 0.5, this step is 22.5
                    // degrees about y. When eased falls, the step is negative and turns back.
                    const Quat step = EulerToQuat(euler * (f.eased - last));
                    last = f.eased;
                    if (local) {
                        const Quat r = t.GetLocalRotation();
                        // Multiplying on the left turns about the axes of the parent space, on the
                        // right about the object's own axes.
                        t.SetLocalRotation(glm::normalize(world ? step * r : r * step));
                    } else {
                        const Quat r = t.GetRotation();
                        t.SetRotation(glm::normalize(world ? step * r : r * step));
                    }
                },
                Vec4(1), duration);
        }
    }
    // Reached only by a mode that matches none of the cases: no tween is made and the caller gets
    // a default handle.
    return {};
}

// ---- Catmull-Rom paths ----------------------------------------------------------------------
constexpr int kPathResolution = 10;

// One path of count points, hence count - 1 curve segments, each sampled kPathResolution times.
// lengths[k] is the distance from the start to sample k, which lets At turn a share of the
// distance into a place on the curve.
struct PathData {
    // Marks the pool entry as taken, from DOPath until its PathLease is destroyed.
    bool used = false;
    bool built = false;
    int count = 0;  // points including the start
    std::array<Vec3, kMaxPathPoints + 1> points{};
    std::array<float, kMaxPathPoints * kPathResolution + 1> lengths{};  // cumulative

    // The first and last segments need a neighbour beyond the end of the path, so one is made by
    // reflection. For points 1 and 4 on a line, the one before the start is 2 * 1 - 4 = -2 and the
    // one after the end is 2 * 4 - 1 = 7.
    Vec3 Point(int i) const {
        if (i < 0)
            return points[0] * 2.0f - points[std::min(1, count - 1)];  // mirrored end
        if (i >= count)
            return points[count - 1] * 2.0f - points[std::max(count - 2, 0)];
        return points[i];
    }
    // Gives p1 at u = 0 and p2 at u = 1, so the curve passes through every waypoint. p0 and p3
    // only shape the bend: the tangent at p1 is (p2 - p0) / 2, which the previous segment shares
    // at its end, so there is no corner.
    Vec3 Evaluate(int segment, float u) const {
        const Vec3 p0 = Point(segment - 1), p1 = Point(segment), p2 = Point(segment + 1),
                   p3 = Point(segment + 2);
        const float u2 = u * u, u3 = u2 * u;
        return 0.5f *
               ((2.0f * p1) + (-p0 + p2) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u2 +
                (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * u3);
    }
    // Needs count and the waypoints in place. Distances are sums of straight chords between
    // samples: four points give three segments and fill lengths[1] to lengths[30].
    void Build(Vec3 start) {
        points[0] = start;
        const int segments = count - 1;
        lengths[0] = 0.0f;
        Vec3 prev = start;
        for (int s = 0; s < segments; ++s)
            for (int j = 1; j <= kPathResolution; ++j) {
                const Vec3 p = Evaluate(s, static_cast<float>(j) / kPathResolution);
                const int k = s * kPathResolution + j;
                lengths[k] = lengths[k - 1] + glm::length(p - prev);
                prev = p;
            }
        built = true;
    }
    // Position at a share 0..1 of the path's length.
    Vec3 At(float share) const {
        const int samples = (count - 1) * kPathResolution;
        const float total = lengths[samples];
        // All points coincide, so there is no distance to divide up.
        if (samples <= 0 || total <= 0.0f)
            return points[count - 1];
        // Eases that overshoot, such as Back, are held at the ends of the path.
        const float d = std::clamp(share, 0.0f, 1.0f) * total;
        int k = 1;
        // Finds the first sample at or beyond the distance d, so d lies between samples k - 1 and
        // k.
        while (k < samples && lengths[k] < d)
            ++k;
        const float a = lengths[k - 1], b = lengths[k];
        // Repeated waypoints can give two samples the same length; the test avoids dividing by
        // zero.
        const float frac = b > a ? (d - a) / (b - a) : 1.0f;
        const int segment = (k - 1) / kPathResolution;
        // With k = 23, lengths 8 and 10 around it and d = 9, frac is 0.5, the segment is 22 / 10 =
        // 2 and u is (2 + 0.5) / 10 = 0.25. Equal shares thus cover nearly equal distances,
        // however unevenly the waypoints are spaced.
        const float u = (static_cast<float>((k - 1) % kPathResolution) + frac) / kPathResolution;
        return Evaluate(segment, u);
    }
};

std::array<PathData, kMaxPaths> paths;

// Holds one entry of the path pool for as long as the tween that uses it exists.
class PathLease {
public:
    explicit PathLease(int index) : index_(index) {}
    // The setter is moved into its storage and the source is then destroyed. Index -1 keeps that
    // moved-from lease from freeing an entry still in use.
    PathLease(PathLease&& other) noexcept : index_(std::exchange(other.index_, -1)) {}
    PathLease& operator=(PathLease&&) = delete;
    ~PathLease() {
        if (index_ >= 0)
            paths[static_cast<size_t>(index_)] = PathData{};
    }
    // Const, yet gives write access: the setter's lambda is not mutable, so its lease is const
    // there, and it still has to call Build.
    PathData& Data() const { return paths[static_cast<size_t>(index_)]; }

private:
    int index_;
};

// Does not reserve what it finds; the caller must set used before anyone searches again.
int FindFreePath() {
    for (size_t i = 0; i < paths.size(); ++i)
        if (!paths[i].used)
            return static_cast<int>(i);
    return -1;
}

// ---- Shake ----------------------------------------------------------------------------------
uint32_t shakeSeedCounter = 0x9e3779b9u;

// Each step can be undone (the multipliers are odd), so different inputs never give the same
// result.
uint32_t Hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// The shift keeps 24 bits, which a float holds exactly, so the result is always below 1.
float Unit(uint32_t seed, uint32_t k, uint32_t salt) {  // 0..1
    return static_cast<float>(Hash(seed ^ (k * 0x9e3779b1u) ^ salt) >> 8) / 16777216.0f;
}

// A uniform height z with a uniform angle spreads directions evenly over the sphere. It draws with
// salt and salt + 1, so callers need salts at least two apart.
Vec3 RandomDirection(uint32_t seed, uint32_t k, uint32_t salt) {
    const float z = Unit(seed, k, salt) * 2.0f - 1.0f;
    const float a = Unit(seed, k, salt + 1) * 6.2831853f;
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {r * std::cos(a), r * std::sin(a), z};
}

// Holds no running state: an offset follows from the seed and the point number alone, so any
// moment can be computed in any order.
struct Shake {
    Vec3 strength;
    uint32_t seed;
    int segments;  // shake points + 1; the first and the last offset are zero
    float randomness;
    bool fadeOut;

    // Offset of point k: alternating around a base direction, each turned by up to
    // `randomness` degrees about a random axis.
    Vec3 Offset(int k) const {
        if (k <= 0 || k >= segments)
            return Vec3(0);
        // Point number 0 is used for every k, so all points share one base direction.
        Vec3 dir = RandomDirection(seed, 0, 11);
        if ((k & 1) == 0)
            dir = -dir;
        if (randomness > 0.0f) {
            Vec3 axis = glm::cross(dir, RandomDirection(seed, static_cast<uint32_t>(k), 23));
            // Nearly parallel vectors have a cross product close to zero, which cannot be
            // normalized; the point then keeps its direction unturned.
            if (glm::dot(axis, axis) > 1e-8f) {
                const float angle =
                    glm::radians((Unit(seed, static_cast<uint32_t>(k), 37) * 2.0f - 1.0f) *
                                 std::min(randomness, 180.0f));
                dir = glm::angleAxis(angle, glm::normalize(axis)) * dir;
            }
        }
        // With 5 segments, points 1 to 4 get 1, 0.75, 0.5 and 0.25. The divisor is at least 1,
        // because a k that gets this far means two segments or more.
        const float fade = fadeOut ? static_cast<float>(segments - k) / (segments - 1) : 1.0f;
        return dir * strength * fade;
    }
    // Moves in straight lines between offsets. With 5 segments, t = 0.5 gives p = 2.5, halfway
    // from point 2 to point 3. At t = 1, k stays at 4 and frac is 1, which lands on the zero
    // offset of the end.
    Vec3 At(float t) const {
        const float p = std::clamp(t, 0.0f, 1.0f) * segments;
        const int k = std::min(static_cast<int>(p), segments - 1);
        const float frac = p - static_cast<float>(k);
        return Offset(k) + (Offset(k + 1) - Offset(k)) * frac;
    }
};
// The setter of DOShakeScale captures a Shake by value and a reference to the transform.
static_assert(sizeof(Shake) + sizeof(Transform*) <= TweenSetter::kCapacity);

}  // namespace

namespace Tweens {
void Init(int tweens, int sequences) {
    SetCapacity(tweens, sequences);
    EnsureSceneHook();
}
}  // namespace Tweens

Tween DOMove(Transform& t, Vec3 to, float duration) {
    return MakeOn(
        t, TweenValueKind::Vec3, [&t] { return Pack(t.GetPosition()); },
        [&t](const TweenFrame& f) { t.SetPosition(Unpack3(f.value)); }, Pack(to), duration);
}

Tween DOLocalMove(Transform& t, Vec3 to, float duration) {
    return MakeOn(
        t, TweenValueKind::Vec3, [&t] { return Pack(t.GetLocalPosition()); },
        [&t](const TweenFrame& f) { t.SetLocalPosition(Unpack3(f.value)); }, Pack(to), duration);
}

Tween DOMoveX(Transform& t, float to, float d) {
    return MoveAxis(t, 0, to, d, false);
}
Tween DOMoveY(Transform& t, float to, float d) {
    return MoveAxis(t, 1, to, d, false);
}
Tween DOMoveZ(Transform& t, float to, float d) {
    return MoveAxis(t, 2, to, d, false);
}
Tween DOLocalMoveX(Transform& t, float to, float d) {
    return MoveAxis(t, 0, to, d, true);
}
Tween DOLocalMoveY(Transform& t, float to, float d) {
    return MoveAxis(t, 1, to, d, true);
}
Tween DOLocalMoveZ(Transform& t, float to, float d) {
    return MoveAxis(t, 2, to, d, true);
}

Tween DOBlendableMoveBy(Transform& t, Vec3 by, float duration) {
    return MakeOn(
        t, TweenValueKind::Custom, {},
        [&t, by, last = 0.0f](const TweenFrame& f) mutable {
            // Adds just the share gained since the last update, so several of these moves and
            // other position changes add up. With by = (10, 0, 0) and eased going from 0.2 to 0.5,
            // x grows by 3.
            t.SetPosition(t.GetPosition() + by * (f.eased - last));
            last = f.eased;
        },
        Vec4(1), duration);
}

Tween DORotate(Transform& t, Vec3 euler, float duration, RotateMode mode) {
    return Rotate(t, euler, duration, mode, false);
}

Tween DOLocalRotate(Transform& t, Vec3 euler, float duration, RotateMode mode) {
    return Rotate(t, euler, duration, mode, true);
}

Tween DORotateQuaternion(Transform& t, Quat to, float duration) {
    return MakeOn(
        t, TweenValueKind::Quat, [&t] { return Pack(t.GetRotation()); },
        [&t](const TweenFrame& f) { t.SetRotation(glm::normalize(UnpackQ(f.value))); }, Pack(to),
        duration);
}

Tween DOLocalRotateQuaternion(Transform& t, Quat to, float duration) {
    return MakeOn(
        t, TweenValueKind::Quat, [&t] { return Pack(t.GetLocalRotation()); },
        [&t](const TweenFrame& f) { t.SetLocalRotation(glm::normalize(UnpackQ(f.value))); },
        Pack(to), duration);
}

Tween DOScale(Transform& t, Vec3 to, float duration) {
    return MakeOn(
        t, TweenValueKind::Vec3, [&t] { return Pack(t.GetLocalScale()); },
        [&t](const TweenFrame& f) { t.SetLocalScale(Unpack3(f.value)); }, Pack(to), duration);
}

Tween DOScale(Transform& t, float uniform, float duration) {
    return DOScale(t, Vec3(uniform), duration);
}

Tween DOPath(Transform& t, std::span<const Vec3> waypoints, float duration) {
    if (waypoints.empty()) {
        Tweens::WriteLog("tween: a path with no points; the object stays where it is");
        // Still a tween of the full duration, so its callbacks and its place in a sequence keep
        // their timing.
        return MakeOn(t, TweenValueKind::Custom, {}, {}, Vec4(1), duration);
    }
    // Too many waypoints and a full pool both end as -1 and share the fallback below.
    const int free = static_cast<int>(waypoints.size()) <= kMaxPathPoints ? FindFreePath() : -1;
    if (free < 0) {
        Tweens::WriteLog("tween: a path of " + std::to_string(waypoints.size()) +
                         " points does not fit (at most " + std::to_string(kMaxPathPoints) +
                         " points, " + std::to_string(kMaxPaths) +
                         " paths at once); moving straight to its end");
        return DOMove(t, waypoints.back(), duration);
    }
    PathData& data = paths[static_cast<size_t>(free)];
    data = PathData{};
    data.used = true;
    // The extra point is the start, unknown until the tween begins; Build writes it to points[0]
    // on the first update.
    data.count = static_cast<int>(waypoints.size()) + 1;
    std::copy(waypoints.begin(), waypoints.end(), data.points.begin() + 1);
    return MakeOn(
        t, TweenValueKind::Custom, [&t] { return Pack(t.GetPosition()); },
        [&t, lease = PathLease(free)](const TweenFrame& f) {
            // Laid out again when a restarted sequence loop read a new start.
            PathData& p = lease.Data();
            // The length table is kept between updates and recomputed only for a different start.
            if (const Vec3 start = Unpack3(f.start); !p.built || start != p.points[0])
                p.Build(start);
            t.SetPosition(p.At(f.eased));
        },
        Vec4(1), duration);
}

Tween DOLookAt(Transform& t, Vec3 point, float duration, Vec3 up) {
    return MakeOn(
        t, TweenValueKind::Custom, [&t] { return Pack(t.GetRotation()); },
        [&t, point, up](const TweenFrame& f) {
            // Aimed afresh from the current position, so an object that moves meanwhile still ends
            // up facing the point. The blend runs from the rotation at the start, not the current
            // one, so the ease keeps its shape.
            const Quat aim = LookRotation(point - t.GetPosition(), up);
            t.SetRotation(glm::normalize(glm::slerp(UnpackQ(f.start), aim, f.eased)));
        },
        Vec4(1), duration);
}

Tween DOShakeScale(Transform& t, float duration, Vec3 strength, int vibrato, float randomness,
                   bool fadeOut) {
    // In float first: a NaN or huge duration (logged by Make) must not reach an int cast.
    const float wanted = static_cast<float>(vibrato) * duration;
    // A vibrato of 10 over 0.5 seconds gives 5 segments, so 4 offsets that are not forced to zero.
    // A NaN fails the comparison and takes the minimum of 2, which leaves one offset in the
    // middle.
    const int points = wanted >= 2.0f ? static_cast<int>(std::min(wanted, 1.0e6f)) : 2;
    // Moves the seed on, so shakes made one after another differ.
    shakeSeedCounter = Hash(shakeSeedCounter + 1);
    const Shake shake{strength, shakeSeedCounter, points, randomness, fadeOut};
    Tween tween = MakeOn(
        t, TweenValueKind::Custom, [&t] { return Pack(t.GetLocalScale()); },
        [&t, shake](const TweenFrame& f) { t.SetLocalScale(Unpack3(f.start) + shake.At(f.eased)); },
        Vec4(1), duration);
    // Offset already does the fading; a default such as OutQuad would also crowd the shake points
    // towards the beginning. The caller can still set another ease on the returned handle.
    tween.SetEase(Ease::Linear);
    return tween;
}

Tween DOShakeScale(Transform& t, float duration, float strength, int vibrato, float randomness,
                   bool fadeOut) {
    return DOShakeScale(t, duration, Vec3(strength), vibrato, randomness, fadeOut);
}

}  // namespace Kelvara
