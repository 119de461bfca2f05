// Widget state of the user interface: what a screen would draw and what a player can press.
#pragma once

#include <algorithm>
#include <string>

#include "engine/binding.h"
#include "engine/object.h"

namespace th {

class Text : public Component {
    TH_COMPONENT(Text)
public:
    enum class Align { Left, Center, Right };

    std::string text;
    Color color;
    float fontSize = 24.0f;  // the height of a line, in the canvas's reference units
    Align alignment = Align::Center;
    void Fields(FieldVisitor& v) override {
        TH_FIELD(v, text);
        TH_FIELD(v, color);
    }
};

class Image : public Component {
    TH_COMPONENT(Image)
public:
    std::string sprite;  // sprites are named in content
    Color color;
    void SetFill(float f) { fillAmount = std::clamp(f, 0.0f, 1.0f); }
    float Fill() const { return fillAmount; }
    void Fields(FieldVisitor& v) override {
        TH_FIELD(v, sprite);
        TH_FIELD(v, color);
        TH_STATE(v, fillAmount);
    }

private:
    float fillAmount = 1.0f;
};

class Slider : public Component {
    TH_COMPONENT(Slider)
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    Signal onValueChanged;
    float Value() const { return value; }
    // As the player moves it: clamped, and the change binding runs when the value changes. Nothing
    // happens while something covers the screen (false).
    bool Slide(float v);
    // As code sets it: clamped, bindings run too when the value changes (as the engine's slider does).
    void SetValue(float v);
    void SetValueWithoutNotify(float v) { value = std::clamp(v, minValue, maxValue); }
    void Fields(FieldVisitor& v) override {
        TH_FIELD(v, minValue);
        TH_FIELD(v, maxValue);
        TH_STATE(v, value);
    }

private:
    float value = 0.0f;
};

struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};  // while the player holds it down
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    void Fields(FieldVisitor& v) {
        TH_FIELD(v, normalColor);
        TH_FIELD(v, pressedColor);
        TH_FIELD(v, disabledColor);
    }
};

class Button : public Component {
    TH_COMPONENT(Button)
public:
    bool interactable = true;
    ColorBlock colors;
    Signal onClick;
    // A player's click: runs the click bindings when the button is interactable and nothing covers
    // the screen; false when the click did not reach the button.
    bool Click();
    void Fields(FieldVisitor& v) override {
        TH_FIELD(v, interactable);
        TH_FIELD(v, colors);
    }
};

class CanvasGroup : public Component {
    TH_COMPONENT(CanvasGroup)
public:
    float alpha = 1.0f;
    void Fields(FieldVisitor& v) override { TH_FIELD(v, alpha); }
};

class InputField : public Component {
    TH_COMPONENT(InputField)
public:
    Signal onValueChanged;
    float fontSize = 24.0f;  // as a text's, in the canvas's reference units
    const std::string& Value() const { return text; }
    // As the player types: replaces the text and runs the change binding. Nothing happens while
    // something covers the screen (false).
    bool Type(std::string newText);
    void Fields(FieldVisitor& v) override { TH_STATE(v, text); }

private:
    std::string text;
};

// Writes `value` into the text, when it is still there.
inline void SetText(const Handle<Text>& text, std::string value) {
    if (Text* t = text.Get()) t->text = std::move(value);
}
// Shows or hides the object, when it is still there.
inline void Show(const Handle<GameObject>& object, bool shown) {
    if (GameObject* o = object.Get()) o->SetActive(shown);
}

// A close control's action: hides `panel`.
class PanelCloser : public Component {
    TH_COMPONENT(PanelCloser)
public:
    Handle<GameObject> panel;
    void Close() { Show(panel, false); }
    static void Describe(TypeBuilder<PanelCloser>& t) { t.Op("Close", &PanelCloser::Close); }
    void Fields(FieldVisitor& v) override { TH_FIELD(v, panel); }
};

// A tiger in the coat of `material` standing in its object's rectangle on a small lit stage before
// a forest, turning slowly (the window draws it in 3D; headless it is only there).
class ModelView : public Component {
    TH_COMPONENT(ModelView)
public:
    std::string material;     // the coat, as the skins and rival tigers name it
    float turnSpeed = 24.0f;  // degrees a second
    void Fields(FieldVisitor& v) override {
        TH_FIELD(v, material);
        TH_FIELD_IN(v, turnSpeed, -kFastestTurn, kFastestTurn);
    }
};

// Plays a sound on its object; the engine reports which object played.
class AudioSource : public Component {
    TH_COMPONENT(AudioSource)
public:
    std::string clip;  // the sound it plays ("button"); the sound event names the clip, then the object
    // Plays the clip: the sound event "CLIP OBJECT" (the object's name alone without a clip).
    void Play();
    void Fields(FieldVisitor& v) override { TH_FIELD(v, clip); }
};

}  // namespace th
