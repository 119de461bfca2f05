// The consent gate: the start-up screen on which the player answers the privacy policy once, and
// on later launches a rate-us prompt (once per run) until a four- or five-star answer. When the
// player has answered, or there is nothing to answer, the gate hands over to build index 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/object.h"
#include "engine/ui/widgets.h"

namespace th {

class UserConcent : public Component {
    TH_COMPONENT(UserConcent)
public:
    // Set once the start-up rating check has run in this run; survives scene changes and starts
    // false with every application run.
    static inline RunStatic<bool> mainMenuCallingCounterl{false};

    // ---- designer settings (the scene wires the references) ---------------------------------------
    Handle<GameObject> AdPanel;  // the privacy-policy panel: consent buttons and the policy link
    Handle<GameObject> rateUsPanel;
    std::vector<Handle<Button>> rateUsStarBtns;  // first = one star; each carries an Image
    std::string yellowStarSprite;                // the filled star's sprite name
    Handle<GameObject> thankxForFeedBackText;    // the thank-you message for a low rating
    Handle<GameObject> loadingBar;               // shown while the hand-over is pending
    std::string gameTitle;                       // prefix of the finished-rating key (+ "RateUs")
    std::string privacyPolicyAddress = "https://tigerhunt.example/privacy";
    // Scheme and host of the store, without a trailing slash; the page is
    // storeHost + "/store/apps/details?id=" + the application identifier.
    std::string storeHost = "https://play.google.com";

    // ---- run-time state ----------------------------------------------------------------------------
    int32_t npaTempValue = 1;  // the last value written to "npa"

    // ---- operations (bound by the scene; the start check is the Start hook) ------------------------
    void AlreadyRateUsDoneOrNot();
    void Continue(const std::string& concentNameString);  // "Accept" accepts, anything else declines
    void OnClickPrivacyPolicy();
    void RateUsPanel(int32_t buttonNo);  // the number of stars, 1 to 5
    void Cancel();
    Routine ThankxForFeedbackOff();
    void LoadNextScene();  // reached only through Invoke("LoadNextScene", 1.0)

    // The store page of this application.
    std::string StorePageAddress() const;

    static void Describe(TypeBuilder<UserConcent>& t);
    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;

private:
    std::string RatingKey() const;
    void ScheduleHandOver();  // shows the loading bar, then the hand-over after 1 second
};

}  // namespace th
