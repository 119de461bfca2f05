/*
 * Carries player input and changes from code into widget state and out through the signals. Slide,
 * Click and Type refuse while the screen is covered, then note the action if watched, and only
 * then run bindings. SetValue skips both the check and the note.
 */
#include "engine/ui/widgets.h"

#include "engine/action_text.h"
#include "engine/engine.h"

namespace th {

TH_DEFINE_COMPONENT(Text)
TH_DEFINE_COMPONENT(Image)
TH_DEFINE_COMPONENT(Slider)
TH_DEFINE_COMPONENT(Button)
TH_DEFINE_COMPONENT(CanvasGroup)
TH_DEFINE_COMPONENT(InputField)
TH_DEFINE_COMPONENT(AudioSource)
TH_DEFINE_COMPONENT(PanelCloser)
TH_DEFINE_COMPONENT(ModelView)

void AudioSource::Play() {
    const std::string& name = GetObject().name;
    // Clip "button" on object "Close" sends "button Close"; EffectForSound looks up only the word
    // before the first space.
    GetEngine().PlaySound(clip.empty() ? name : clip + " " + name);
}

namespace {
// The player's input reaches a widget only while nothing covers the screen.
bool Reachable(const Component& widget) { return widget.GetEngine().ScreenCover().empty(); }
}  // namespace

bool Slider::Slide(float v) {
    if (!Reachable(*this)) return false;
    const Engine& engine = GetEngine();
    if (engine.WatchesActions()) engine.NoteAction("slide " + GetObject().ScenePath() + " " + ActionNumber(v));
    SetValue(v);
    return true;
}

void Slider::SetValue(float v) {
    const float clamped = std::clamp(v, minValue, maxValue);
    // With maxValue 1 and the value already 1, SetValue(1.5) stops here and no binding runs.
    if (clamped == value) return;
    value = clamped;
    onValueChanged.Invoke(OpArg{value});
}

bool Button::Click() {
    if (!interactable || !Reachable(*this)) return false;
    const Engine& engine = GetEngine();
    if (engine.WatchesActions()) engine.NoteAction("click " + GetObject().ScenePath());
    onClick.Invoke();
    return true;
}

bool InputField::Type(std::string newText) {
    if (!Reachable(*this)) return false;
    // Retyping the same text counts as reached, but leaves no note and runs no binding.
    if (newText == text) return true;
    const Engine& engine = GetEngine();
    if (engine.WatchesActions()) engine.NoteAction("type " + GetObject().ScenePath() + " " + ActionText(newText));
    text = std::move(newText);
    onValueChanged.Invoke(OpArg{text});
    return true;
}

}  // namespace th
