// The step reset in the real game scene of the first level, played through the pointer: each
// step is played, reset, checked against its start, and then finished again.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/geom/mesh_deform.h"
#include "engine/geom/paint.h"
#include "engine/scene/camera.h"
#include "finish_driver.h"
#include "game/data/spray.h"
#include "game/head/placeable.h"
#include "game/steps/step_controller.h"
#include "simulated_backend.h"

namespace Kelvara {
namespace {

using Testing::FinishDriver;

class StepResetTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        ASSERT_TRUE(driver.Start(0)) << driver.error_;
        EventSystem::Instance().GameStepsEvents.HandTutorStateChange.SubscribeKey(
            this, [this](bool show, Vec3, Vec3) { hands += show ? 1 : 0; });
    }
    void TearDown() override {
        EventSystem::Instance().GameStepsEvents.HandTutorStateChange.UnsubscribeKey(this);
    }

    GameData& Data() const { return GameData::Instance(); }
    Step& CurStep() const { return *Data().CurStep; }
    StepController& Controller() const { return *driver.scene.FindObjectOfType<StepController>(); }
    static Vec2 OnScreen(Vec3 world) {
        const Vec3 p = Camera::Main()->WorldToScreenPoint(world);
        return Vec2(p.x, p.y);
    }

    // The finger goes down, moves along the way in `frames` frames and lifts on the next one.
    void Drag(Vec2 from, Vec2 to, int frames = 20, int holdFrames = 0) {
        Input::FeedPointerDown(from);
        driver.Frame();
        for (int i = 0; i < holdFrames; ++i)
            driver.Frame();
        for (int i = 1; i <= frames; ++i) {
            Input::FeedPointerMove(glm::mix(from, to, float(i) / float(frames)));
            driver.Frame();
        }
        Input::FeedPointerUp(to);
        driver.Frame();
    }
    void NextStep() {
        EventSystem::Instance().GameStepsEvents.ChangeGameStep.Publish();
        driver.RunSeconds(0.8f);
    }
    void Reset() {
        EventSystem::Instance().GameStepsEvents.StepReset.Publish();
        driver.Frame();
    }

    // Every active point dragged onto its target.
    void SculptAll() {
        for (FaceDeformationPoint* p : *Data().ActivePoints) {
            Drag(OnScreen(p->GetTransform().GetPosition()), OnScreen(p->targetPos));
            driver.RunSeconds(0.2f);
        }
    }
    void ExpectPointsAtTheirStart() {
        FaceView& view = *Data().CurFace->Views[size_t(CurStep().index)];
        for (FaceDeformationPoint* p : *Data().ActivePoints) {
            const Vec3 at = p->GetTransform().GetPosition();
            EXPECT_NEAR(glm::distance(at, p->pointStartPos), 0.0f, 1e-4f) << p->index;
            EXPECT_FALSE(p->rightPlace) << p->index;
            for (int k : p->pointsToMoveIndexes) {
                const Vec3 c = view.ffd3X3X3->GetControlPointWorld(k);
                EXPECT_NEAR(c.x, at.x + p->offset.x, 1e-3f) << p->index << " lattice " << k;
                EXPECT_NEAR(c.y, at.y + p->offset.y, 1e-3f) << p->index << " lattice " << k;
            }
        }
    }

    // Holds the turning edge and sweeps the can up and down.
    void Spray(float seconds) {
        const Vec2 top(100, 1300), bottom(100, 600);
        const int sweeps = std::max(1, int(seconds / 2));
        for (int i = 0; i < sweeps; ++i) {
            Drag(bottom, top, 60);
            Drag(top, bottom, 60);
        }
    }
    bool RowShown() const {
        for (int i = 0; i < 8; ++i) {
            SceneObject* b = driver.Named("PaintColorButton" + std::to_string(i));
            if (b != nullptr && b->IsActiveInHierarchy())
                return true;
        }
        return false;
    }

    // The item of the row whose template is the step's target.
    Placeable* TargetItem() const {
        for (const auto& [view, record] : *Data().AllPlaceAbles)
            if (record && record->GetIndex() == CurStep().targetIndex)
                return record.get();
        return nullptr;
    }
    // Press the item, wait for it to come to the finger, carry it over the face and let go.
    void PlaceOnFace(Placeable& item) {
        FaceView& face = *Data().CurFace->CurView;
        const Vec2 from = OnScreen(item.View()->GetTransform().GetPosition());
        const Vec2 spot = OnScreen(face.GetTransform().GetPosition()) + Vec2(0, 80);
        Drag(from, spot - Vec2(0, Controller().placeItemsYOffset), 30, 8);
        driver.RunSeconds(0.6f);
    }

    SimulatedBackend backend;
    FinishDriver driver{backend};
    int hands = 0;
};

TEST_F(StepResetTest, EachStepIsUndoneAndCanBeFinishedAgain) {
    // The lump: a reset changes nothing.
    Drag(Vec2(540, 1400), Vec2(540, 900));
    const float percentage = Data().CurFace->Views[0]->_spherify->GetPercentage();
    Reset();
    EXPECT_EQ(Data().CurFace->Views[0]->_spherify->GetPercentage(), percentage);
    NextStep();

    // Sculpting: every point back at its start with the lattice bent back; twice in a row, and
    // once with a snap still sliding.
    ASSERT_EQ(CurStep().type, StepType::sculpting);
    ASSERT_FALSE(Data().ActivePoints->empty());
    SculptAll();
    EXPECT_TRUE(Data().ActivePoints->front()->rightPlace);
    Reset();
    Reset();
    ExpectPointsAtTheirStart();
    FaceDeformationPoint& first = *Data().ActivePoints->front();
    Drag(OnScreen(first.GetTransform().GetPosition()), OnScreen(first.targetPos));
    Reset();  // the 0.1 s snap has just begun
    driver.RunSeconds(0.3f);
    ExpectPointsAtTheirStart();
    SculptAll();
    driver.RunSeconds(1.2f);
    NextStep();
    EXPECT_FLOAT_EQ(Data().CurrentLevel->steps[1].score, 0.1f);

    // Painting: a reset before any colour is chosen, then after spraying.
    ASSERT_EQ(CurStep().type, StepType::painting);
    Reset();
    EXPECT_TRUE(RowShown());
    const std::string right = "PaintColorButton" + std::to_string(CurStep().targetIndex);
    ASSERT_TRUE(driver.Click(right));
    driver.RunSeconds(0.5f);
    Spray(4);
    ASSERT_GT(PaintService::GetPaintedRatio(), 0.05f);
    ASSERT_NE(CurStep().spray.Get(), nullptr);
    Reset();
    driver.RunSeconds(0.6f);
    EXPECT_EQ(CurStep().spray.Get(), nullptr);
    EXPECT_FALSE(Controller().colorChoosed);
    EXPECT_EQ(CurStep().chooseIndex, kNoChoice);
    EXPECT_FLOAT_EQ(Controller().lastPaintFillAmount, 0.0f);
    EXPECT_NEAR(PaintService::GetPaintedRatio(), 0.0f, 1e-6f);
    EXPECT_TRUE(RowShown());
    EXPECT_NEAR(Data().CurFace->CurView->GetTransform().GetEulerAngles().y, 0.0f, 1e-3f);
    ASSERT_TRUE(driver.Click(right));
    driver.RunSeconds(0.5f);
    Spray(8);
    NextStep();
    EXPECT_GT(Data().CurrentLevel->steps[2].score, 0.1f);

    // Place items: the placed eyes drop off and fly home, the rest rise back, the choice is
    // cleared and the hand shows again on the first level.
    ASSERT_EQ(CurStep().type, StepType::placeItems);
    driver.RunSeconds(0.8f);
    Placeable* eyes = TargetItem();
    ASSERT_NE(eyes, nullptr);
    PlaceOnFace(*eyes);
    ASSERT_EQ(CurStep().chooseIndex, CurStep().targetIndex);
    ASSERT_NE(Data().CurFace->CurView->eyes, nullptr);
    const int handsBefore = hands;
    Reset();
    driver.RunSeconds(0.15f);
    EXPECT_LT(eyes->View()->GetTransform().GetPosition().y, eyes->BeginPos.y + 3.0f);
    driver.RunSeconds(0.6f);
    EXPECT_EQ(CurStep().chooseIndex, kNoChoice);
    EXPECT_EQ(Data().CurFace->CurView->eyes, nullptr);
    EXPECT_EQ(hands, handsBefore + 1);
    for (const auto& [view, record] : *Data().AllPlaceAbles) {
        EXPECT_FALSE(record->OnFace);
        EXPECT_NEAR(glm::distance(record->StartPos, record->BeginPos), 0.0f, 1e-5f);
        EXPECT_NEAR(glm::distance(record->View()->GetTransform().GetPosition(), record->BeginPos),
                    0.0f, 1e-3f);
    }
    PlaceOnFace(*eyes);
    EXPECT_EQ(CurStep().chooseIndex, CurStep().targetIndex);
    NextStep();
    EXPECT_FLOAT_EQ(Data().CurrentLevel->steps[3].score, 0.2f);
}

// A reset while the other points are shrunk for a grab, or growing back after the let-go,
// stops that tween: every point is then shown at its full size, not left small.
TEST_F(StepResetTest, AResetDuringTheShrinkOrTheGrowBackLeavesEveryPointFullSize) {
    Drag(Vec2(540, 1400), Vec2(540, 900));
    NextStep();
    ASSERT_EQ(CurStep().type, StepType::sculpting);
    ASSERT_GE(Data().ActivePoints->size(), 2u);
    for (const bool letGo : {true, false}) {
        SCOPED_TRACE(letGo ? "just let go" : "still held");
        FaceDeformationPoint& held = *Data().ActivePoints->front();
        const Vec2 at = OnScreen(held.GetTransform().GetPosition());
        Input::FeedPointerDown(at);
        driver.RunSeconds(0.3f);  // the others have shrunk to nothing
        ASSERT_LT(Data().ActivePoints->back()->GetTransform().GetLocalScale().x, 0.01f);
        if (letGo) {
            Input::FeedPointerUp(at);
            driver.Frame();  // the grow-back has just begun
        }
        Reset();
        if (!letGo) {
            Input::FeedPointerUp(at);
            driver.Frame();
        }
        driver.RunSeconds(0.5f);
        for (FaceDeformationPoint* p : *Data().ActivePoints)
            EXPECT_NEAR(p->GetTransform().GetLocalScale().x, 0.3f, 1e-5f) << p->index;
    }
}

}  // namespace
}  // namespace Kelvara
