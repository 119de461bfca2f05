/*
 * Registers the interface components, plays an audio source through the engine and moves sliders.
 */
#include "platform/ui/widgets.h"

#include "platform/engine/engine.h"

namespace th {

TH_DEFINE_COMPONENT(Text)
TH_DEFINE_COMPONENT(Image)
TH_DEFINE_COMPONENT(Slider)
TH_DEFINE_COMPONENT(Button)
TH_DEFINE_COMPONENT(CanvasGroup)
TH_DEFINE_COMPONENT(InputField)
TH_DEFINE_COMPONENT(AudioSource)
TH_DEFINE_COMPONENT(PanelCloser)

void AudioSource::Play() { GetEngine().PlaySound(GetObject()); }

void Slider::Slide(float v) {
    const float clamped = std::clamp(v, minValue, maxValue);
    // Compared after clamping: at value 1 in a range of 0 to 1, sliding to 1.5 raises no event.
    if (clamped == value) return;
    value = clamped;
    onValueChanged.Invoke(OpArg{value});
}

}  // namespace th
