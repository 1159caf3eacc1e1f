/*
 * Builds the game's whole canvas in code, with no layout data. BuildUi creates a detached tree,
 * adds the manager and the safe area to its root, lets one function per screen part hang boxes,
 * images and texts under it, and hands the finished tree to the scene. Those functions also wire
 * the tree: they store addresses of the new components in the records the game logic reads, and
 * leave most panels inactive until something shows them. Three template builders at the end make
 * single objects from catalogue entries instead, and take effect once registered.
 */
#include "game/assembly/ui_layout.h"

// Section index: palette and builders, main screen, task panel, developer buttons, end of level,
// BuildUi, templates.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/base/json.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/assembly/task_picture.h"
#include "game/assembly/template_builders.h"
#include "game/data/paint_goal.h"
#include "game/ui/drag_loop_motion.h"
#include "game/ui/safe_area.h"
#include "game/ui/screen_bands.h"
#include "game/ui/ui_manager.h"
#include "game/ui/view_records.h"

namespace Kelvara {

namespace {

// ---- Palette and builders -------------------------------------------------------------------

const Rgba kInk(0.23f, 0.2f, 0.32f, 1);
const Rgba kWhite(1, 1, 1, 1);
const Rgba kGreen(0.27f, 0.8f, 0.47f, 1);
const Rgba kOrange(1.0f, 0.6f, 0.24f, 1);
const Rgba kBlue(0.33f, 0.6f, 0.96f, 1);
const Rgba kPurple(0.55f, 0.42f, 0.9f, 1);
const Rgba kRed(0.93f, 0.3f, 0.32f, 1);
const Rgba kGold(0.98f, 0.74f, 0.16f, 1);
const Rgba kGoldInk(0.72f, 0.47f, 0.05f, 1);

// Sides of square buttons in canvas units. Clearances further down are worked out from them, so
// changing one moves its neighbours' limits too.
constexpr float kToggleSize = 140;
constexpr float kTaskButtonSize = 180;
constexpr float kDeveloperButtonSize = 120;
constexpr float kColorButtonSize = 210;

// Shared pictures: images that show the same shape share one sprite.
struct Sprites {
    std::shared_ptr<Sprite> circle = Sprite::MakeCircle("Circle", true);
    std::shared_ptr<Sprite> flatCircle = Sprite::MakeCircle("FlatCircle", false);
    std::shared_ptr<Sprite> pill = Sprite::MakePanel("Pill", 999, true);
    std::shared_ptr<Sprite> flatPill = Sprite::MakePanel("FlatPill", 999, false);
    std::shared_ptr<Sprite> card = Sprite::MakePanel("Card", 48, true);
    std::shared_ptr<Sprite> smallCard = Sprite::MakePanel("SmallCard", 36, true);
    std::shared_ptr<Sprite> taskCard = Sprite::MakePanel("TaskCard", 12, true);
    std::shared_ptr<Sprite> taskOk = Sprite::MakePanel("TaskOk", 14, false);
};

// Places a child of fixed size: anchor is a point of the parent from (0,0) bottom left to (1,1)
// top right, and pos runs from there to the child's centre, y upwards. The coins panel, 320 by 120
// at {-200, -95} from {1, 1}, therefore ends 40 short of the right edge and 35 below the top.
SceneObject& Box(SceneObject& parent, const std::string& name, Vec2 anchor, Vec2 size, Vec2 pos) {
    SceneObject& o = parent.CreateChild(name);
    o.AddComponent<RectTransform>().SetAnchored(anchor, {0.5f, 0.5f}, size, pos);
    return o;
}

// Follows the parent's size, less the margin on all four sides: margin 10 inside a 640 by 72 bar
// gives 620 by 52.
SceneObject& Stretch(SceneObject& parent, const std::string& name, float margin = 0) {
    SceneObject& o = parent.CreateChild(name);
    o.AddComponent<RectTransform>().SetStretched(margin, margin, margin, margin);
    return o;
}

// Pass hit as false for decoration, or the image takes taps meant for what lies under it. Callers
// keep the address of the returned image in long-lived records, so a component must stay where it
// was created.
Image& AddImage(SceneObject& o, std::shared_ptr<Sprite> sprite, Rgba color, bool hit = true) {
    Image& img = o.AddComponent<Image>();
    img.sprite = std::move(sprite);
    img.color = color;
    img.raycastTarget = hit;
    return img;
}

// A label is never a tap target, so a tap on a button's caption reaches the button's own image.
Text& AddText(SceneObject& o, std::string text, float size, Rgba color) {
    Text& t = o.AddComponent<Text>();
    t.text = std::move(text);
    t.fontSize = size;
    t.color = color;
    t.raycastTarget = false;
    return t;
}

Image& Icon(SceneObject& parent, const std::string& name, UiIcon icon, float size, Rgba color,
            Vec2 pos = {0, 0}) {
    SceneObject& o = Box(parent, name, {0.5f, 0.5f}, {size, size}, pos);
    return AddImage(o, Sprite::MakeIcon(icon), color, false);
}

// A white round button with a coloured icon and a soft shadow.
Button& RoundButton(SceneObject& parent, const Sprites& s, const std::string& name, Vec2 anchor,
                    Vec2 pos, float size, Rgba face, UiIcon icon, Rgba iconColor) {
    // The round face is the tap surface, as the icon on it ignores hits. The icon is 0.58 of the
    // side, so a 140 button carries one of 81.2.
    SceneObject& o = Box(parent, name, anchor, {size, size}, pos);
    AddImage(o, s.circle, face);
    Icon(o, name + "Icon", icon, size * 0.58f, iconColor);
    return o.AddComponent<Button>();
}

// A panel or button hanging from a screen edge, kept clear of the notch and the home bar.
void KeepClear(SafeAreaLayout& safe, SceneObject& o) {
    // Needs a RectTransform that has already been placed: the pointer is used unchecked, and Box,
    // which makes the objects passed here, adds one.
    safe.Keep(*o.GetComponent<RectTransform>());
}

// ---- Main screen ----------------------------------------------------------------------------

OptionsToggleButton& Toggle(SceneObject& parent, const Sprites& s, const std::string& name,
                            Vec2 pos, UiIcon icon, Rgba color) {
    Button& button = RoundButton(parent, s, name, {0, 1}, pos, kToggleSize, kWhite, icon, color);
    SceneObject& obj = button.GetGameObject();
    auto& toggle = obj.AddComponent<OptionsToggleButton>();
    toggle.button = &button;
    // At 0.72 of the side the cross is 100.8 wide against 81.2 for the symbol, so it strikes right
    // across it. It starts hidden, which shows the option as on.
    toggle.crossImage = &Icon(obj, name + "Cross", UiIcon::Cross, kToggleSize * 0.72f, kRed);
    toggle.crossImage->GetGameObject().SetActive(false);
    return toggle;
}

// Fills in the record's pointers except taskPanel, which BuildUi sets once that panel exists. Each
// part that shows and hides by itself gets its own CanvasGroup, so it can fade without touching
// its neighbours.
MainScreen& BuildMainScreen(SceneObject& canvas, const Sprites& s, SafeAreaLayout& safe) {
    SceneObject& root = Stretch(canvas, "mainScreen");
    auto& ms = root.AddComponent<MainScreen>();
    ms.mainScreenCanvasGroup = &root.AddComponent<CanvasGroup>();

    // Measured from the top edge, so it is negative. The level pill and both toggles use it and
    // stand in one row.
    const float top = ScreenBands::kTopRowY;
    SceneObject& levelPill = Box(root, "LevelPill", {0.5f, 1}, {360, 110}, {0, top});
    AddImage(levelPill, s.pill, kWhite, false);
    ms.levelLbl = &AddText(Stretch(levelPill, "levelLbl"), "Level 1", 58, kInk);
    KeepClear(safe, levelPill);

    // Centres at 110 and 270 with sides of 140 put the toggles at 40 to 180 and 200 to 340, a gap
    // of 20.
    ms.soundsButton = &Toggle(root, s, "soundsButton", {110, top}, UiIcon::SoundOn, kBlue);
    ms.vibrationsButton =
        &Toggle(root, s, "vibrationsButton", {270, top}, UiIcon::Vibration, kPurple);
    KeepClear(safe, ms.soundsButton->GetGameObject());
    KeepClear(safe, ms.vibrationsButton->GetGameObject());

    // The task button sits where the closed task panel comes to rest.
    SceneObject& holder = Box(root, "TaskButtonHolder", {0.5f, 0.5f},
                              {kTaskButtonSize, kTaskButtonSize}, UIManager::kTaskPanelClosedPos);
    // The card is only a backdrop; taps count on the inner button, which a margin of 14 makes 152
    // wide. The group sits on the holder so that card and button fade together.
    AddImage(holder, s.smallCard, kWhite, false);
    ms.taskButtonCanvasGroup = &holder.AddComponent<CanvasGroup>();
    SceneObject& taskButton = Stretch(holder, "taskButton", 14);
    AddImage(taskButton, Sprite::MakeIcon(UiIcon::Task), kWhite).preserveAspect = true;
    ms.taskButton = &taskButton.AddComponent<Button>();

    SceneObject& hint =
        Box(root, "step1Lbl", {0.5f, 0.5f}, ScreenBands::kHintSize, ScreenBands::kHintPos);
    AddImage(hint, s.pill, Rgba(1, 1, 1, 0.96f), false);
    // The text shares its object with the pill image, so switching the label's object on or off
    // takes the pill with it.
    ms.step1Lbl = &AddText(hint, "", 42, kInk);
    ms.stepLblCanvasGroup = &hint.AddComponent<CanvasGroup>();
    hint.SetActive(false);
    // Under the toggles with a little air, however far a notch brings them down; the task
    // button steps down with it, so the two never meet.
    const float hintClear = -top + kToggleSize / 2 + 10;
    // Since top is negative, hintClear is a distance down from the top edge: the depth of the
    // toggle row, plus half a toggle (70), plus 10 of air. A row centred 100 below the edge would
    // give 180.
    safe.KeepBelowTop(*hint.GetComponent<RectTransform>(), hintClear);
    // Both upper edges are heights above the canvas centre, which is valid because both boxes are
    // anchored there. Anchoring either one elsewhere would make their difference meaningless.
    const float hintTop = ScreenBands::kHintPos.y + ScreenBands::kHintSize.y / 2;
    const float taskTop = UIManager::kTaskPanelClosedPos.y + kTaskButtonSize / 2;
    // The holder's limit is the hint's plus the distance between their upper edges. If the
    // button's top lay 150 below the hint's, its limit would be 150 larger, so both reach their
    // limits at the same inset and move by the same amount.
    safe.KeepBelowTop(*holder.GetComponent<RectTransform>(), hintClear + hintTop - taskTop);

    // A side of 240 centred at {-180, 240} from the bottom right corner leaves 60 to the side and
    // 120 below.
    Button& done = RoundButton(root, s, "stepDoneButton", {1, 0}, {-180, 240}, 240, kGreen,
                               UiIcon::Check, kWhite);
    ms.stepDoneButton = &done;
    ms.stepDoneButtonCanvasGroup = &done.GetGameObject().AddComponent<CanvasGroup>();
    done.GetGameObject().SetActive(false);
    KeepClear(safe, done.GetGameObject());

    Button& reset = RoundButton(root, s, "stepResetButton", {0, 0}, {160, 240}, 170, kWhite,
                                UiIcon::ResetArrow, kOrange);
    ms.stepResetButton = &reset;
    ms.stepResetCanvasGroup = &reset.GetGameObject().AddComponent<CanvasGroup>();
    reset.GetGameObject().SetActive(false);
    KeepClear(safe, reset.GetGameObject());

    // Spans 310 to 530 above the bottom edge, 10 taller than a colour button of 210. The progress
    // bar starts at 544, so a taller panel would run into it.
    SceneObject& colorPanel = Box(root, "ColorPickPanel", {0.5f, 0}, {760, 220}, {0, 420});
    ms.colorPickPanelCanvasGroup = &colorPanel.AddComponent<CanvasGroup>();
    colorPanel.SetActive(false);
    KeepClear(safe, colorPanel);

    // Takes the same place as the panel above, only wider, so the two are meant to be shown one at
    // a time.
    SceneObject& designerPanel =
        Box(root, "ColorPickPanelDesigner", {0.5f, 0}, {1040, 220}, {0, 420});
    // The group stays on the panel while the buttons get a stretched child as their parent, so the
    // row can be refilled without touching the panel itself.
    ms.colorPickPanelDesignerCanvasGroup = &designerPanel.AddComponent<CanvasGroup>();
    ms.colorPickPanelDesignerButtonParent =
        &Stretch(designerPanel, "ColorPickPanelDesignerButtons").GetTransform();
    designerPanel.SetActive(false);
    KeepClear(safe, designerPanel);

    // The fill carries the field's name, so scripts and the state dump find the fill by it.
    SceneObject& bar = Box(root, "ProgressBarPanel", {0.5f, 0}, {640, 72}, {0, 580});
    AddImage(bar, s.pill, Rgba(1, 1, 1, 0.95f), false);
    // Despite the field's name, this is the CanvasGroup of the whole bar: pill, fill, goal mark
    // and label.
    ms.progressBarCanvasRenderer = &bar.AddComponent<CanvasGroup>();
    Image& fill = AddImage(Stretch(bar, "progressBar", 10), s.flatPill, kGreen, false);
    // A filled image is cut off at its amount, 0 to 1, while its rectangle keeps its full width.
    // The goal mark below depends on that.
    fill.type = ImageType::Filled;
    fill.fillMethod = FillMethod::Horizontal;
    fill.SetFillAmount(0);
    ms.progressBar = &fill;
    // Where the task is done: a player who sees it at 90% is not surprised by a cross at 65%.
    // On the fill's own rectangle, so it stays at that share however the bar is laid out.
    SceneObject& goal =
        Box(fill.GetGameObject(), "progressBarGoalMark", {kPaintTaskShare, 0.5f}, {10, 92}, {0, 0});
    // The anchor's x is the share itself: on a fill 620 wide, a share of 0.5 would put the mark
    // 310 from the left. Its height of 92 lets it stand out 10 above and below the 72 high bar, so
    // it can be seen at any fill.
    ms.progressBarGoalMark = &AddImage(goal, s.flatPill, kInk, false);
    ms.progressBarLbl = &AddText(Stretch(bar, "progressBarLbl"), "0%", 40, kInk);
    bar.SetActive(false);
    KeepClear(safe, bar);

    // Icons ignore hits, so the hand can lie over a button and the player can still press it.
    ms.handImage = &Icon(root, "HandImage", UiIcon::Hand, 170, kWhite);
    ms.handImage->GetGameObject().SetActive(false);

    SceneObject& infinity = Box(root, "handInfinityHint", {0.5f, 0}, {320, 320}, {0, 760});
    auto& infinityHint = infinity.AddComponent<InfinityHandHint>();
    infinityHint.canvasGroup = &infinity.AddComponent<CanvasGroup>();
    // The hand glides on a figure of eight while it shows: hold and drag, not swipe.
    Image& infinityHand = Icon(infinity, "InfinityHand", UiIcon::Hand, 170, kWhite);
    // The motion moves the hand, not the box that carries the component, so the box stays put as
    // the frame of the path and hiding it hides the hand too.
    infinity.AddComponent<DragLoopMotion>().target =
        infinityHand.GetGameObject().GetComponent<RectTransform>();
    ms.handInfinityHint = &infinityHint;
    infinity.SetActive(false);

    // Shown by the level-start tutorial.
    root.SetActive(false);
    return ms;
}

// ---- Task panel -----------------------------------------------------------------------------

// Laid out at its closed size: it opens at five times that, so every size here is a fifth of
// what the player sees on the open card.
TaskPanel& BuildTaskPanel(SceneObject& canvas, const Sprites& s) {
    // Starts at the task button's centre with the same width of 180, so it opens out of the
    // button. Five times the size makes 900 by 1120 on the open card.
    SceneObject& root =
        Box(canvas, "taskPanel", {0.5f, 0.5f}, {180, 224}, UIManager::kTaskPanelClosedPos);
    // The card takes hits, unlike the other panels' backdrops, so a tap on it does not fall
    // through to the screen below.
    AddImage(root, s.taskCard, kWhite);
    auto& panel = root.AddComponent<TaskPanel>();
    panel.taskPanelRect = root.GetComponent<RectTransform>();
    panel.taskPanelCanvasGroup = &root.AddComponent<CanvasGroup>();

    AddText(Box(root, "TaskTitle", {0.5f, 1}, {168, 24}, {0, -20}), "Build this head!", 13, kInk);
    // From the card's centre the picture spans -64 to 76, the title starts at 80 and the OK button
    // ends at -76. Only 4 and 12 are free, so enlarging one of them means moving the others.
    SceneObject& picture = Box(root, "taskImage", {0.5f, 0.5f}, {140, 140}, {0, 6});
    // The icon is a placeholder for the level's own picture. Keeping the aspect stops a sprite of
    // other proportions from being stretched into the square.
    panel.taskImage = &AddImage(picture, Sprite::MakeIcon(UiIcon::Task), kWhite, false);
    panel.taskImage->preserveAspect = true;

    SceneObject& ok = Box(root, "taskPanelOkButton", {0.5f, 0}, {110, 28}, {0, 22});
    AddImage(ok, s.taskOk, kGreen);
    AddText(Stretch(ok, "OkLbl"), "OK", 16, kWhite);
    panel.taskPanelOkButton = &ok.AddComponent<Button>();

    root.SetActive(false);
    return panel;
}

// ---- Developer buttons ----------------------------------------------------------------------

void BuildDeveloperButtons(SceneObject& canvas, const Sprites& s, UIManager& ui, bool visible,
                           SafeAreaLayout& safe) {
    // Holds three buttons of 120 at steps of 160: they reach 220 from the centre, within the
    // column's half height of 230.
    SceneObject& column = Box(canvas, "DeveloperButtons", {0, 0.5f}, {140, 460}, {90, 0});
    const float d = kDeveloperButtonSize;
    ui.restartButton = &RoundButton(column, s, "restartButton", {0.5f, 0.5f}, {0, 160}, d, kWhite,
                                    UiIcon::Restart, kRed);
    ui.backButton = &RoundButton(column, s, "backButton", {0.5f, 0.5f}, {0, 0}, d, kWhite,
                                 UiIcon::Back, kPurple);
    ui.nextLvlButton = &RoundButton(column, s, "nextLvlButton", {0.5f, 0.5f}, {0, -160}, d, kWhite,
                                    UiIcon::Play, kGreen);
    // The buttons are built even when hidden, so the manager's pointers to them are set in either
    // case.
    column.SetActive(visible);
    KeepClear(safe, column);

    // Shown by the main screen in designer mode.
    ui.savePointButton = &RoundButton(canvas, s, "savePointButton", {1, 0.5f}, {-90, 0}, d, kWhite,
                                      UiIcon::Star, kGold);
    // A child of the canvas, not of the column, so the visible flag does not reach it.
    ui.savePointButton->GetGameObject().SetActive(false);
    KeepClear(safe, ui.savePointButton->GetGameObject());
}

// ---- End of level ---------------------------------------------------------------------------

TaskResultIcon& ResultIcon(SceneObject& parent, const Sprites& s, const std::string& name,
                           const std::string& caption, float x) {
    // From the panel's centre the disc spans -70 to 50 and its caption -120 to -80, which leaves
    // 30 above the lower edge of a panel 300 high.
    SceneObject& o = Box(parent, name, {0.5f, 0.5f}, {120, 120}, {x, -10});
    AddImage(o, s.flatCircle, Rgba(0.93f, 0.93f, 0.96f, 1), false);
    AddText(Box(o, name + "Caption", {0.5f, 0}, {150, 40}, {0, -30}), caption, 28, kInk);
    auto& icon = o.AddComponent<TaskResultIcon>();
    // Check and cross lie on the same spot and both start hidden: the icon shows no verdict until
    // one of them is switched on.
    icon.okImage = &Icon(o, name + "Ok", UiIcon::Check, 90, kGreen);
    icon.crossImage = &Icon(o, name + "Cross", UiIcon::Cross, 90, kRed);
    icon.okImage->GetGameObject().SetActive(false);
    icon.crossImage->GetGameObject().SetActive(false);
    return icon;
}

// Hangs four separate parts directly under the canvas, each with its own group and each inactive
// at first, so they can appear one after another.
void BuildEndOfLevel(SceneObject& canvas, const Sprites& s, UIManager& ui, SafeAreaLayout& safe) {
    SceneObject& results = Box(canvas, "levelTasksResultsPanel", {0.5f, 0}, {980, 300},
                               {0, ScreenBands::kResultsPanelY});
    AddImage(results, s.card, kWhite, false);
    auto& panel = results.AddComponent<LevelTasksResultsPanel>();
    panel.levelTaskResultPanelCanvasGroup = &results.AddComponent<CanvasGroup>();
    AddText(Box(results, "ResultsTitle", {0.5f, 1}, {600, 70}, {0, -45}), "Tasks", 48, kInk);
    // Icons stand 160 apart. Captions are 150 wide, so neighbours keep 10 between them, and the
    // outermost reach 475 of the panel's half width of 490.
    panel.sculptingResultIcon = &ResultIcon(results, s, "sculptingResultIcon", "Shape", -400);
    panel.paintingResultIcon = &ResultIcon(results, s, "paintingResultIcon", "Paint", -240);
    panel.eyesResultIcon = &ResultIcon(results, s, "eyesResultIcon", "Eyes", -80);
    panel.nosesResultIcon = &ResultIcon(results, s, "nosesResultIcon", "Nose", 80);
    panel.mouthesResultIcon = &ResultIcon(results, s, "mouthesResultIcon", "Mouth", 240);
    panel.earsResultIcon = &ResultIcon(results, s, "earsResultIcon", "Ears", 400);
    results.SetActive(false);
    KeepClear(safe, results);
    ui.levelTasksResultsPanel = &panel;

    SceneObject& coins = Box(canvas, "coinsPanel", {1, 1}, {320, 120}, {-200, -95});
    AddImage(coins, s.pill, kWhite, false);
    auto& coinsPanel = coins.AddComponent<CoinsPanel>();
    coinsPanel.canvasGroup = &coins.AddComponent<CanvasGroup>();
    coinsPanel.coinsImage = &Icon(coins, "coinsImage", UiIcon::Coin, 84, kGold, {-95, 0});
    Text& coinsText =
        AddText(Box(coins, "coinsLbl", {0.5f, 0.5f}, {200, 100}, {45, 0}), "x 0", 50, kGoldInk);
    // Aligned left, the count starts beside the coin and grows away from it, whatever its number
    // of digits.
    coinsText.alignment = TextAnchor::MiddleLeft;
    coinsPanel.coinsLbl = &coinsText;
    coins.SetActive(false);
    KeepClear(safe, coins);
    ui.coinsPanel = &coinsPanel;

    SceneObject& pbar = Box(canvas, "levelCompleteProgressBar", {0.5f, 0.5f}, {720, 80}, {0, 60});
    AddImage(pbar, s.pill, kWhite, false);
    auto& bar = pbar.AddComponent<LevelCompleteProgressBar>();
    // Keys run over the filled share: red when empty, gold at half, green when full. The fill
    // below is created red to match its starting amount of 0.
    bar.pbarGradient.keys = {{0.0f, kRed}, {0.5f, kGold}, {1.0f, kGreen}};
    bar.levelCompletePBarCanvasGroup = &pbar.AddComponent<CanvasGroup>();
    Image& barFill = AddImage(Stretch(pbar, "levelCompleteBar", 10), s.flatPill, kRed, false);
    // No fill method is set here, so this bar relies on the default of Image.
    barFill.type = ImageType::Filled;
    barFill.SetFillAmount(0);
    bar.levelCompleteBar = &barFill;
    bar.percentLbl = &AddText(Stretch(pbar, "percentLbl"), "0%", 42, kInk);
    pbar.SetActive(false);
    ui.levelCompleteProgressBar = &bar;

    SceneObject& screen = Stretch(canvas, "levelCompleteScreen");
    auto& complete = screen.AddComponent<LevelCompleteScreen>();
    complete.levelCompleteCanvasGroup = &screen.AddComponent<CanvasGroup>();
    // Its upper edge is 165 below the top of the screen and the coins panel ends at 155, so the
    // two can be shown together with 10 between them.
    SceneObject& banner = Box(screen, "LevelCompleteBanner", {0.5f, 1}, {720, 140}, {0, -235});
    AddImage(banner, s.pill, kWhite, false);
    AddText(Stretch(banner, "LevelCompleteLbl"), "Level Complete!", 70, kGreen);
    // The screen itself is stretched to the edges, so its banner and its button are kept clear one
    // by one.
    KeepClear(safe, banner);
    SceneObject& next = Box(screen, "continueButton", {0.5f, 0}, {580, 170}, {0, 200});
    AddImage(next, s.pill, kGreen);
    // Moved left to make room for the arrow: the label's box ends at 160 from the centre and the
    // icon begins at 165.
    AddText(Box(next, "ContinueLbl", {0.5f, 0.5f}, {400, 120}, {-40, 0}), "CONTINUE", 60, kWhite);
    Icon(next, "ContinueIcon", UiIcon::Play, 90, kWhite, {210, 0});
    complete.continueButton = &next.AddComponent<Button>();
    KeepClear(safe, next);
    screen.SetActive(false);
    ui.levelCompleteScreen = &complete;
}

// ---- Templates ------------------------------------------------------------------------------

bool BuildTappingHand(SceneObject& root, const Json::Value&, std::string&) {
    // Templates are built apart from the canvas, so the layer pass in BuildUi does not reach them
    // and each object sets its own.
    root.SetLayer(Layers::UI);
    root.AddComponent<RectTransform>().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {150, 150}, {0, 0});
    // The hand ignores hits, so it does not block the tap it asks for.
    AddImage(root, Sprite::MakeIcon(UiIcon::Hand), kWhite, false);
    auto& hand = root.AddComponent<TappingHand>();
    // At the fingertip: once moved beside the hand it stays on the tapped spot.
    SceneObject& circle = Box(root, "Circle", {0.5f, 0.5f}, {130, 130}, {-10, 60});
    circle.SetLayer(Layers::UI);
    hand.circle = &AddImage(circle, Sprite::MakeRing("TapRing", 12), Rgba(1, 1, 1, 0.85f), false);
    return true;
}

// A big round colour button: a white rim around the colour, whose record the row reads. The
// face gets the record's colour when the row is built.
bool BuildPaintColorButton(SceneObject& root, const Json::Value& entry, std::string& error) {
    // Everything is checked before the root is touched, so a refused entry leaves it without half
    // a button and sets the error text.
    auto index = entry.find("buttonIndex");
    // The value must be written as an integer: 2 passes, while 2.0 and "2" are refused.
    if (index == entry.end() || !index->is_number_integer()) {
        error = "a colour button needs an integer \"buttonIndex\"";
        return false;
    }
    // The entry is const, and reading a missing key with [] is undefined there, so contains has to
    // come first. A missing colour and a malformed one both end as nullopt and give the same
    // error.
    const auto color = entry.contains("color") ? Json::ToRgba(entry["color"]) : std::nullopt;
    const auto darker =
        entry.contains("darkerColor") ? Json::ToRgba(entry["darkerColor"]) : std::nullopt;
    if (!color || !darker) {
        error = "a colour button needs \"color\" and \"darkerColor\" as [r,g,b,a]";
        return false;
    }
    root.SetLayer(Layers::UI);
    root.AddComponent<RectTransform>().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f},
                                                   {kColorButtonSize, kColorButtonSize}, {0, 0});
    AddImage(root, Sprite::MakeCircle("ColorButtonRim", true), kWhite);
    // The face is 28 smaller than the rim, 182 against 210, which leaves a white ring 14 wide.
    SceneObject& face = Box(root, "ColorButtonFace", {0.5f, 0.5f},
                            {kColorButtonSize - 28, kColorButtonSize - 28}, {0, 0});
    // SetLayer on the root covers the root alone, so the child needs its own call.
    face.SetLayer(Layers::UI);
    auto& record = root.AddComponent<PaintColorButton>();
    record.buttonIndex = index->get<int>();
    record.curColor = *color;
    record.darkerColor = *darker;
    // The record points to the face and not to the rim, so recolouring the button leaves the white
    // ring as it is.
    record.curButtonImage = &AddImage(face, Sprite::MakeCircle("ColorButtonFace", false), *color);
    record.curButton = &root.AddComponent<Button>();
    return true;
}

// A reward coin: the counter's gold coin, small enough to fly in a crowd.
bool BuildFlyingCoin(SceneObject& root, const Json::Value&, std::string&) {
    root.SetLayer(Layers::UI);
    root.AddComponent<RectTransform>().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {72, 72}, {0, 0});
    auto& coin = root.AddComponent<FlyingCoin>();
    // Ignores hits, so coins in flight do not swallow taps on the buttons they cross.
    coin.coinImage = &AddImage(root, Sprite::MakeIcon(UiIcon::Coin), kGold, false);
    return true;
}

}  // namespace

// ---- BuildUi --------------------------------------------------------------------------------

UIManager& BuildUi(Scene& scene, const UiLayoutOptions& options) {
    // Lives only during this call; each image holds its own share of its sprite, which keeps the
    // picture alive afterwards.
    const Sprites sprites;
    // Built outside the scene, so the scene receives the canvas only when the records' pointers
    // are in place.
    std::unique_ptr<SceneObject> tree = SceneObject::CreateTemplate("Canvas");
    SceneObject& canvas = *tree;
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<RectTransform>();
    InstallTaskSpriteMaker();  // the task panel shows the level's picture
    // Manager and safe area come before the parts because the functions below write into them.
    UIManager& ui = canvas.AddComponent<UIManager>();
    auto& safe = canvas.AddComponent<SafeAreaLayout>();

    MainScreen& ms = BuildMainScreen(canvas, sprites, safe);
    ui.mainScreen = &ms;
    BuildDeveloperButtons(canvas, sprites, ui, options.designerButtons, safe);
    // Closes the gap left by BuildMainScreen: the panel is a sibling of the main screen, not its
    // child, so it is linked by pointer.
    ms.taskPanel = &BuildTaskPanel(canvas, sprites);
    BuildEndOfLevel(canvas, sprites, ui, safe);

    // Reaches only objects that exist by now, so it has to follow the last part built.
    canvas.SetLayerRecursively(Layers::UI);
    // Only ownership moves: tree is empty afterwards, while the canvas and the returned manager
    // stay at their addresses for as long as the scene keeps them.
    scene.Adopt(std::move(tree));
    return ui;
}

// Replaces the plain shapes of these three kinds. CurrentTemplateBuilders returns a copy, so this
// must run before the catalogue's builders are fetched; running it again just stores the same
// functions.
void RegisterUiTemplateBuilders() {
    RegisterTemplateBuilder("tappingHand", BuildTappingHand);
    RegisterTemplateBuilder("paintColorButton", BuildPaintColorButton);
    RegisterTemplateBuilder("flyingCoin", BuildFlyingCoin);
}

}  // namespace Kelvara
