/*
 * Turns the stored settings into engine state and into what the panel shows. A change is written
 * to the store first and then read back by the method that applies or displays it, so the store
 * stays the single source for labels, pictures and engine. Start runs the same apply and show
 * steps when the panel comes up, while ApplyStored does only the engine's part and needs no panel.
 */
#include "game/menu/settings.h"

#include <algorithm>
#include <variant>

#include "engine/engine.h"
#include "engine/store/preference_store.h"
#include "game/progress/keys.h"

namespace th {

TH_DEFINE_COMPONENT(Settings)

void Settings::Describe(TypeBuilder<Settings>& t) {
    t.Op("SetQuality", &Settings::SetQuality);
    t.Op("LowQuality", &Settings::LowQuality);
    t.Op("MediumQuality", &Settings::MediumQuality);
    t.Op("HighQuality", &Settings::HighQuality);
    t.Op("UpdateVolume", &Settings::UpdateVolume);
    t.Op("ToggleVibration", &Settings::ToggleVibration);
    t.Op("NextLanguage", &Settings::NextLanguage);
    t.Op("NextTextSize", &Settings::NextTextSize);
}

void Settings::Fields(FieldVisitor& v) {
    TH_FIELD(v, volumeSlider);
    TH_FIELD(v, percentageText);
    TH_FIELD(v, lowQualityText);
    TH_FIELD(v, mediumQualityText);
    TH_FIELD(v, highQualityText);
    TH_FIELD(v, lowHiglight);
    TH_FIELD(v, lowSimple);
    TH_FIELD(v, mediumHilight);
    TH_FIELD(v, mediumSimple);
    TH_FIELD(v, highHilight);
    TH_FIELD(v, highSimple);
    TH_FIELD(v, vibrationText);
    TH_FIELD(v, languageCodes);
    TH_FIELD(v, languageNames);
    TH_FIELD(v, languageText);
    TH_FIELD(v, textSizeText);
}

// Brings the panel in line with the store. ShowLanguage fills in the text size label too, so there
// is no separate call for it.
void Settings::Start() {
    SetQuality();
    Engine& engine = GetEngine();
    const float volume = engine.Store().GetFloat(keys::Volume);
    engine.SetMasterVolume(volume);
    // Set as code sets it: the slider shows the stored value without storing it again.
    if (Slider* s = volumeSlider.Get()) s->SetValueWithoutNotify(volume);
    engine.Log(FormatStoreValue(StoreValue{volume}));
    ShowPercentage(volume);
    ShowVibration();
    ShowLanguage();
}

void Settings::NextLanguage() {
    // The system's language (0), then each of content's in turn (1 to n), round again.
    PreferenceStore& store = GetEngine().Store();
    // Only the code is stored, so the position in the cycle is searched for on each press. With
    // the codes "es" and "fr", a stored "es" is position 1 and moves to 2, which is
    // languageCodes[1], "fr"; from there (2 + 1) % 3 is 0, the system's language.
    const auto at = std::find(languageCodes.begin(), languageCodes.end(), store.GetString(keys::Language));
    // A stored code that is not in the list counts as position 0, so the next press picks the
    // first language. With an empty list the cycle has one position and stays at 0.
    const size_t now = at == languageCodes.end() ? 0 : static_cast<size_t>(at - languageCodes.begin()) + 1;
    const size_t next = (now + 1) % (languageCodes.size() + 1);
    store.SetString(keys::Language, next == 0 ? std::string() : languageCodes[next - 1]);
    ShowLanguage();
}

void Settings::NextTextSize() {
    PreferenceStore& store = GetEngine().Store();
    // Clamped before the step, so an out-of-range value rejoins the cycle: a stored 7 counts as 2
    // and wraps to 0, a stored -4 counts as 0 and moves to 1.
    const int32_t now = std::clamp(store.GetInt(keys::TextSize), 0, kTextSizes - 1);
    store.SetInt(keys::TextSize, (now + 1) % kTextSizes);
    ShowLanguage();
}

void Settings::ShowLanguage() {
    const PreferenceStore& store = GetEngine().Store();
    const std::string code = store.GetString(keys::Language);
    std::string name = "System";
    // Stops at the shorter of the two lists, so a code without a matching name is not looked up
    // and the label keeps "System".
    for (size_t i = 0; i < languageCodes.size() && i < languageNames.size(); ++i)
        if (languageCodes[i] == code) name = languageNames[i];
    if (Text* t = languageText.Get()) t->text = "Language: " + name;
    // Needs one word per text size: raising kTextSizes without adding a word here would leave a
    // null entry for the label to read. The clamp below keeps a bad stored value inside the array.
    static constexpr const char* kSizes[kTextSizes] = {"Normal", "Large", "Larger"};
    if (Text* t = textSizeText.Get())
        t->text = std::string("Text size: ") + kSizes[std::clamp(store.GetInt(keys::TextSize), 0, kTextSizes - 1)];
}

// An absent key counts as on, and so does any value other than 0.
bool Settings::VibrationOn(const Engine& engine) { return engine.Store().GetInt(keys::Vibration, 1) != 0; }

void Settings::ToggleVibration() {
    Engine& engine = GetEngine();
    engine.Store().SetInt(keys::Vibration, VibrationOn(engine) ? 0 : 1);
    ShowVibration();
}

void Settings::ShowVibration() {
    if (Text* t = vibrationText.Get()) t->text = VibrationOn(GetEngine()) ? "Vibration: On" : "Vibration: Off";
}

// Sets all three pictures together, so that choosing one quality also takes the highlight off the
// previous one.
void Settings::Looks(const std::string& low, const std::string& medium, const std::string& high) {
    if (Image* i = lowQualityText.Get()) i->sprite = low;
    if (Image* i = mediumQualityText.Get()) i->sprite = medium;
    if (Image* i = highQualityText.Get()) i->sprite = high;
}

// The 0 for an unknown word doubles as "nothing to apply": both callers test for it before they
// touch the engine.
int Settings::QualityLevelOf(std::string_view word) {
    if (word == keys::kQualityLow) return 1;
    if (word == keys::kQualityMedium) return 3;
    if (word == keys::kQualityHigh) return 5;
    return 0;
}

void Settings::ApplyStored(Engine& engine) {
    const PreferenceStore& store = engine.Store();
    if (const int level = QualityLevelOf(store.GetString(keys::Quality))) engine.SetQualityLevel(level);
    // Find is used instead of GetFloat so that an absent volume can be told from a stored one. The
    // type test comes before std::get, which would throw if the key held another type.
    if (const StoreValue* volume = store.Find(keys::Volume); volume && std::holds_alternative<float>(*volume))
        engine.SetMasterVolume(std::get<float>(*volume));
}

// Applies the word already in the store; it takes no choice of its own. Start and the three
// quality buttons all end up here.
void Settings::SetQuality() {
    Engine& engine = GetEngine();
    const int level = QualityLevelOf(engine.Store().GetString(keys::Quality));
    if (level == 0) return;  // any other word applies nothing and changes no button
    engine.SetQualityLevel(level);
    if (level == 1) Looks(lowHiglight, mediumSimple, highSimple);
    if (level == 3) Looks(lowSimple, mediumHilight, highSimple);
    if (level == 5) Looks(lowSimple, mediumSimple, highHilight);
}

void Settings::LowQuality() {
    // Stored before the call, because SetQuality reads the word back from the store. The other two
    // quality buttons depend on the same order.
    GetEngine().Store().SetString(keys::Quality, keys::kQualityLow);
    SetQuality();
}

void Settings::MediumQuality() {
    GetEngine().Store().SetString(keys::Quality, keys::kQualityMedium);
    SetQuality();
}

void Settings::HighQuality() {
    GetEngine().Store().SetString(keys::Quality, keys::kQualityHigh);
    SetQuality();
}

void Settings::UpdateVolume() {
    const Slider* s = volumeSlider.Get();
    if (!s) return;
    Engine& engine = GetEngine();
    // The slider's value goes to the store first; the engine and the label then use what the store
    // returns, as they do in Start.
    engine.Store().SetFloat(keys::Volume, s->Value());
    const float volume = engine.Store().GetFloat(keys::Volume);
    engine.SetMasterVolume(volume);
    ShowPercentage(volume);
}

void Settings::ShowPercentage(float volume) {
    // Truncated toward zero; a stored volume far outside 0 to 1 (or not a number) stops at the
    // integer's ends (0 for not a number) instead of overflowing the conversion.
    const float percent = volume * 100.0f;
    // Only a NaN differs from itself, so the first test catches it before the comparisons, which
    // would all be false for it. A volume of 0.456 gives about 45.6 and shows "45".
    const int64_t shown = !(percent == percent)       ? 0
                          : percent >= 2147483647.0f  ? 2147483647
                          : percent <= -2147483648.0f ? -2147483648LL
                                                      : static_cast<int64_t>(percent);
    if (Text* t = percentageText.Get()) t->text = std::to_string(shown);
}

}  // namespace th
