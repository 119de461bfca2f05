/*
 * Decides at start-up which panels the player sees and moves on once they are answered. Start
 * shows the policy panel while no answer is stored, then runs the rating check, which hands over
 * at once for a finished rating or may open the prompt. The answers to both panels end in
 * ScheduleHandOver, a low rating only after its thank-you message. Answers and counters live in
 * the preference store, while the flag that limits the prompt lasts for one run.
 */
#include "game/startup/user_consent.h"

#include "engine/store/preference_store.h"
#include "game/ads/ads_manager.h"
#include "game/progress/keys.h"

namespace th {

TH_DEFINE_COMPONENT(UserConcent)

void UserConcent::Describe(TypeBuilder<UserConcent>& t) {
    t.Op("AlreadyRateUsDoneOrNot", &UserConcent::AlreadyRateUsDoneOrNot);
    t.Op("Continue", &UserConcent::Continue);
    t.Op("OnClickPrivacyPolicy", &UserConcent::OnClickPrivacyPolicy);
    t.Op("RateUsPanel", &UserConcent::RateUsPanel);
    t.Op("Cancel", &UserConcent::Cancel);
    t.Op("ThankxForFeedbackOff", &UserConcent::ThankxForFeedbackOff);
    t.Op("LoadNextScene", &UserConcent::LoadNextScene);
}

void UserConcent::Fields(FieldVisitor& v) {
    TH_FIELD(v, AdPanel);
    TH_FIELD(v, rateUsPanel);
    TH_FIELD(v, rateUsStarBtns);
    TH_FIELD(v, yellowStarSprite);
    TH_FIELD(v, thankxForFeedBackText);
    TH_FIELD(v, loadingBar);
    TH_FIELD(v, gameTitle);
    TH_FIELD(v, privacyPolicyAddress);
    TH_FIELD(v, storeHost);
    TH_STATE(v, npaTempValue);
    // The class-wide flag of the run, shown with the component of the world that runs.
    if (InWorld()) v("mainMenuCallingCounterl", MakeFieldRef(mainMenuCallingCounterl.In(GetEngine()), false));
}

// The key contains the title, so changing `gameTitle` makes an earlier finished rating count as
// not done.
std::string UserConcent::RatingKey() const { return gameTitle + std::string(keys::RateUsSuffix); }

std::string UserConcent::StorePageAddress() const {
    return storeHost + "/store/apps/details?id=" + GetEngine().GetDevice().applicationId;
}

void UserConcent::ScheduleHandOver() {
    Show(loadingBar, true);
    // The operation is named by text, so a rename of the method must be carried over here and in
    // Describe.
    Invoke("LoadNextScene", 1.0);
}

// The start check.
void UserConcent::Start() {
    PreferenceStore& store = GetEngine().Store();
    const int32_t policyCheck = store.GetInt(keys::PolicyCheck, 0);
    GetEngine().Log(std::to_string(policyCheck));
    store.SetInt(keys::MainMenu, 0);
    Show(AdPanel, policyCheck == 0);
    AlreadyRateUsDoneOrNot();
}

void UserConcent::AlreadyRateUsDoneOrNot() {
    PreferenceStore& store = GetEngine().Store();
    if (store.GetString(RatingKey()) == keys::kDone) {
        ScheduleHandOver();
        return;
    }
    // On a fresh store the counter goes from 0 to 1 and no prompt appears; in the next run the
    // flag is false again, the counter goes to 2 and the prompt opens.
    const int32_t counter = store.GetInt(keys::RateUsCounter, 0);
    if (counter == 0) {  // the first counted start shows no prompt
        store.SetInt(keys::RateUsCounter, counter + 1);
        mainMenuCallingCounterl.Value() = true;
        return;
    }
    if (mainMenuCallingCounterl.Value()) return;  // the prompt was offered in this run already
    store.SetInt(keys::RateUsCounter, counter + 1);
    Show(rateUsPanel, true);
    mainMenuCallingCounterl.Value() = true;
}

void UserConcent::Continue(const std::string& concentNameString) {
    PreferenceStore& store = GetEngine().Store();
    // The comparison is exact, so "accept" in lower case counts as declining and stores 1.
    const int32_t npa = concentNameString == "Accept" ? 0 : 1;
    npaTempValue = npa;
    store.SetInt(keys::npa, npa);
    // Set for either answer: declining also settles the policy, and Start then keeps the panel
    // hidden.
    store.SetInt(keys::PolicyCheck, 1);
    store.SetInt(keys::yesprivacy, 1);
    ScheduleHandOver();
    GetEngine().Log("Continue   ...  " + std::to_string(npa));
}

void UserConcent::OnClickPrivacyPolicy() { GetEngine().OpenURL(privacyPolicyAddress); }

void UserConcent::RateUsPanel(int32_t buttonNo) {
    // Only this branch stores the finished mark; after a lower rating the prompt can return in a
    // later run.
    if (buttonNo > 3) {
        GetEngine().Store().SetString(RatingKey(), keys::kDone);
        GetEngine().OpenURL(StorePageAddress());
        Show(rateUsPanel, false);
        ScheduleHandOver();
        return;
    }
    // The walk is bounded by the buttons there are, whatever the star count.
    for (size_t i = 0; i < rateUsStarBtns.size(); ++i) {
        // Compared as signed numbers, so a zero or negative count stops at once. Three stars fill
        // buttons 0, 1 and 2.
        if (static_cast<int64_t>(i) >= buttonNo) break;
        Button* button = rateUsStarBtns[i].Get();
        Image* image = button ? button->GetObject().GetComponent<Image>() : nullptr;
        if (!image) {
            GetEngine().LogError("UserConcent: star button " + std::to_string(i) + " has no image");
            continue;
        }
        image->sprite = yellowStarSprite;
    }
    // Disabled so that another tap during the two-second message cannot start a second routine and
    // hand-over.
    for (const Handle<Button>& star : rateUsStarBtns)
        if (Button* button = star.Get()) button->interactable = false;
    Show(thankxForFeedBackText, true);
    StartCoroutine(ThankxForFeedbackOff());
}

Routine UserConcent::ThankxForFeedbackOff() {
    co_await Wait(2.0);
    Show(rateUsPanel, false);
    ScheduleHandOver();
}

void UserConcent::Cancel() {
    Show(rateUsPanel, false);
    ScheduleHandOver();
}

// The hand-over.
void UserConcent::LoadNextScene() {
    // The banner is requested before the scene change; without an ads manager the hand-over still
    // goes ahead.
    if (AdsManager* ads = AdsManager::Get(GetEngine())) ads->_ShowBannerAd();
    GetEngine().LoadScene(1);
}

}  // namespace th
