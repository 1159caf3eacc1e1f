#include "app/autoplayer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/base/input.h"

namespace Kelvara {

namespace {

using Json = nlohmann::ordered_json;

// A person's pace: a tap lasts one frame, a drag a few tenths of a second, and between two
// gestures the eyes take a moment.
constexpr double kRest = 0.25;
constexpr double kPointDragSeconds = 0.45;
constexpr double kItemDragSeconds = 0.6;
// The ball of the first step: the lump is round at this spherify percentage.
constexpr float kRoundPercentage = 100.0f;
constexpr float kSpherifyPerScreen = 200.0f;
// Painting: the can goes to the white the player sees; when the side in view is done, the finger
// holds the turning edge a moment. Without eyes for the paint, sweeps up and down the head.
constexpr double kSweepSeconds = 2.4;
constexpr double kPaintGiveUpSeconds = 40.0;
// Done at once when this much is painted; else when the share has not risen (by a step worth
// seeing) for a while, so the player never stands over a head that will not get whiter.
constexpr float kGoodPaintRatio = 0.995f;
constexpr float kPaintRise = 0.002f;
constexpr double kPaintStallSeconds = 2.0;
constexpr float kBadPaintRatio = 0.35f;
// Less white than this share of the head in view: turn it.
constexpr float kTurnWhenSeen = 0.004f;
constexpr double kTurnSeconds = 0.5;  // a frame a degree: 30 degrees
// The can moves 1.2 world units for a third of the screen's width or a sixth of its height.
constexpr float kCanGain = 1.2f;
// One aiming drag stays in the middle fifth of the screen, where the head does not turn, and
// within the screen's middle in height: a farther patch takes another drag.
constexpr float kAimMaxShareX = 0.19f, kAimMaxShareY = 0.4f;
// A step that does not come right in this long is ended as it stands.
constexpr double kStepGiveUpSeconds = 60.0;

Vec2 ReadVec2(const Json& j) {
    if (!j.is_array() || j.size() < 2)
        return Vec2(0, 0);
    return Vec2(j[0].get<float>(), j[1].get<float>());
}
Vec3 ReadVec3(const Json& j) {
    if (!j.is_array() || j.size() < 3)
        return Vec3(0, 0, 0);
    return Vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
}
const Json* Member(const Json& j, const char* key) {
    if (!j.is_object())
        return nullptr;
    auto it = j.find(key);
    return it == j.end() || it->is_null() ? nullptr : &*it;
}
float NumberOr(const Json& j, const char* key, float fallback) {
    const Json* v = Member(j, key);
    return v != nullptr && v->is_number() ? v->get<float>() : fallback;
}
bool BoolOr(const Json& j, const char* key, bool fallback) {
    const Json* v = Member(j, key);
    return v != nullptr && v->is_boolean() ? v->get<bool>() : fallback;
}

// The face view being played, or null.
const Json* CurrentView(const Json& s) {
    const Json* face = Member(s, "face");
    if (face == nullptr)
        return nullptr;
    const Json* cur = Member(*face, "CurView");
    const Json* views = Member(*face, "views");
    if (cur == nullptr || views == nullptr || !cur->is_number_integer())
        return nullptr;
    const int i = cur->get<int>();
    return i >= 0 && i < static_cast<int>(views->size()) ? &(*views)[size_t(i)] : nullptr;
}

}  // namespace

Autoplayer::Autoplayer(AutoplayMode mode, Eyes eyes, uint32_t seed)
    : mode_(mode), eyes_(std::move(eyes)), rng_(uint64_t(seed) * 0x9E3779B97F4A7C15ull + 1) {}

int Autoplayer::Roll(int n) {
    // SplitMix64: the player's own dice, so its choices never move the game's random sequence.
    rng_ += 0x9E3779B97F4A7C15ull;
    uint64_t z = rng_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return n <= 1 ? 0 : static_cast<int>(z % uint64_t(n));
}

void Autoplayer::Tap(Vec2 at) {
    gesture_ = Gesture{{at}, 0, kRest};
}

void Autoplayer::Drag(std::vector<Vec2> path, double duration, double restAfter) {
    gesture_ = Gesture{std::move(path), duration, restAfter};
}

void Autoplayer::Feed(double now) {
    // A finger lifts on the frame after its last move, as the script driver's does.
    if (pendingUp_) {
        Input::FeedPointerUp(*pendingUp_);
        pendingUp_.reset();
        return;
    }
    if (gesture_) {
        Gesture& g = *gesture_;
        if (!fingerDown_) {
            gestureStart_ = now;
            fingerDown_ = true;
            Input::FeedPointerDown(g.path.front());
            if (g.path.size() == 1) {
                pendingUp_ = g.path.front();
                fingerDown_ = false;
                restUntil_ = now + g.restAfter;
                gesture_.reset();
            }
            return;
        }
        const double k = g.duration > 0 ? std::min(1.0, (now - gestureStart_) / g.duration) : 1.0;
        const double along = k * double(g.path.size() - 1);
        const size_t i = std::min(size_t(along), g.path.size() - 2);
        const Vec2 p = glm::mix(g.path[i], g.path[i + 1], float(along - double(i)));
        Input::FeedPointerMove(p);
        if (k >= 1.0) {
            pendingUp_ = p;
            fingerDown_ = false;
            restUntil_ = now + g.restAfter;
            gesture_.reset();
        }
        return;
    }
    if (now >= restUntil_)
        Decide(now);
}

bool Autoplayer::IsShown(const Json& s, const std::string& name) const {
    const Json* ui = Member(s, "ui");
    const Json* entry = ui != nullptr ? Member(*ui, name.c_str()) : nullptr;
    // Wait for a fade to end, as a person waits for a button to settle.
    return entry != nullptr && BoolOr(*entry, "active", false) &&
           NumberOr(*entry, "alpha", 0) > 0.95f;
}

bool Autoplayer::TapButton(const Json& s, const std::string& name) {
    if (!IsShown(s, name) || !eyes_.findButton)
        return false;
    const std::optional<Vec2> at = eyes_.findButton(name);
    if (!at)
        return false;
    Tap(*at);
    return true;
}

void Autoplayer::Decide(double now) {
    if (!eyes_.readState)
        return;
    Json s = Json::object();
    eyes_.readState(s);
    if (const Json* screen = Member(s, "screen"); screen != nullptr && screen->size() == 2) {
        screenW_ = (*screen)[0].get<int>();
        screenH_ = (*screen)[1].get<int>();
    }
    if (TapButton(s, "continueButton")) {
        ++levelsFinished_;
        stepKey_ = -1;
        return;
    }
    if (TapButton(s, "taskPanelOkButton"))
        return;
    const Json* data = Member(s, "GameData");
    if (data == nullptr || !BoolOr(*data, "GameStarted", false) ||
        BoolOr(*data, "TaskPanelShowingNow", false))
        return;
    DecideStep(s, now);
}

void Autoplayer::DecideStep(const Json& s, double now) {
    const Json* data = Member(s, "GameData");
    const Json* level = Member(s, "level");
    const Json* cur = Member(*data, "CurStep");
    if (level == nullptr || cur == nullptr || !cur->is_number_integer())
        return;
    const Json* steps = Member(*level, "steps");
    const int index = cur->get<int>();
    if (steps == nullptr || index < 0 || index >= static_cast<int>(steps->size()))
        return;
    const Json& step = (*steps)[size_t(index)];
    const int key = NumberOr(*level, "id", 0) * 100 + index;
    if (key != stepKey_) {
        stepKey_ = key;
        stepStart_ = now;
        moves_ = 0;
        skippedPoints_.clear();
    }
    const std::string type = step.value("type", "");
    const bool overdue = now - stepStart_ > kStepGiveUpSeconds;
    if (overdue && TapButton(s, "stepDoneButton"))
        return;
    if (type == "fromBoxToSphere")
        PlayBox(s);
    else if (type == "sculpting")
        PlaySculpting(s);
    else if (type == "painting")
        PlayPainting(s, step, now);
    else if (type == "placeItems")
        PlayPlaceItems(s, step);
}

void Autoplayer::PlayBox(const Json& s) {
    // The lump is the face's first view.
    const Json* face = Member(s, "face");
    const Json* views = face != nullptr ? Member(*face, "views") : nullptr;
    const Json* view = views != nullptr && !views->empty() ? &(*views)[0] : nullptr;
    const float percentage = view != nullptr ? NumberOr(*view, "spherify", 0) : 0;
    const float missing = kRoundPercentage - percentage;
    // Round enough: the step-done button comes 3 s after the first touch.
    if (std::fabs(missing) < 3.0f && moves_ > 0) {
        TapButton(s, "stepDoneButton");
        return;
    }
    // Dragging down rounds the lump, 200 percent for the whole screen height.
    const float dy = std::clamp(missing / kSpherifyPerScreen, -0.6f, 0.6f) * float(screenH_);
    const float x = 0.5f * float(screenW_);
    const float y0 = dy > 0 ? 0.75f * float(screenH_) : 0.25f * float(screenH_);
    Drag({Vec2(x, y0), Vec2(x, y0 - dy)}, 0.5);
    ++moves_;
}

void Autoplayer::PlaySculpting(const Json& s) {
    const Json* view = CurrentView(s);
    const Json* points = view != nullptr ? Member(*view, "deformationPoints") : nullptr;
    if (points != nullptr && eyes_.worldToScreen) {
        for (const Json& p : *points) {
            if (!BoolOr(p, "canMove", false) || !BoolOr(p, "active", false) ||
                BoolOr(p, "rightPlace", false))
                continue;
            const int id = p.value("index", -1);
            if (std::find(skippedPoints_.begin(), skippedPoints_.end(), id) != skippedPoints_.end())
                continue;
            const Vec3 at = ReadVec3(p["position"]);
            Vec3 target = ReadVec3(p["targetPos"]);
            // A bad player drags every other point only halfway, well short of its target: the
            // step can still end (the points were touched), but the shape is wrong.
            if (mode_ == AutoplayMode::Bad && id % 2 == 1) {
                target = glm::mix(at, target, 0.4f);
                skippedPoints_.push_back(id);
            }
            const std::optional<Vec2> from = eyes_.worldToScreen(at);
            const std::optional<Vec2> to = eyes_.worldToScreen(target);
            if (!from || !to) {
                skippedPoints_.push_back(id);
                continue;
            }
            ++moves_;
            // Give up on a point that will not come after a few tries.
            if (moves_ > 40)
                skippedPoints_.push_back(id);
            Drag({*from, *to}, kPointDragSeconds);
            return;
        }
    }
    TapButton(s, "stepDoneButton");
}

void Autoplayer::PlayPainting(const Json& s, const Json& step, double now) {
    const Json* controller = Member(s, "controller");
    if (controller != nullptr && !BoolOr(*controller, "colorChoosed", false)) {
        // The colour buttons on screen: the step's target index is the right one.
        const int target = step.value("targetIndex", 0);
        std::vector<int> shown;
        for (int i = 0; i < 64; ++i)
            if (IsShown(s, "PaintColorButton" + std::to_string(i)))
                shown.push_back(i);
        if (shown.empty())
            return;
        int pick = target;
        if (mode_ == AutoplayMode::Bad ||
            std::find(shown.begin(), shown.end(), target) == shown.end()) {
            std::vector<int> wrong;
            for (int i : shown)
                if (i != target)
                    wrong.push_back(i);
            pick = wrong.empty() ? shown.front() : wrong[size_t(Roll(int(wrong.size())))];
        }
        if (TapButton(s, "PaintColorButton" + std::to_string(pick))) {
            bestPaint_ = 0;
            paintRoseAt_ = now;
        }
        return;
    }
    const Json* face = Member(s, "face");
    const float ratio = face != nullptr ? NumberOr(*face, "paintRatio", 0) : 0;
    if (ratio > bestPaint_ + kPaintRise) {
        bestPaint_ = ratio;
        paintRoseAt_ = now;
    }
    const bool enough = mode_ == AutoplayMode::Bad
                            ? ratio > kBadPaintRatio
                            : ratio >= kGoodPaintRatio || now - paintRoseAt_ > kPaintStallSeconds;
    if ((enough || Member(s, "ui") == nullptr) && TapButton(s, "stepDoneButton"))
        return;
    if (now - stepStart_ > kPaintGiveUpSeconds && TapButton(s, "stepDoneButton"))
        return;
    if (AimAtUnpainted(step))
        return;
    // Hold the finger in the turning edge of the screen and sweep the can up and down: the head
    // turns under the spray while the can covers it from crown to chin.
    const float x = (moves_ % 4 < 2 ? 0.1f : 0.9f) * float(screenW_);
    const float low = 0.3f * float(screenH_), high = 0.7f * float(screenH_);
    const float mid = 0.5f * float(screenH_);
    Drag({Vec2(x, mid), Vec2(x, high), Vec2(x, low), Vec2(x, mid)}, kSweepSeconds, 0.05);
    ++moves_;
}

bool Autoplayer::AimAtUnpainted(const Json& step) {
    const Json* spray = Member(step, "spray");
    if (!eyes_.findUnpainted || !eyes_.worldToScreen || spray == nullptr)
        return false;
    const float w = float(screenW_), h = float(screenH_);
    const std::optional<UnpaintedPatch> patch = eyes_.findUnpainted();
    if (!patch || patch->seen < kTurnWhenSeen) {
        // The side in view is done: hold the turning edge, the can spraying on as the head turns.
        const Vec2 edge(0.9f * w, 0.5f * h);
        Drag({edge, edge}, kTurnSeconds, 0.05);
        return true;
    }
    // How far the can moves on the screen for a finger's pixel, from two of its world points.
    const Vec3 can = ReadVec3((*spray)["position"]);
    const std::optional<Vec2> at = eyes_.worldToScreen(can);
    const std::optional<Vec2> right = eyes_.worldToScreen(can + Vec3(0.1f, 0, 0));
    const std::optional<Vec2> up = eyes_.worldToScreen(can + Vec3(0, 0.1f, 0));
    if (!at || !right || !up || right->x == at->x || up->y == at->y)
        return false;
    const float perFingerX = (right->x - at->x) / 0.1f * kCanGain / float(screenW_ / 3);
    const float perFingerY = (up->y - at->y) / 0.1f * kCanGain / float(screenH_ / 6);
    const float dx =
        std::clamp((patch->screen.x - at->x) / perFingerX, -kAimMaxShareX * w, kAimMaxShareX * w);
    const float dy =
        std::clamp((patch->screen.y - at->y) / perFingerY, -kAimMaxShareY * h, kAimMaxShareY * h);
    const Vec2 from(0.5f * w - 0.5f * dx, 0.5f * h - 0.5f * dy), to = from + Vec2(dx, dy);
    // Then a little scrub over the patch, about a brush spot wide on the head.
    const float r = 0.03f * h / perFingerY;
    const double seconds = 0.25 + 0.6 * double(glm::length(Vec2(dx / w, dy / h)));
    Drag({from, to, to + Vec2(r, 0), to + Vec2(0, r), to - Vec2(r, 0), to - Vec2(0, r), to},
         seconds + 0.35, 0.05);
    ++moves_;
    return true;
}

void Autoplayer::PlayPlaceItems(const Json& s, const Json& step) {
    const std::string kind = step.value("placeAbleType", "");
    const Json* view = CurrentView(s);
    // Placed: end the step (a bad player's wrong item too).
    if (view != nullptr && Member(*view, kind.c_str()) != nullptr) {
        TapButton(s, "stepDoneButton");
        return;
    }
    const Json* data = Member(s, "GameData");
    const Json* items = data != nullptr ? Member(*data, "AllPlaceAbles") : nullptr;
    if (items == nullptr || items->empty() || view == nullptr)
        return;
    const int target = step.value("targetIndex", 0);
    const Json* pick = nullptr;
    std::vector<const Json*> wrong;
    for (const Json& item : *items) {
        if (BoolOr(item, "OnFace", false) || Member(item, "screen") == nullptr)
            continue;
        if (item.value("index", -1) == target)
            pick = &item;
        else
            wrong.push_back(&item);
    }
    if (mode_ == AutoplayMode::Bad && !wrong.empty())
        pick = wrong[size_t(Roll(int(wrong.size())))];
    if (pick == nullptr)
        pick = wrong.empty() ? nullptr : wrong.front();
    if (pick == nullptr)
        return;
    if (moves_ >= 12) {  // it will not go on: end the step as it stands
        TapButton(s, "stepDoneButton");
        return;
    }
    // Where on the face the feature goes, and the finger 200 px below it (the held item floats
    // above the finger so the finger does not hide it).
    // Where a person aims each kind on a head about half the screen tall; a drop that did not
    // take (onto an earlier feature, say) is tried again a little lower or higher.
    const Vec2 face = ReadVec2((*view)["screen"]);
    const float h = float(screenH_);
    static constexpr float kRetryShift[] = {0.0f, -0.025f, 0.025f, -0.05f};
    Vec2 spot = face;
    if (kind == "eyes")
        spot.y += 0.05f * h;
    else if (kind == "mouth")
        spot.y -= 0.115f * h;
    else if (kind == "nose")
        spot.y -= 0.01f * h;
    spot.y += kRetryShift[moves_ % 4] * h;
    const float yOffset = [&] {
        const Json* controller = Member(s, "controller");
        return controller != nullptr ? NumberOr(*controller, "placeItemsYOffset", 200) : 200.0f;
    }();
    const Vec2 from = ReadVec2((*pick)["screen"]);
    const Vec2 finger(spot.x, spot.y - yOffset);
    // Press, wait for the item to come to the finger, then carry it over and let go.
    Drag({from, from, finger, finger}, kItemDragSeconds);
    ++moves_;
}

}  // namespace Kelvara
