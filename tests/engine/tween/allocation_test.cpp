// Counts heap allocations while tweens are made, played and killed after the capacity preset.

#include <gtest/gtest.h>

#include <vector>

#include "alloc_counter.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "tween_test_util.h"

namespace Kelvara {
namespace {

using namespace TweenTest;

class TweenAllocations : public TweenFixture {};

TEST_F(TweenAllocations, NoneAfterTheCapacityPreset) {
    Tweens::Init(2000, 200);
    Scene scene;
    std::vector<SceneObject*> objects;
    for (int i = 0; i < 200; ++i)
        objects.push_back(&scene.CreateObject("Obj"));
    std::vector<float> alphas(1000, 0.0f);  // with the sequences: 1801 tweens
    int completions = 0;
    const Vec3 path[] = {Vec3(1, 2, 3), Vec3(0, 0, 5)};

    const auto playOneRound = [&] {
        for (float& a : alphas)
            FloatTo(a, 1, 0.5f).SetEase(Ease::InOutQuad).OnComplete([&] { ++completions; });
        for (int i = 0; i < 200; ++i) {
            Transform& t = objects[static_cast<size_t>(i)]->GetTransform();
            TweenSequence s = Tweens::Sequence();
            s.Append(DOMove(t, Vec3(1, 0, 0), 0.2f))
                .Join(DORotate(t, Vec3(0, 90, 0), 0.2f))
                .AppendInterval(0.1f)
                .AppendCallback([&] { ++completions; })
                .Append(DOShakeScale(t, 0.2f, 0.2f));
        }
        DOPath(objects[0]->GetTransform(), path, 0.3f);
        for (int frame = 0; frame < 60; ++frame)
            Tweens::Update(1.0f / 60.0f);
        Tweens::Kill(&objects[1]->GetTransform());
        Tweens::KillAll();
    };
    // The counter itself counts.
    const long start = AllocCounter::Count();
    int* volatile escaped = new int(1);  // kept: a new/delete pair may be optimised away
    delete escaped;
    ASSERT_EQ(AllocCounter::Count() - start, 1);
    LogLines().clear();

    playOneRound();  // warm: the scene hook and lazy statics
    completions = 0;
    const long before = AllocCounter::Count();
    playOneRound();
    EXPECT_EQ(AllocCounter::Count() - before, 0);
    EXPECT_FALSE(LogContains("the pool grows"));
    EXPECT_EQ(completions, 1000 + 200);
}

}  // namespace
}  // namespace Kelvara
