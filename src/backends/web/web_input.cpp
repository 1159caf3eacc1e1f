/*
 * Turns browser events into Input feeds, with touch and mouse sharing one pointer. The C callbacks
 * get their WebInput back through the user pointer, move each point to its pixel centre and call
 * the Touch and Mouse methods, which decide who holds the pointer and convert points with toGame_.
 * Keys and wheel skip that state and go straight to Input. Install sets toGame_ before it
 * registers the callbacks, and Uninstall has to run while the object is still alive, since the
 * browser keeps its raw address.
 */
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstring>

#include "backends/web/internal/web_input.h"
#include "backends/web/internal/web_parts.h"
#include "engine/base/input.h"

namespace Kelvara {

namespace {

// Event positions come in whole CSS pixels: the centre of that pixel is the point meant.
constexpr double kPixelCentre = 0.5;

WebInput* Self(void* user) {
    return static_cast<WebInput*>(user);
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        // The list also holds fingers this event is not about; without this test, lifting a second
        // finger would end the first one's touch too.
        if (!t.isChanged)
            continue;
        const double x = double(t.clientX) + kPixelCentre, y = double(t.clientY) + kPixelCentre;
        const int id = int(t.identifier);
        // A cancelled touch falls into the last branch with a normal end, so a gesture the browser
        // takes over still releases the pointer.
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART)
            Self(user)->TouchStart(id, x, y);
        else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE)
            Self(user)->TouchMove(id, x, y);
        else
            Self(user)->TouchEnd(id, x, y);
    }
    return EM_TRUE;  // no scrolling, no zoom, no mouse events made up from the touch
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    const double x = double(e->clientX) + kPixelCentre, y = double(e->clientY) + kPixelCentre;
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        Self(user)->MouseMove(x, y);
        return EM_FALSE;
    }
    if (e->button != 0)
        return EM_FALSE;
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN)
        Self(user)->MouseDown(x, y);
    else
        Self(user)->MouseUp(x, y);
    return EM_FALSE;
}

// Compares the physical key's code, not the letter typed, so the keys keep their places on other
// keyboard layouts. On false, key is left unchanged.
bool KeyFromCode(const char* code, Key& key) {
    static constexpr struct {
        const char* code;
        Key key;
    } kKeys[] = {
        {"KeyA", Key::A}, {"KeyS", Key::S}, {"KeyD", Key::D}, {"ShiftLeft", Key::LeftShift}};
    for (const auto& k : kKeys) {
        if (std::strcmp(code, k.code) == 0) {
            key = k.key;
            return true;
        }
    }
    return false;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void*) {
    if (type == EMSCRIPTEN_EVENT_KEYDOWN)
        ResumeBrowserAudio();
    Key key{};
    if (!KeyFromCode(e->code, key))
        return EM_FALSE;  // the browser's own keys keep working
    // A held key feeds a single down; its repeats are dropped but still reported as handled.
    if (!e->repeat)
        Input::FeedKey(key, type == EMSCRIPTEN_EVENT_KEYDOWN);
    return EM_TRUE;
}

EM_BOOL OnWheel(int, const EmscriptenWheelEvent* e, void*) {
    // Up (away from the player) is positive, one notch about 1, as on the desktop.
    double notches = -e->deltaY;
    // A pixel delta of -100 becomes +1 notch and a line delta of 3 becomes -1; other modes keep
    // their number.
    if (e->deltaMode == DOM_DELTA_PIXEL)
        notches /= 100.0;
    else if (e->deltaMode == DOM_DELTA_LINE)
        notches /= 3.0;
    Input::FeedWheel(float(notches));
    return EM_TRUE;  // the page does not scroll under the game
}

}  // namespace

void WebInput::Install(ToGame toGame) {
    toGame_ = std::move(toGame);
    const char* c = canvas_.c_str();
    emscripten_set_touchstart_callback(c, this, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(c, this, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(c, this, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(c, this, EM_TRUE, OnTouch);
    emscripten_set_mousedown_callback(c, this, EM_TRUE, OnMouse);
    // Moves and the release are followed off the canvas too, so a drag that leaves it ends.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnMouse);
    // Keys are taken from the window because a canvas gets them only while it has focus.
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
    emscripten_set_wheel_callback(c, this, EM_TRUE, OnWheel);
    installed_ = true;
    // Read at once, so an event that comes before the next frame's update already has a box to map
    // with.
    UpdateCanvasBox();
}

// A null callback removes the handler for that target and event, so this list must mirror Install;
// a pair left out would go on calling into a destroyed object.
void WebInput::Uninstall() {
    if (!installed_)
        return;
    const char* c = canvas_.c_str();
    emscripten_set_touchstart_callback(c, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchmove_callback(c, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchend_callback(c, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchcancel_callback(c, nullptr, EM_TRUE, nullptr);
    emscripten_set_mousedown_callback(c, nullptr, EM_TRUE, nullptr);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_wheel_callback(c, nullptr, EM_TRUE, nullptr);
    installed_ = false;
}

// HEAPF64 is indexed in 8-byte doubles, so the byte address is shifted right by 3: address 4096 is
// index 512. If the selector matches nothing, the zeros stay and the box is empty.
void WebInput::UpdateCanvasBox() {
    double box[4] = {0, 0, 0, 0};
    // clang-format off
    EM_ASM({
        var canvas = document.querySelector(UTF8ToString($0));
        if (!canvas) return;
        var r = canvas.getBoundingClientRect();
        HEAPF64[($1 >> 3) + 0] = r.left;
        HEAPF64[($1 >> 3) + 1] = r.top;
        HEAPF64[($1 >> 3) + 2] = r.width;
        HEAPF64[($1 >> 3) + 3] = r.height;
    }, canvas_.c_str(), box);
    // clang-format on
    box_ = Box{box[0], box[1], box[2], box[3]};
}

void WebInput::TouchStart(int id, double x, double y) {
    ResumeBrowserAudio();
    if (touching_)
        return;  // only the first finger is the pointer
    if (mouseHeld_) {
        mouseHeld_ = false;  // a finger takes over from a held mouse button
        // The mouse's up goes out before the finger's down, so Input does not get two downs in a
        // row. The real button release later finds mouseHeld_ false and feeds nothing.
        Input::FeedPointerUp(toGame_(x, y));
    }
    touching_ = true;
    finger_ = id;
    Input::FeedPointerDown(toGame_(x, y));
}

void WebInput::TouchMove(int id, double x, double y) {
    if (touching_ && id == finger_)
        Input::FeedPointerMove(toGame_(x, y));
}

// No other finger inherits the pointer: with 1 and 2 down, lifting 1 leaves 2 ignored until it is
// lifted and put down again.
void WebInput::TouchEnd(int id, double x, double y) {
    if (!touching_ || id != finger_)
        return;
    touching_ = false;
    Input::FeedPointerUp(toGame_(x, y));
}

void WebInput::MouseDown(double x, double y) {
    ResumeBrowserAudio();
    if (touching_ || mouseHeld_)
        return;  // a finger already owns the pointer
    mouseHeld_ = true;
    Input::FeedPointerDown(toGame_(x, y));
}

// Moves are fed with no button held too, so hovering reaches Input.
void WebInput::MouseMove(double x, double y) {
    if (!touching_)
        Input::FeedPointerMove(toGame_(x, y));
}

void WebInput::MouseUp(double x, double y) {
    // Releases are heard across the whole window, so this one may belong to a press outside the
    // canvas or one a finger has taken over.
    if (!mouseHeld_)
        return;
    mouseHeld_ = false;
    Input::FeedPointerUp(toGame_(x, y));
}

}  // namespace Kelvara
