// The first-time loading screen: a slideshow of screenshots with one caption each and a filling
// bar for `loadingTime` seconds; two seconds after the bar is full it reveals the privacy-policy
// canvas and hides the loading screen (the parent of its own object).
#pragma once

#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/ui/widgets.h"

namespace th {

class FirstTimeLoading : public Component {
    TH_COMPONENT(FirstTimeLoading)
public:
    // Designer settings
    Handle<GameObject> privacyPolicyCanvas;       // held hidden while the screen runs
    std::vector<Handle<GameObject>> screenshots;  // the slideshow, in order
    std::vector<std::string> loadingBarTexts;     // one caption per screenshot, same order
    Handle<Text> loadingText;                     // shows the current caption
    Handle<Image> loadingBar;                     // fill 0 to 1
    float loadingTime = 10.0f;                    // seconds of the slideshow and of the bar's fill

    static constexpr double kRevealDelaySeconds = 2.0;  // from the full bar to the canvas

    Routine LoadObjects();
    Routine FillCoroutine();
    Routine DisableLoading();

    static void Describe(TypeBuilder<FirstTimeLoading>& t);
    void Fields(FieldVisitor& v) override;

protected:
    void Awake() override;  // hides an active privacy-policy canvas
    void Start() override;  // empties the bar, starts LoadObjects and FillCoroutine side by side
};

}  // namespace th
