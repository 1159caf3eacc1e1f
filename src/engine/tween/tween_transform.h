#pragma once
// Tweens of a Transform (included by tween.h). Each sets the tween's target to the transform,
// so Tweens::Kill(&transform) stops them and destroying the object kills them.
//
// Rotations: DORotate / DORotateQuaternion turn the shortest way to the end rotation;
// RotateMode::FastBeyond360 tweens the Euler angles themselves (so 0 -> 360 is a full turn);
// RotateMode::WorldAxisAdd / LocalAxisAdd add the Euler angles to the rotation the object has on
// each update, in world or local axes, so they combine with other rotation changes.

#include <span>

#include "engine/scene/scene.h"

namespace Kelvara {

class Tween;

enum class RotateMode : uint8_t { Fast, FastBeyond360, WorldAxisAdd, LocalAxisAdd };

Tween DOMove(Transform& t, Vec3 to, float duration);
Tween DOMoveX(Transform& t, float to, float duration);
Tween DOMoveY(Transform& t, float to, float duration);
Tween DOMoveZ(Transform& t, float to, float duration);
Tween DOLocalMove(Transform& t, Vec3 to, float duration);
Tween DOLocalMoveX(Transform& t, float to, float duration);
Tween DOLocalMoveY(Transform& t, float to, float duration);
Tween DOLocalMoveZ(Transform& t, float to, float duration);
// Moves by `by` in world space, adding to whatever else moves the object meanwhile.
Tween DOBlendableMoveBy(Transform& t, Vec3 by, float duration);

Tween DORotate(Transform& t, Vec3 eulerDegrees, float duration, RotateMode mode = RotateMode::Fast);
Tween DORotateQuaternion(Transform& t, Quat to, float duration);
Tween DOLocalRotate(Transform& t, Vec3 eulerDegrees, float duration,
                    RotateMode mode = RotateMode::Fast);
Tween DOLocalRotateQuaternion(Transform& t, Quat to, float duration);

Tween DOScale(Transform& t, Vec3 to, float duration);
Tween DOScale(Transform& t, float uniform, float duration);

// Moves along a Catmull-Rom curve from the position the object has when the tween starts
// through the world points (the last is the end), at an even speed measured with 10 samples
// per segment. At most kMaxPathPoints points and kMaxPaths paths at once; beyond that the
// tween moves straight to the last point (and says so on the log).
inline constexpr int kMaxPathPoints = 16;
inline constexpr int kMaxPaths = 32;
Tween DOPath(Transform& t, std::span<const Vec3> waypoints, float duration);

// Turns from the rotation at the start towards facing the world point, re-aimed from the
// object's current position on every update (no axis locked).
Tween DOLookAt(Transform& t, Vec3 worldPoint, float duration, Vec3 up = Vec3(0, 1, 0));

// Shakes the local scale around its value at the start and returns to it: `vibrato` shakes a
// second, each in a direction up to `randomness` degrees away from the reverse of the last,
// `strength` per axis, weakening to nothing when fadeOut. Linear ease unless set.
Tween DOShakeScale(Transform& t, float duration, Vec3 strength, int vibrato = 10,
                   float randomness = 90.0f, bool fadeOut = true);
Tween DOShakeScale(Transform& t, float duration, float strength, int vibrato = 10,
                   float randomness = 90.0f, bool fadeOut = true);

}  // namespace Kelvara
