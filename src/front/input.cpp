/*
 * Turns SDL events from the mouse, fingers, keyboard and game controller into clicks on the game's
 * buttons, typed text, menu focus moves and a steering direction. OnEvent sorts the events:
 * pointers go through Press, Move and Release, which remember in a slot what each press holds,
 * while keys and pad buttons click buttons by name or move the focus. Focus moves first rebuild
 * the pressable buttons with Candidates. Key flags, pad axes and the on-screen stick are stored as
 * events come, and Steer combines them for the hunt. Clicks and bites are counted until
 * TakeFeedback collects them.
 */
#include "front/input.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/exact_math.h"
#include "game/view/hunt_snapshot.h"

namespace th::front {

namespace {

// The mouse shares the pointer slots with the fingers. Finger ids are masked to be non-negative in
// OnEvent, so none can equal this one.
constexpr int64_t kMouse = -1;
// A share of full deflection, used for both the pad's stick and the on-screen one. Below it a
// stick adds nothing; above it the full value counts, so 0.25 steers with 0.25.
constexpr float kDeadZone = 0.22f;

// The left and top edges belong to the rectangle, the right and bottom ones do not: with x 10 and
// w 20, 10 is inside and 30 is outside. Two touching rectangles never both claim a point.
bool Inside(const Rect& r, Vec2 p) { return p.x >= r.x && p.y >= r.y && p.x < r.x + r.w && p.y < r.y + r.h; }

// The controls that take the player back, most specific first.
constexpr std::string_view kBackButtons[] = {"CloseButton", "CancelButton", "BackButton", "OkButton", "ResumeButton"};

}  // namespace

PlayerInput::PlayerInput() = default;

PlayerInput::~PlayerInput() {
    // The pad is owned here: OnEvent opens it and closes it on removal, and this closes one that
    // is still connected.
    if (pad_) SDL_GameControllerClose(pad_);
}

// Lets go of everything held, focused or steered. The open pad and the uncollected feedback stay.
// With steerSent_ cleared, the next Steer during a hunt reports the direction even if it is zero.
void PlayerInput::Reset() {
    pointers_ = {};
    focused_ = {};
    stick_ = {};
    left_ = right_ = up_ = down_ = false;
    padStick_ = {};
    steered_ = {};
    steerSent_ = false;
    navFocus_ = {};
    padFlick_ = 0;
    if (SDL_IsTextInputActive()) SDL_StopTextInput();
}

// Looks only at slots that are down, since a free slot still carries an id. Null means the pointer
// was never given a slot or has already been released, and Move and Release then ignore it.
PlayerInput::Pointer* PlayerInput::Find(int64_t id) {
    for (Pointer& p : pointers_)
        if (p.down && p.id == id) return &p;
    return nullptr;
}

// Clicks a button by its object's name, as the keys and pad do, provided it is active in the
// hierarchy and interactable. If several match, the last one visited is clicked. The result is
// Click's own answer, and only an accepted click is counted.
bool PlayerInput::ClickShown(Engine& engine, std::string_view name, InputFeedback* feedback) {
    Button* found = nullptr;
    engine.ForEach<Button>([&](Button& b) {
        if (b.GetObject().name == name && b.GetObject().ActiveInHierarchy() && b.interactable) found = &b;
    });
    if (!found) return false;
    const bool clicked = found->Click();
    if (clicked && feedback) ++feedback->clicks;
    return clicked;
}

void PlayerInput::SlideTo(Slider& slider, const Rect& r, float x) {
    // The pointer's place along the track becomes a share from 0 to 1, held at the ends when the
    // pointer runs past them. A track 200 wide starting at x 100 gives 0.25 at x 150, so a slider
    // from 0 to 10 goes to 2.5. A track without width gives the minimum rather than dividing by
    // zero.
    const float t = r.w > 0 ? std::clamp((x - r.x) / r.w, 0.0f, 1.0f) : 0.0f;
    slider.Slide(slider.minValue + (slider.maxValue - slider.minValue) * t);
}

// Null takes the focus away. SDL's text input is switched together with the focus, because
// SDL_TEXTINPUT events arrive only while it is on. The time is kept so that the caret's blinking
// starts anew with each focus.
void PlayerInput::Focus(InputField* field, double now) {
    focused_ = field ? Handle<InputField>(field) : Handle<InputField>();
    focusedAt_ = now;
    if (field && !SDL_IsTextInputActive()) SDL_StartTextInput();
    if (!field && SDL_IsTextInputActive()) SDL_StopTextInput();
}

// Gives the pointer a free slot and decides once what it holds until release. The overlay is asked
// first and hides the controls beneath it; then come button, slider and field, and bare ground
// last.
void PlayerInput::Press(int64_t id, Vec2 p, const Context& c) {
    Pointer* slot = nullptr;
    for (Pointer& candidate : pointers_)
        if (!candidate.down) {
            slot = &candidate;
            break;
        }
    if (!slot) return;  // more fingers than the game follows
    *slot = Pointer{};
    slot->id = id;
    slot->down = true;
    const OverlayView::Action action =
        c.overlay.HitTest(p, c.ads, c.consent, c.screen.canvas, c.screen.width, c.screen.height, c.now);
    if (action != OverlayView::Action::None) {
        slot->holds = Holds::Overlay;
        slot->action = action;
        return;
    }
    // Every control takes presses over at least 44 × 44 of the window's points (CSS pixels in a
    // browser), however small the canvas is drawn.
    const float minTarget = 44 * c.screen.pointScale / std::max(c.screen.canvas.scale, 1e-3f);
    const UiView::Hit hit = c.ui.HitTest(c.engine, c.screen.canvas, p, minTarget);
    // A press anywhere but on the focused field ends the typing. This comes before the branches so
    // that it also holds for presses on buttons, sliders and open ground.
    if (focused_.Get() && hit.field != focused_.Get()) Focus(nullptr, c.now);
    if (hit.button) {
        slot->holds = Holds::Button;
        slot->button = Handle<Button>(hit.button);
        slot->rect = hit.rect;
        // Nothing is clicked yet. Move keeps this flag up to date against the rectangle stored at
        // the press, and Release reads it.
        slot->inside = true;
    } else if (hit.slider) {
        slot->holds = Holds::Slider;
        slot->slider = Handle<Slider>(hit.slider);
        slot->rect = hit.rect;
        SlideTo(*hit.slider, hit.rect, p.x);
    } else if (hit.field) {
        // The slot keeps holding nothing: a field needs only the press, so later moves and the
        // release have no effect on it.
        Focus(hit.field, c.now);
    } else if (c.hunt && !hit.object) {
        // Open ground: the steering stick appears under the finger.
        slot->holds = Holds::Stick;
        stick_.active = true;
        stick_.base = stick_.knob = p;
        stick_.radius = 70 * c.screen.canvas.scale;
    }
}

void PlayerInput::Move(int64_t id, Vec2 p, const Context& /*c*/) {
    Pointer* ptr = Find(id);
    if (!ptr) return;
    switch (ptr->holds) {
        case Holds::Button: ptr->inside = Inside(ptr->rect, p); break;
        case Holds::Slider:
            if (Slider* s = ptr->slider.Get()) SlideTo(*s, ptr->rect, p.x);
            break;
        case Holds::Stick: {
            Vec2 d{p.x - stick_.base.x, p.y - stick_.base.y};
            const float length = std::sqrt(d.x * d.x + d.y * d.y);
            // The knob stops at the rim while the finger may go on: with a radius of 70, a finger
            // 140 to the right leaves the knob at 70, which is full deflection.
            if (length > stick_.radius && length > 0) d = d * (stick_.radius / length);
            stick_.knob = {stick_.base.x + d.x, stick_.base.y + d.y};
            break;
        }
        case Holds::Overlay:
        case Holds::Nothing: break;
    }
}

// Ends a press. The final position goes through Move first, so the inside flag, the slider and the
// stick reflect where the pointer was lifted, not where it last reported moving.
void PlayerInput::Release(int64_t id, Vec2 p, const Context& c) {
    Pointer* ptr = Find(id);
    if (!ptr) return;
    Move(id, p, c);
    // The slot is copied and freed before anything is clicked, so whatever the click sets off
    // already finds this pointer up.
    const Pointer held = *ptr;
    *ptr = Pointer{};
    switch (held.holds) {
        case Holds::Button:
            // A phone button clicks on release, and only when the finger is still on it.
            if (Button* b = held.button.Get(); b && held.inside && b->Click()) ++feedback_.clicks;
            break;
        case Holds::Stick: stick_ = {}; break;
        case Holds::Overlay:
            // The overlay must give the same action at release as at the press, so sliding off its
            // button, or the button changing meanwhile, cancels the press.
            if (c.overlay.HitTest(p, c.ads, c.consent, c.screen.canvas, c.screen.width, c.screen.height, c.now) !=
                held.action)
                break;
            if (held.action == OverlayView::Action::CloseAd && c.ads) {
                if (c.ads->CloseShownAd()) ++feedback_.clicks;
            } else if ((held.action == OverlayView::Action::ConsentAccept ||
                        held.action == OverlayView::Action::ConsentDecline) &&
                       c.consent) {
                if (c.consent->Answer(held.action == OverlayView::Action::ConsentAccept)) ++feedback_.clicks;
            }
            break;
        case Holds::Slider:
        case Holds::Nothing: break;
    }
}

// Undoes one thing at a time: it leaves the text field first, then tries the way back of the panel
// on top, and during a hunt with nothing to go back from it opens the pause.
void PlayerInput::Back(const Context& c) {
    if (focused_.Get()) return Focus(nullptr, c.now);
    if (c.ads && c.ads->AdOnScreen()) return;            // an advertisement closes by its own button
    if (c.consent && c.consent->FormOnScreen()) return;  // the form waits for a choice
    // The way back of the topmost panel: of the pressable controls on top, the last drawn whose
    // name is a way back.
    Candidates(c);
    // Walking from the end visits the buttons drawn last first, and the name list serves only as a
    // test of membership. A button that refuses the click does not end the search.
    for (auto it = candidates_.rbegin(); it != candidates_.rend(); ++it) {
        const std::string& name = (*it)->GetObject().name;
        if (std::find(std::begin(kBackButtons), std::end(kBackButtons), name) == std::end(kBackButtons)) continue;
        if (const_cast<Button*>(*it)->Click()) {
            ++feedback_.clicks;
            return;
        }
    }
    if (c.hunt) ClickShown(c.engine, "PauseButton", &feedback_);
}

// Handles a key for whichever of three uses applies: typing, moving about a menu, or playing.
// Releases pass the typing block, so a steering key that was held when a field took the focus can
// still be let go.
void PlayerInput::Key(SDL_Keycode key, bool down, bool repeat, const Context& c) {
    // While the name field has the focus, keys type into it.
    if (focused_.Get() && down) {
        if (key == SDLK_BACKSPACE) return Backspace();
        if (key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_ESCAPE || key == SDLK_TAB)
            return Focus(nullptr, c.now);
        return;
    }
    if (MenuKeys(c)) {
        // Every key event in a menu clears the steering flags, so a direction held when the menu
        // opened does not carry on through a release that is handled here.
        left_ = right_ = up_ = down_ = false;
        if (!down) return;
        switch (key) {
            case SDLK_LEFT:
            case SDLK_a: return Navigate(-1, 0, c);
            case SDLK_RIGHT:
            case SDLK_d: return Navigate(1, 0, c);
            case SDLK_UP:
            case SDLK_w: return Navigate(0, -1, c);
            case SDLK_DOWN:
            case SDLK_s: return Navigate(0, 1, c);
            case SDLK_TAB: return NavigateInOrder((SDL_GetModState() & KMOD_SHIFT) != 0, c);
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
            case SDLK_SPACE:
                if (!repeat) PressFocus(c);
                return;
            // Keys without a use in menus, such as Escape and P, go on to the game's switches
            // below.
            default: break;
        }
    }
    switch (key) {
        case SDLK_LEFT:
        case SDLK_a: left_ = down; return;
        case SDLK_RIGHT:
        case SDLK_d: right_ = down; return;
        case SDLK_UP:
        case SDLK_w: up_ = down; return;
        case SDLK_DOWN:
        case SDLK_s: down_ = down; return;
        default: break;
    }
    // Steering has been dealt with above, since it needs the releases too. From here on each key
    // acts once per physical press, not again while it is held.
    if (!down || repeat) return;
    switch (key) {
        case SDLK_SPACE:
        case SDLK_j:
            // An accepted bite raises both counters: ClickShown adds to clicks and this line to
            // bites.
            if (ClickShown(c.engine, "BiteButton", &feedback_)) ++feedback_.bites;
            return;
        case SDLK_e:
        case SDLK_k: {
            const HuntSnapshot* snap = hunt::Snapshot(c.engine);
            // One key toggles the attack mode: the snapshot tells which of the two buttons applies
            // now. Without a snapshot the one that starts it is tried.
            ClickShown(c.engine, snap && snap->attackMode ? "AttackStopButton" : "AttackModeButton", &feedback_);
            return;
        }
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return Back(c);
        case SDLK_p:
            // The resume button is tried first, so the same key pauses and continues.
            if (!ClickShown(c.engine, "ResumeButton", &feedback_)) ClickShown(c.engine, "PauseButton", &feedback_);
            return;
        default: return;
    }
}

// In a menu, A and the directional pad work the focus; the other buttons keep their use. X and
// Start are passed on as key presses and so follow the same rules, including being swallowed while
// a text field has the focus.
void PlayerInput::Pad(uint8_t button, const Context& c) {
    if (MenuKeys(c)) {
        switch (button) {
            case SDL_CONTROLLER_BUTTON_A: PressFocus(c); return;
            case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Navigate(-1, 0, c);
            case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Navigate(1, 0, c);
            case SDL_CONTROLLER_BUTTON_DPAD_UP: return Navigate(0, -1, c);
            case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Navigate(0, 1, c);
            default: break;
        }
    }
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            if (ClickShown(c.engine, "BiteButton", &feedback_)) ++feedback_.bites;
            break;
        case SDL_CONTROLLER_BUTTON_X: Key(SDLK_e, true, false, c); break;
        case SDL_CONTROLLER_BUTTON_B: Back(c); break;
        case SDL_CONTROLLER_BUTTON_START: Key(SDLK_p, true, false, c); break;
        default: break;
    }
}

// Rebuilds candidates_ with the buttons that can be pressed now, in the order ShownControls lists
// them. The callers take the last as the topmost, so that order must be kept.
void PlayerInput::Candidates(const Context& c) {
    UiView::ShownControls(c.engine, c.screen.canvas, shown_);
    candidates_.clear();
    for (const UiView::ShownControl& s : shown_) {
        const Button* b = s.object->GetComponent<Button>();
        if (!b || !b->interactable) continue;
        // On top where it lies: a press at its middle reaches it.
        const UiView::Hit hit =
            c.ui.HitTest(c.engine, c.screen.canvas, {s.screen.x + s.screen.w * 0.5f, s.screen.y + s.screen.h * 0.5f});
        if (hit.button == b) candidates_.push_back(b);
    }
}

namespace {
Vec2 MiddleOf(const Button& b, const CanvasScale& canvas) {
    const Rect r = UiView::ScreenRect(b.GetObject(), canvas);
    return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
}
// The panel a control belongs to: its ancestor just under the root.
const GameObject* PanelOf(const GameObject& o) {
    const GameObject* p = &o;
    while (p->Parent() && p->Parent()->Parent()) p = p->Parent();
    return p;
}
}  // namespace

// Needs a fresh candidates_. True means the focus has just been moved, and the callers then stop,
// so that the same key press does not also move it on or click. After false with candidates
// present, the focus is on one of them.
bool PlayerInput::FocusTopPanel() {
    if (candidates_.empty()) return false;
    const Button* focus = navFocus_.Get();
    const GameObject* top = PanelOf(candidates_.back()->GetObject());
    // Kept where it is while it is on a control that can be pressed and no panel has opened above
    // its own since.
    if (focus && std::find(candidates_.begin(), candidates_.end(), focus) != candidates_.end() &&
        top->ShownSerial() <= PanelOf(focus->GetObject())->ShownSerial())
        return false;
    // The first control of the topmost panel (the one drawn last).
    for (const Button* b : candidates_)
        if (PanelOf(b->GetObject()) == top) {
            navFocus_ = Handle<Button>(const_cast<Button*>(b));
            return true;
        }
    return false;
}

// Moves the focus to the best button in a direction given in screen terms, where y runs down and
// up is therefore dy -1. If no button lies that way the focus stays.
void PlayerInput::Navigate(int dx, int dy, const Context& c) {
    Candidates(c);
    if (candidates_.empty() || FocusTopPanel()) return;
    const Button* focus = navFocus_.Get();
    const Vec2 from = MiddleOf(*focus, c.screen.canvas);
    const Button* best = nullptr;
    float bestScore = 0;
    for (const Button* b : candidates_) {
        if (b == focus) continue;
        const Vec2 to = MiddleOf(*b, c.screen.canvas);
        const float ex = to.x - from.x, ey = to.y - from.y;
        const float along = ex * static_cast<float>(dx) + ey * static_cast<float>(dy);
        if (along <= 1) continue;  // not that way
        const float aside = std::abs(ex * static_cast<float>(dy) - ey * static_cast<float>(dx));
        // Distance aside counts double, so buttons in line are preferred. Going right from (100,
        // 100), one at (200, 100) scores 100, while a nearer one at (160, 130) scores 60 + 2 × 30
        // = 120 and loses. On a tie the earlier candidate stays.
        const float score = along + 2 * aside;
        if (!best || score < bestScore) {
            best = b;
            bestScore = score;
        }
    }
    if (best) navFocus_ = Handle<Button>(const_cast<Button*>(best));
}

void PlayerInput::NavigateInOrder(bool back, const Context& c) {
    Candidates(c);
    if (candidates_.empty() || FocusTopPanel()) return;
    const auto at = std::find(candidates_.begin(), candidates_.end(), navFocus_.Get());
    size_t i = 0;
    if (at == candidates_.end()) {
        i = back ? candidates_.size() - 1 : 0;
    } else {
        const size_t here = static_cast<size_t>(at - candidates_.begin());
        // Wraps round at both ends. Going back adds the size before subtracting one, because the
        // index is unsigned: with 4 buttons, 0 back gives 3 and 3 forward gives 0.
        i = back ? (here + candidates_.size() - 1) % candidates_.size() : (here + 1) % candidates_.size();
    }
    navFocus_ = Handle<Button>(const_cast<Button*>(candidates_[i]));
}

// Clicks the focused button, but only if the player could already see the focus there. A press
// that merely places or moves the focus returns false and clicks nothing.
bool PlayerInput::PressFocus(const Context& c) {
    Button* focus = navFocus_.Get();
    if (!focus) {
        // With no direction every candidate lies 0 along the way and is passed over, so only
        // FocusTopPanel's placing takes effect.
        Navigate(0, 0, c);  // a first press shows where the focus is
        return false;
    }
    Candidates(c);
    if (FocusTopPanel()) return false;  // a panel opened over it: the focus moves there first
    if (!focus->Click()) return false;
    ++feedback_.clicks;
    return true;
}

void PlayerInput::TypeText(const char* text) {
    InputField* field = focused_.Get();
    if (!field || !text) return;
    // Type is given the whole new text, not just the added part; Backspace uses it the same way.
    field->Type(field->Value() + text);
}

void PlayerInput::Backspace() {
    InputField* field = focused_.Get();
    if (!field || field->Value().empty()) return;
    std::string value = field->Value();
    // Drops the last code point, not just its last byte.
    size_t cut = value.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
    // In UTF-8 the bytes after the first of a character have the form 10xxxxxx, and the loop steps
    // back over them. For "aé", bytes 61 C3 A9, the cut moves from 2 to 1 and "a" remains.
    value.erase(cut);
    field->Type(std::move(value));
}

void PlayerInput::OnEvent(const SDL_Event& e, const Context& c) {
    // Mouse positions come in window points and are scaled to the pixels the screen is measured
    // in. Finger positions come as shares from 0 to 1 and are multiplied by the screen's size
    // instead.
    const float k = c.screen.pointScale;
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // SDL can also report touches as mouse events under this id. They are skipped here, as
            // the finger events already cover them and one touch would otherwise press twice.
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                Press(kMouse, {static_cast<float>(e.button.x) * k, static_cast<float>(e.button.y) * k}, c);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                Move(kMouse, {static_cast<float>(e.motion.x) * k, static_cast<float>(e.motion.y) * k}, c);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                Release(kMouse, {static_cast<float>(e.button.x) * k, static_cast<float>(e.button.y) * k}, c);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const Vec2 p{e.tfinger.x * static_cast<float>(c.screen.width),
                         e.tfinger.y * static_cast<float>(c.screen.height)};
            // Clearing the top bit keeps the id from being negative and so apart from kMouse.
            const int64_t id = static_cast<int64_t>(e.tfinger.fingerId) & 0x7fffffffffffffffLL;
            if (e.type == SDL_FINGERDOWN)
                Press(id, p, c);
            else if (e.type == SDL_FINGERMOTION)
                Move(id, p, c);
            else
                Release(id, p, c);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: Key(e.key.keysym.sym, e.type == SDL_KEYDOWN, e.key.repeat != 0, c); break;
        case SDL_TEXTINPUT: TypeText(e.text.text); break;
        case SDL_CONTROLLERDEVICEADDED:
            // Only one pad is used at a time; others are ignored while it is open. Here SDL passes
            // a device index, but on removal an instance id, hence the lookup by instance below.
            if (!pad_) pad_ = SDL_GameControllerOpen(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (pad_ && SDL_GameControllerFromInstanceID(e.cdevice.which) == pad_) {
                SDL_GameControllerClose(pad_);
                pad_ = nullptr;
                // A stick held over while the pad is unplugged would otherwise go on steering, as
                // no further axis event comes to centre it.
                padStick_ = {};
            }
            break;
        case SDL_CONTROLLERAXISMOTION: {
            const float v = static_cast<float>(e.caxis.value) / 32767.0f;
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) padStick_.x = v;
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) padStick_.y = -v;  // the stick's y runs down
            if (MenuKeys(c)) {
                // In a menu a flick of the stick moves the focus once; it moves again after the
                // stick has come back towards the middle.
                const int flick = padStick_.x > 0.6f    ? 1
                                  : padStick_.x < -0.6f ? 2
                                  : padStick_.y > 0.6f  ? 3
                                  : padStick_.y < -0.6f ? 4
                                                        : 0;
                if (flick != 0 && flick != padFlick_) {
                    Navigate(flick == 1 ? 1 : flick == 2 ? -1 : 0, flick == 3 ? -1 : flick == 4 ? 1 : 0, c);
                }
                // Between 0.3 and 0.6 the last flick is remembered, so a trembling stick does not
                // repeat it: 0.7 moves the focus, 0.5 and 0.7 again do nothing, and 0.2 on both
                // axes or less readies it for the next.
                if (flick != 0 || (std::abs(padStick_.x) < 0.3f && std::abs(padStick_.y) < 0.3f)) padFlick_ = flick;
            }
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN: Pad(e.cbutton.button, c); break;
        default: break;
    }
}

// Adds up keys, pad and on-screen stick, with x to the right and y up. Opposite keys cancel out.
// The sum is cut to length 1, so right and up together give about 0.71 each and a diagonal is no
// faster, while a gentle push keeps its smaller length.
Vec2 PlayerInput::SteerDirection() const {
    Vec2 d{static_cast<float>(right_) - static_cast<float>(left_), static_cast<float>(up_) - static_cast<float>(down_)};
    if (std::sqrt(padStick_.x * padStick_.x + padStick_.y * padStick_.y) > kDeadZone)
        d = {d.x + padStick_.x, d.y + padStick_.y};
    if (stick_.active && stick_.radius > 0) {
        const Vec2 s{(stick_.knob.x - stick_.base.x) / stick_.radius, -(stick_.knob.y - stick_.base.y) / stick_.radius};
        if (std::sqrt(s.x * s.x + s.y * s.y) > kDeadZone) d = {d.x + s.x, d.y + s.y};
    }
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    return length > 1 ? d * (1 / length) : d;
}

void PlayerInput::Steer(Engine& engine) {
    const Vec2 input = SteerDirection();
    // Relative to the view: up is where it looks, right is to its right (turned with the game's
    // own sine and cosine: the same steering on every build).
    const float c = exact::Cos(viewYaw_), s = exact::Sin(viewYaw_);
    // Turns the input by the view's yaw: at zero it passes unchanged, and at a quarter turn
    // pushing up, (0, 1), becomes (1, 0) in the world.
    const Vec2 d{c * input.x + s * input.y, -s * input.x + c * input.y};
    // Told every step while steering (a tiger that comes back hears it too), once when it stops.
    const bool still = d.x == 0 && d.y == 0;
    if (steerSent_ && still && steered_.x == 0 && steered_.y == 0) return;
    if (!hunt::Snapshot(engine)) {
        // Forgets that anything was sent, so the next hunt is told the direction at its first step
        // even when that is zero.
        steerSent_ = false;
        return;
    }
    hunt::Steer(engine, d.x, d.y);
    steered_ = d;
    steerSent_ = true;
}

UiInteraction PlayerInput::Interaction(double now) const {
    UiInteraction i;
    // A button shows as pressed only while its pointer is still on it, matching when a release
    // would click. With several held at once the last slot's button is shown.
    for (const Pointer& p : pointers_)
        if (p.down && p.holds == Holds::Button && p.inside) i.pressed = p.button.Get();
    i.focused = focused_.Get();
    // The caret is lit for the first 0.55 of each second since the focus: 2.3 seconds after it is
    // on, 2.7 seconds after it is off.
    i.caretOn = std::fmod(std::max(0.0, now - focusedAt_), 1.0) < 0.55;
    i.navFocus = navFocus_.Get();
    return i;
}

void PlayerInput::Rumble(float strength, int milliseconds) {
    if (!pad_ || milliseconds <= 0) return;
    const float s = std::clamp(strength, 0.0f, 1.0f);
    // The heavy motor carries the strength; the light one adds an edge to a strong buzz.
    const auto low = static_cast<Uint16>(std::lround(s * 0xffff));
    // Squaring keeps the light motor well behind at low strength: 0.5 gives about half power on
    // the heavy motor and a quarter on the light one, and 1 gives full power on both.
    const auto high = static_cast<Uint16>(std::lround(s * s * 0xffff));
    SDL_GameControllerRumble(pad_, low, high, static_cast<Uint32>(milliseconds));
}

// Reading also clears the counts, so each click and bite is reported once and a second call
// straight after returns empty feedback.
InputFeedback PlayerInput::TakeFeedback() {
    const InputFeedback f = feedback_;
    feedback_ = {};
    return f;
}

}  // namespace th::front
