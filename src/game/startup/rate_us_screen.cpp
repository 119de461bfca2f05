/*
 * Drives the rating dialog: a star tap redraws the row and rebinds the OK button, which then
 * either closes the dialog or opens the store page. Both endings hide the panel and add one to the
 * same stored rating counter.
 */
#include "game/startup/rate_us_screen.h"

#include "engine/engine.h"
#include "engine/store/preference_store.h"
#include "game/progress/keys.h"

namespace th {

TH_DEFINE_COMPONENT(RateUsScreen)

void RateUsScreen::Describe(TypeBuilder<RateUsScreen>& t) {
    t.Op("ShowRateUs", &RateUsScreen::ShowRateUs);
    t.Op("RateStar", &RateUsScreen::RateStar);
    t.Op("FillAllToggles", &RateUsScreen::FillAllToggles);
    t.Op("EmptyAllToggles", &RateUsScreen::EmptyAllToggles);
    t.Op("HidePanel", &RateUsScreen::HidePanel);
    t.Op("RateUsOpenLink", &RateUsScreen::RateUsOpenLink);
}

void RateUsScreen::Fields(FieldVisitor& v) {
    TH_FIELD(v, rateUsPanel);
    TH_FIELD(v, starsImages);
    TH_FIELD(v, okayButton);
    TH_FIELD(v, RateUS);
}

void RateUsScreen::Awake() {
    if (!instance) instance = Handle<RateUsScreen>(this);
}

void RateUsScreen::ShowRateUs() {
    // Needed because RateUsOpenLink closes the panel with its stars still lit.
    EmptyAllToggles();
    Show(rateUsPanel, true);
}

void RateUsScreen::RateStar(int32_t id) {
    if (Button* ok = okayButton.Get()) {
        ok->GetObject().SetActive(false);
        ok->GetObject().SetActive(true);
        // The latest tap decides what OK does: the action of an earlier tap is taken off first.
        ok->onClick.Remove(*this, "HidePanel");
        ok->onClick.Remove(*this, "RateUsOpenLink");
        // Ids count from zero: 0 to 2 are one to three stars and close the dialog, 3 and up open
        // the store page.
        ok->onClick.Add(*this, id < 3 ? "HidePanel" : "RateUsOpenLink");
    }
    FillAllToggles(id);
}

void RateUsScreen::FillAllToggles(int32_t id) {
    EmptyAllToggles();
    // The size is made signed before the subtraction, so an empty list gives -1 and the loop below
    // does not run. With five stars, id 7 is cut to 4: the error is logged and all five light up.
    // A negative id lights none and logs nothing.
    const int32_t last = std::min<int32_t>(id, static_cast<int32_t>(starsImages.size()) - 1);
    if (last != id) {
        GetEngine().LogError("RateUsScreen: star " + std::to_string(id) + " is beyond the " +
                             std::to_string(starsImages.size()) + " stars");
    }
    for (int32_t i = 0; i <= last; ++i) Show(starsImages[static_cast<size_t>(i)], true);
}

void RateUsScreen::EmptyAllToggles() {
    for (const auto& star : starsImages) Show(star, false);
}

void RateUsScreen::HidePanel() {
    Show(rateUsPanel, false);
    PreferenceStore& store = GetEngine().Store();
    // Written only while it is still 0, so another stored value is kept.
    if (store.GetInt(keys::RateUsPanel) == 0) store.SetInt(keys::RateUsPanel, 1);
    EmptyAllToggles();
    store.SetInt(keys::RatingCounter, store.GetInt(keys::RatingCounter) + 1);
}

void RateUsScreen::RateUsOpenLink() {
    GetEngine().OpenURL(RateUS);
    Show(rateUsPanel, false);
    PreferenceStore& store = GetEngine().Store();
    store.SetInt(keys::RatingCounter, store.GetInt(keys::RatingCounter) + 1);
}

}  // namespace th
