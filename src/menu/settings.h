// The settings panel: three graphics quality choices and the master volume slider.
#pragma once

#include <string>

#include "platform/engine/object.h"
#include "platform/ui/widgets.h"

namespace th {

class Settings : public Component {
    TH_COMPONENT(Settings)
public:
    // Game Settings
    Handle<Slider> volumeSlider;
    Handle<Text> percentageText;
    Handle<Image> lowQualityText, mediumQualityText, highQualityText;
    std::string lowHiglight, lowSimple;        // sprite names
    std::string mediumHilight, mediumSimple;
    std::string highHilight, highSimple;

    void SetQuality();
    void LowQuality();
    void MediumQuality();
    void HighQuality();
    void UpdateVolume();

    static void Describe(TypeBuilder<Settings>& t);
    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;

private:
    void ShowPercentage(float volume);
    void Looks(const std::string& low, const std::string& medium, const std::string& high);
};

}  // namespace th
