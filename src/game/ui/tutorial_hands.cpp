// The sliding hand (drag this there) and the looping hand shown while spraying.

#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_tween.h"
#include "game/state/game_data.h"
#include "game/ui/ui_manager.h"

namespace Kelvara {

namespace {
constexpr float kSlideSeconds = 1.0f;
constexpr float kRestAtStartSeconds = 0.2f;
}  // namespace

void UIManager::HandTutorChangeState(bool show, Vec3 startPos, Vec3 destPos) {
    Scene* scene = Scene::Current();
    if (show) {
        if (mainScreen->handImage == nullptr || scene == nullptr)
            return;
        // A hand already on screen keeps looping; the new one takes the fields.
        SceneObject& handObj =
            scene->Instantiate(mainScreen->handImage->GetGameObject(), &mainScreen->GetTransform());
        Image* hand = handObj.GetComponent<Image>();
        curHand = hand;
        tutorHandSeq = Tweens::Sequence();
        // Fade to 0 in zero seconds, issued before SetActive, so the loop's opening fade-in starts
        // from transparent.
        DOFade(*hand, 0, 0);
        Transform& t = handObj.GetTransform();
        t.SetPosition(Vec3(startPos.x, startPos.y, 0));
        handObj.SetActive(true);
        const Vec3 start(startPos.x, startPos.y, 0);
        // One pass is 0.3 s fade in, 1 s slide, 0.3 s fade out, a jump back while invisible, 0.2 s
        // rest and 0.3 s fade in: 2.1 s. It repeats until a hide kills it.
        tutorHandSeq.Append(DOFade(*hand, 1, kFadeSeconds))
            .Append(DOMove(t, Vec3(destPos.x, destPos.y, 0), kSlideSeconds).SetEase(Ease::Linear))
            .Append(DOFade(*hand, 0, kFadeSeconds))
            .AppendCallback([&t, start] { t.SetPosition(start); })
            .AppendInterval(kRestAtStartSeconds)
            .Append(DOFade(*hand, 1, kFadeSeconds))
            .SetTarget(&t)
            .SetLoops(-1);
        return;
    }
    // A hide with no hand on screen (published twice, or after a reload) has nothing to do.
    tutorHandSeq.Kill();
    // Both fields are cleared before the fade-out starts, so a show that arrives during the fade
    // can fill them with its own hand while this one finishes through the captured handObj.
    tutorHandSeq = TweenSequence();
    Image* hand = curHand.Get();
    curHand = nullptr;
    if (hand == nullptr || hand->GetGameObject().IsDestroyed())
        return;
    Transform& t = hand->GetTransform();
    // Tweens are killed by both targets, transform and image, so none of them keeps writing to the
    // hand during the closing fade.
    Tweens::Kill(&t);
    Tweens::Kill(hand);
    SceneObject* handObj = &hand->GetGameObject();
    DOFade(*hand, 0, kFadeSeconds).OnComplete([handObj] {
        // The scene is asked for when the fade ends, and an object that no longer belongs to one
        // is left alone.
        if (Scene* s = handObj->GetScene())
            s->Destroy(*handObj);
    });
}

void UIManager::InfinityHandStateChange(bool show) {
    // This test covers hiding as well as showing: with hints off the call changes nothing.
    if (!GameData::Instance().needShowHints)
        return;
    InfinityHandHint* hint = mainScreen->handInfinityHint;
    if (hint == nullptr || hint->canvasGroup == nullptr)
        return;
    if (show)
        FadeIn(*hint->canvasGroup, hint->GetGameObject(), kFadeSeconds);
    else
        FadeOut(*hint->canvasGroup, hint->GetGameObject(), kFadeSeconds);
}

}  // namespace Kelvara
