// The player's hands on the game: mouse and touch with the press and release of phone buttons (a
// press that leaves the button is no click), sliders dragged, the name field typed into, keys
// (arrows or WASD steer, Space bites, E switches the attack mode, Esc pauses or goes back), a game
// controller (left stick steers, A bites, X attack mode, B back, Start pause) and an on-screen
// stick for touch. Everything reaches the game through the operations scripts use: a button's
// click, a slider's slide, a field's typing, and the tiger's controls (steer, bite, attack mode);
// the platforms' overlays through their own controls.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/engine.h"
#include "front/overlay_view.h"
#include "front/ui_view.h"

namespace th::front {

// The window as input sees it.
struct Screen {
    int width = 0, height = 0;  // drawable pixels
    float pointScale = 1;       // drawable pixels per window coordinate (high-density displays)
    CanvasScale canvas;
};

// What an input has done that the window shows or plays.
struct InputFeedback {
    int clicks = 0;  // buttons clicked
    int bites = 0;
};

class PlayerInput {
public:
    struct Context {
        Engine& engine;
        AdsSdk* ads;
        ConsentModule* consent;
        const UiView& ui;
        OverlayView& overlay;
        const Screen& screen;
        bool hunt;   // the hunt is on screen: a touch on open ground is the steering stick
        double now;  // the game's real-time clock
    };

    PlayerInput();
    ~PlayerInput();
    PlayerInput(const PlayerInput&) = delete;
    PlayerInput& operator=(const PlayerInput&) = delete;

    void OnEvent(const SDL_Event& event, const Context& context);
    // Once per game step: the direction of keys, sticks and pad reaches the tiger when it changed.
    void Steer(Engine& engine);
    // The view's heading (radians from north towards east): "up" on the keys and sticks is the
    // direction the view looks. 0 (the default) is north.
    void SetViewYaw(float yaw) { viewYaw_ = yaw; }
    // Forgets every press and the focus (a new launch, a scene change).
    void Reset();

    UiInteraction Interaction(double now) const;
    // The control the keys and pad are on in a menu, if any.
    const Button* NavFocus() const { return navFocus_.Get(); }
    struct Stick {
        bool active = false;
        Vec2 base, knob;
        float radius = 0;
    };
    const Stick& TouchStick() const { return stick_; }
    Vec2 SteerDirection() const;  // x east, y north
    InputFeedback TakeFeedback();
    // Buzzes the pad in use, if any, at `strength` (0..1) for `milliseconds`.
    void Rumble(float strength, int milliseconds);

    // Clicks the shown button of that name that lies on top (the last drawn); false when none is shown.
    static bool ClickShown(Engine& engine, std::string_view name, InputFeedback* feedback = nullptr);

private:
    enum class Holds { Nothing, Button, Slider, Stick, Overlay };
    struct Pointer {
        int64_t id = 0;
        bool down = false;
        Holds holds = Holds::Nothing;
        Handle<Button> button;
        Handle<Slider> slider;
        Rect rect;
        bool inside = false;
        OverlayView::Action action = OverlayView::Action::None;
    };
    Pointer* Find(int64_t id);
    void Press(int64_t id, Vec2 p, const Context& c);
    void Move(int64_t id, Vec2 p, const Context& c);
    void Release(int64_t id, Vec2 p, const Context& c);
    void Key(SDL_Keycode key, bool down, bool repeat, const Context& c);
    void Pad(uint8_t button, const Context& c);
    void Back(const Context& c);
    // Menus by keys and pad: whether the keys move a focus over the controls (a menu, or the hunt
    // standing still under its pause panel) rather than steer.
    static bool MenuKeys(const Context& c) { return !c.hunt || c.engine.TimeScale() == 0; }
    // Moves the focus to the nearest control that way (dx, dy each -1, 0 or 1, y down), or along
    // the drawing order (Tab); a first move focuses the topmost panel's first control.
    void Navigate(int dx, int dy, const Context& c);
    void NavigateInOrder(bool back, const Context& c);
    bool PressFocus(const Context& c);  // Enter, or the pad's A: the focused control is pressed
    // The controls a focus can be on now (shown, on top where they lie, pressable).
    void Candidates(const Context& c);
    // Moves the focus to the topmost panel's first control when it is on none that can be pressed,
    // or a panel has opened above its own; true when it moved.
    bool FocusTopPanel();
    void TypeText(const char* text);
    void Backspace();
    void Focus(InputField* field, double now);
    static void SlideTo(Slider& slider, const Rect& r, float x);

    std::array<Pointer, 5> pointers_{};
    Handle<InputField> focused_;
    double focusedAt_ = 0;
    bool left_ = false, right_ = false, up_ = false, down_ = false;
    Vec2 padStick_{};
    Stick stick_;
    Vec2 steered_{};  // what the tiger was last told
    float viewYaw_ = 0;
    bool steerSent_ = false;
    SDL_GameController* pad_ = nullptr;
    InputFeedback feedback_;
    Handle<Button> navFocus_;                  // the control the keys and pad are on in a menu
    std::vector<UiView::ShownControl> shown_;  // reused: the controls shown
    std::vector<const Button*> candidates_;    // reused: those a focus can be on
    int padFlick_ = 0;                         // the stick's last flick direction, for the menus
};

}  // namespace th::front
