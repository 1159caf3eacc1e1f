// The coin counter and the reward coins that fly into it from every done task's icon.

#include <cstdio>

#include "engine/base/log.h"
#include "engine/base/random.h"
#include "engine/ui/ui_tween.h"
#include "game/data/prefabs.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"
#include "game/state/level_progress.h"
#include "game/ui/ui_manager.h"

namespace Kelvara {

namespace {

constexpr int kWaves = 5;
constexpr float kWaveGap = 0.1f;
constexpr float kFlightSeconds = 0.5f;
constexpr float kScatter = 10.0f;  // icon units around the icon's centre
constexpr float kLandShakeSeconds = 0.1f;
constexpr int kCoinValue = 10;

// "x 250"; short enough to stay in the label's own storage.
void ShowTotal(Text& label, int total) {
    char text[24];
    std::snprintf(text, sizeof text, "x %d", total);
    label.text = text;
}

// Finishes whatever the last coin started on it and gives it a fresh little kick.
void Kick(Transform& t) {
    Tweens::Kill(&t, true);
    t.SetLocalScale(Vec3(1, 1, 1));
    DOShakeScale(t, kLandShakeSeconds, Vec3(0.2f), 10, 90, true);
}

void CoinLanded(CoinsPanel& panel, SceneObject& coin) {
    if (panel.coinsImage != nullptr)
        Kick(panel.coinsImage->GetTransform());
    if (panel.coinsLbl != nullptr)
        Kick(panel.coinsLbl->GetTransform());
    GameData& data = GameData::Instance();
    data.Coins = LevelProgress::AddCoins(data.Coins, kCoinValue);
    if (panel.coinsLbl != nullptr)
        ShowTotal(*panel.coinsLbl, data.Coins);
    Destroy(coin);
    EventSystem::Instance().VibrationEvents.ContinousVibrate.Publish();
}

// One coin from every done task's icon, each to where the counter's coin is at launch.
void LaunchWave(UIManager& ui) {
    const GameData& data = GameData::Instance();
    const SceneObject* prefab = data.Prefabs != nullptr ? data.Prefabs->flyingCoinPrefab : nullptr;
    CoinsPanel* panel = ui.coinsPanel;
    if (prefab == nullptr || panel == nullptr || panel->coinsImage == nullptr)
        return;
    for (Transform* source : ui.transformsForCoins) {
        if (source == nullptr)
            continue;
        SceneObject& coin = Instantiate(*prefab, source);
        const float a = Random::Range(-kScatter, kScatter);
        const float b = Random::Range(-kScatter, kScatter);
        coin.GetTransform().SetLocalPosition(Vec3(1, 0, 0) * a + Vec3(0, 1, 0) * b);
        const Vec3 to = panel->coinsImage->GetTransform().GetPosition();
        SceneObject* flying = &coin;
        DOMove(coin.GetTransform(), to, kFlightSeconds).OnComplete([panel, flying] {
            CoinLanded(*panel, *flying);
        });
    }
}

}  // namespace

void UIManager::CoinsPanelStateChange(bool show) {
    if (coinsPanel == nullptr || coinsPanel->canvasGroup == nullptr)
        return;
    if (show) {
        if (coinsPanel->coinsLbl != nullptr)
            ShowTotal(*coinsPanel->coinsLbl, GameData::Instance().Coins);
        FadeIn(*coinsPanel->canvasGroup, coinsPanel->GetGameObject(), kFadeSeconds);
    } else {
        FadeOut(*coinsPanel->canvasGroup, coinsPanel->GetGameObject(), kFadeSeconds);
    }
}

void UIManager::CoinsEffect() {
    if (GameData::Instance().Prefabs == nullptr ||
        GameData::Instance().Prefabs->flyingCoinPrefab == nullptr)
        Log::Write("ui: there is no flying coin template; the coins are not shown");
    TweenSequence waves = Tweens::Sequence().SetTarget(this);
    for (int i = 0; i < kWaves; ++i)
        waves.InsertCallback(kWaveGap * static_cast<float>(i), [this] { LaunchWave(*this); });
    waves.Play();
}

}  // namespace Kelvara
