// The tweening service's per-frame update, against the tweeny library doing the same work.
//
// BM_TweenUpdate2000Floats_*: the same 2,000 float tweens on both sides (0 to 100 over 0.3 to
// 3 s in whole milliseconds, InOutQuad and OutBack by turns), each writing its value into an
// array, stepped one 16 ms frame per iteration (tweeny counts time in whole milliseconds);
// finished tweens start over so the count stays at 2,000. BM_TweenUpdateGameMix_kelvara: the game's
// kinds (moves, alpha fades, rotations) plus 200 looping sequences with intervals and callbacks.
// The "allocs_per_frame" counter is the heap allocations made during the timed frames.

#include <benchmark/benchmark.h>

#include <vector>

#include "alloc_counter.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"

#ifdef KELVARA_HAVE_TWEENY
#include <tweeny.h>
#endif

namespace {

using namespace Kelvara;

constexpr int kTweens = 2000;
constexpr int kFrameMs = 16;
constexpr float kFrame = static_cast<float>(kFrameMs) / 1000.0f;

int DurationMsOf(int i) {  // 300 .. 3000 ms, spread evenly
    return 300 + (2700 * ((i * 37) % 100)) / 99;
}
float DurationOf(int i) {
    return static_cast<float>(DurationMsOf(i)) / 1000.0f;
}

void ReportAllocations(benchmark::State& state, long before) {
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(Kelvara::AllocCounter::Count() - before) /
                           static_cast<double>(state.iterations()));
}

void BM_TweenUpdate2000Floats_kelvara(benchmark::State& state) {
    Tweens::SetCapacity(kTweens, 200);
    Tweens::KillAll();
    std::vector<float> values(kTweens, 0.0f);
    for (int i = 0; i < kTweens; ++i) {
        float* v = &values[static_cast<size_t>(i)];
        Tweens::To(
            v, [v] { return *v; }, [v](float x) { *v = x; }, 100.0f, DurationOf(i))
            .SetEase(i % 2 == 0 ? Ease::InOutQuad : Ease::OutBack)
            .SetLoops(-1);
    }
    Tweens::Update(kFrame);
    const long before = Kelvara::AllocCounter::Count();
    for (auto _ : state) {
        Tweens::Update(kFrame);
        benchmark::DoNotOptimize(values.data());
    }
    ReportAllocations(state, before);
    Tweens::KillAll();
}
BENCHMARK(BM_TweenUpdate2000Floats_kelvara);

#ifdef KELVARA_HAVE_TWEENY
void BM_TweenUpdate2000Floats_tweeny(benchmark::State& state) {
    std::vector<float> values(kTweens, 0.0f);
    std::vector<tweeny::tween<float>> tweens;
    tweens.reserve(kTweens);
    for (int i = 0; i < kTweens; ++i) {
        const int ms = DurationMsOf(i);
        if (i % 2 == 0)
            tweens.push_back(
                tweeny::from(0.0f).to(100.0f).during(ms).via(tweeny::easing::quadraticInOut));
        else
            tweens.push_back(tweeny::from(0.0f).to(100.0f).during(ms).via(tweeny::easing::backOut));
    }
    const long before = Kelvara::AllocCounter::Count();
    for (auto _ : state) {
        for (size_t i = 0; i < tweens.size(); ++i) {
            auto& t = tweens[i];
            values[i] = t.step(kFrameMs);
            if (t.progress() >= 1.0f)
                t.seek(0);
        }
        benchmark::DoNotOptimize(values.data());
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_TweenUpdate2000Floats_tweeny);
#endif

void BM_TweenUpdateGameMix_kelvara(benchmark::State& state) {
    // 1,400 tweens of their own and 200 sequences of three tweens and a callback: 2,000 tweens.
    Tweens::SetCapacity(2200, 200);
    Tweens::KillAll();
    Scene scene;
    std::vector<Transform*> transforms;
    for (int i = 0; i < 600; ++i)
        transforms.push_back(&scene.CreateObject("Obj").GetTransform());
    std::vector<float> alphas(600, 1.0f);
    int callbacks = 0;
    for (int i = 0; i < 1400; ++i) {
        Transform& t = *transforms[static_cast<size_t>(i % 400)];
        const float d = DurationOf(i);
        switch (i % 3) {
            case 0:
                DOMove(t, Vec3(1, 2, 3), d).SetLoops(-1, LoopType::Yoyo);
                break;
            case 1:
                DORotate(t, Vec3(0, 90, 0), d).SetLoops(-1, LoopType::Yoyo);
                break;
            default: {
                float* a = &alphas[static_cast<size_t>(i % 600)];
                Tweens::To(
                    a, [a] { return *a; }, [a](float x) { *a = x; }, 0.0f, d)
                    .SetLoops(-1, LoopType::Yoyo);
            }
        }
    }
    for (int i = 0; i < 200; ++i) {
        Transform& t = *transforms[static_cast<size_t>(400 + i)];
        float* a = &alphas[static_cast<size_t>(i)];
        Tweens::Sequence()
            .Append(DOLocalMove(t, Vec3(0, 1, 0), 0.5f))
            .Join(Tweens::To(
                a, [a] { return *a; }, [a](float x) { *a = x; }, 1.0f, 0.3f))
            .AppendInterval(0.2f)
            .AppendCallback([&callbacks] { ++callbacks; })
            .Append(DOScale(t, 1.2f, 0.3f).SetEase(Ease::OutBack))
            .SetLoops(-1);
    }
    Tweens::Update(kFrame);
    const long before = Kelvara::AllocCounter::Count();
    for (auto _ : state) {
        Tweens::Update(kFrame);
        benchmark::DoNotOptimize(callbacks);
    }
    ReportAllocations(state, before);
    state.counters["running"] = Tweens::ActiveCount();
    Tweens::KillAll();
}
BENCHMARK(BM_TweenUpdateGameMix_kelvara);

}  // namespace

BENCHMARK_MAIN();
