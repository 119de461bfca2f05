// The in-game rating dialog: the player lights one to five stars, and OK closes the dialog (one to
// three stars) or opens the store page (four or five).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/run_static.h"
#include "engine/ui/widgets.h"

namespace th {

class RateUsScreen : public Component {
    TH_COMPONENT(RateUsScreen)
public:
    static inline RunHandle<RateUsScreen> instance;  // a live rate-us panel

    Handle<GameObject> rateUsPanel;
    std::vector<Handle<GameObject>> starsImages;  // the lit stars, first = one star
    Handle<Button> okayButton;
    std::string RateUS;  // the store page opened for a high rating

    void ShowRateUs();
    void RateStar(int32_t id);
    void FillAllToggles(int32_t id);
    void EmptyAllToggles();
    void HidePanel();
    void RateUsOpenLink();

    static void Describe(TypeBuilder<RateUsScreen>& t);
    void Fields(FieldVisitor& v) override;

protected:
    void Awake() override;
};

}  // namespace th
