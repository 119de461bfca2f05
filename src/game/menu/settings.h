// The settings panel: three graphics quality choices, the master volume slider and whether the
// phone or the pad buzzes when the tiger is hurt or makes a kill.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"
#include "engine/ui/widgets.h"

namespace th {

class Settings : public Component {
    TH_COMPONENT(Settings)
public:
    // Game Settings
    Handle<Slider> volumeSlider;
    Handle<Text> percentageText;
    Handle<Image> lowQualityText, mediumQualityText, highQualityText;
    std::string lowHiglight, lowSimple;  // sprite names
    std::string mediumHilight, mediumSimple;
    std::string highHilight, highSimple;
    Handle<Text> vibrationText;  // the vibration button's label: "Vibration: On" or "Vibration: Off"
    // The languages the game can be drawn in (content's), and the buttons that choose the language
    // and the text size; the window draws by the stored "Language" (none: the system's) and
    // "TextSize" (0 to 2).
    std::vector<std::string> languageCodes, languageNames;
    Handle<Text> languageText, textSizeText;
    static constexpr int32_t kTextSizes = 3;

    // Whether the player lets the game buzz (the stored "Vibration"; on until turned off).
    static bool VibrationOn(const Engine& engine);

    // Applies the stored "Quality" word and "Volume" without storing anything, as every launch and
    // every activation of the menu do, so that a choice holds from the start of a run and not only
    // once the panel has been opened. An absent or unknown word, or an absent volume, applies nothing.
    static void ApplyStored(Engine& engine);
    // The engine quality level of a stored word: 1, 3 or 5 for "Low", "Medium", "High"; 0 for any other.
    static int QualityLevelOf(std::string_view word);

    void SetQuality();
    void LowQuality();
    void MediumQuality();
    void HighQuality();
    void UpdateVolume();
    void ToggleVibration();
    void NextLanguage();
    void NextTextSize();

    static void Describe(TypeBuilder<Settings>& t);
    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;

private:
    void ShowPercentage(float volume);
    void ShowVibration();
    void ShowLanguage();
    void Looks(const std::string& low, const std::string& medium, const std::string& high);
};

}  // namespace th
