// The advertising SDK's user-consent module, simulated: it answers whether a consent form is
// required, loads that form and shows it until the player dismisses it.
//
// The game relies on five operations: RequestConsentInfoUpdate, IsConsentFormAvailable,
// LoadConsentForm, ConsentStatus and ConsentForm::Show. Everything else here is the runner's and
// the tests' control of the simulation (status, form availability, the next call's failure, the
// player's dismissal).
//
// Delivery: every completion callback runs on the main thread, immediately, inside the call that
// asks for it (a form's Show completes later, inside Dismiss). Each call on the module is reported
// as an engine event of kind "consent" with the text "update", "load" or "show", before its
// callback runs. A callback may call the module again (the consent-form flow does: a dismissal
// loads the next form and shows it); the module is re-entrant for that.
//
// The module belongs to the device, not to a scene: it outlives scene loads, and what it holds of
// a run (loaded forms, the form on screen) is dropped when a new application run is launched.
// Callers capture handles in their callbacks, so a callback into a destroyed component does
// nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/handle.h"

namespace th {

class Engine;
class ConsentModule;

// The consent status the module reports, with the module's numeric values.
enum class ConsentStatusValue : int32_t { Unknown = 0, NotRequired = 1, Required = 2, Obtained = 3 };

// The region the module pretends the device is in, for testing the form.
enum class DebugGeography : int32_t { Disabled = 0, EEA = 1, NotEEA = 2 };

struct ConsentDebugSettings {
    DebugGeography debugGeography = DebugGeography::Disabled;
    // Hashed identifiers of the devices that get the debug behaviour (32 upper-case hex digits).
    std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
    ConsentDebugSettings consentDebugSettings;
};

// An error the module reports to a completion callback; `message` is its text.
struct ConsentModuleError {
    std::string message;
};

using ConsentCallback = std::function<void(std::optional<ConsentModuleError> error)>;

// The module's calls, as the runner names them (`consent error update|load|show`).
enum class ConsentCall { Update, Load, Show };

// A consent form that the module loaded. The module owns it: it lives while it is the module's
// latest loaded form or is on screen; hold it through a Handle<ConsentForm>.
class ConsentForm : public Referable {
public:
    // Puts the form on screen. `onDismissed` runs when the player dismisses it, with no error; or at
    // once with an error when the show fails (a simulated failure, another form already on screen).
    void Show(ConsentCallback onDismissed);

private:
    friend class ConsentModule;
    explicit ConsentForm(ConsentModule& module);
    ConsentModule* module_;
};

using ConsentFormCallback = std::function<void(ConsentForm* form, std::optional<ConsentModuleError> error)>;

class ConsentModule {
public:
    // Events go to `engine`, which must outlive the module.
    explicit ConsentModule(Engine& engine);
    ~ConsentModule();
    ConsentModule(const ConsentModule&) = delete;
    ConsentModule& operator=(const ConsentModule&) = delete;

    // ---- the operations the game uses ------------------------------------------------------------
    // Updates the consent information for `params`; `onUpdated` gets an error or none.
    void RequestConsentInfoUpdate(const ConsentRequestParameters& params, ConsentCallback onUpdated);
    bool IsConsentFormAvailable() const { return formAvailable_; }
    // Loads the consent form; `onLoaded` gets the form (replacing the previous loaded one) or an
    // error (a simulated failure, or no form available).
    void LoadConsentForm(ConsentFormCallback onLoaded);
    ConsentStatusValue ConsentStatus() const { return status_; }

    // ---- the runner's controls ---------------------------------------------------------------------
    void SetStatus(ConsentStatusValue status) { status_ = status; }        // default NotRequired
    void SetFormAvailable(bool available) { formAvailable_ = available; }  // default false
    // The next call of that kind reports an error ("consent update failed (simulated)", ...).
    // Several may be armed at once; each is used up by one call.
    void FailNext(ConsentCall call);
    // The player dismisses the form on screen: it leaves the screen and its show's callback runs
    // with no error. False (and nothing happens) when no form is on screen.
    bool Dismiss();
    // The player answers the form on screen with one of its choices (to consent or not): the
    // consent is then obtained, as the module records any answer, and the form leaves the screen as
    // a dismissal does. False (and nothing happens) when no form is on screen.
    bool Answer(bool consents);
    // The last answer given in this module's life; none before any.
    std::optional<bool> LastAnswer() const { return lastAnswer_; }
    // Drops the run's forms, the form on screen included, without running any callback. Status,
    // availability and armed failures stay. Runs by itself at every application launch.
    void NewRun();

    // ---- what a test or the runner may look at -------------------------------------------------
    const ConsentForm* FormOnScreen() const { return onScreen_; }
    const ConsentForm* LoadedForm() const { return latest_; }
    // The parameters of the last update request of this run, if any.
    const std::optional<ConsentRequestParameters>& LastRequest() const { return lastRequest_; }

    // The text of an error of `call` made to fail.
    static std::string FailureText(ConsentCall call);

private:
    friend class ConsentForm;
    void ShowForm(ConsentForm& form, ConsentCallback onDismissed);
    bool TakeFailure(ConsentCall call);
    void Prune();  // frees the forms that are neither the latest loaded one nor on screen

    Engine& engine_;
    bool answering_ = false;  // inside Answer
    ConsentStatusValue status_ = ConsentStatusValue::NotRequired;
    bool formAvailable_ = false;
    bool failUpdate_ = false, failLoad_ = false, failShow_ = false;
    std::vector<std::unique_ptr<ConsentForm>> forms_;
    ConsentForm* latest_ = nullptr;
    ConsentForm* onScreen_ = nullptr;
    ConsentCallback onDismissed_;
    std::optional<ConsentRequestParameters> lastRequest_;
    std::optional<bool> lastAnswer_;
};

}  // namespace th
