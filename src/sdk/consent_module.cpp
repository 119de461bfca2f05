/*
 * Simulates a consent SDK by answering every request on the spot from a few stored flags, with no
 * waiting or threads. A load creates a form owned here, showing it parks the caller's callback,
 * and a dismissal or an answer later takes that callback out and runs it. State is settled before
 * callbacks run, since they may call straight back in. Two raw pointers, to the latest form and
 * the one on screen, decide which owned forms stay alive.
 */
#include "sdk/consent_module.h"

#include <algorithm>
#include <utility>

#include "engine/engine.h"

namespace th {

ConsentForm::ConsentForm(ConsentModule& module) : Referable(module.engine_.Slots()), module_(&module) {}

void ConsentForm::Show(ConsentCallback onDismissed) { module_->ShowForm(*this, std::move(onDismissed)); }

ConsentModule::ConsentModule(Engine& engine) : engine_(engine) {
    // A launch is a new application run: the forms of the last run are gone with its process.
    engine_.AddLaunchListener(this, [this] { NewRun(); });
}

ConsentModule::~ConsentModule() { engine_.RemoveLaunchListeners(this); }

std::string ConsentModule::FailureText(ConsentCall call) {
    switch (call) {
        case ConsentCall::Update: return "consent update failed (simulated)";
        case ConsentCall::Load: return "consent load failed (simulated)";
        case ConsentCall::Show: return "consent show failed (simulated)";
    }
    return "consent call failed (simulated)";
}

void ConsentModule::FailNext(ConsentCall call) {
    switch (call) {
        case ConsentCall::Update: failUpdate_ = true; break;
        case ConsentCall::Load: failLoad_ = true; break;
        case ConsentCall::Show: failShow_ = true; break;
    }
}

// Reads and clears the flag in one step, so arming the same call twice before it happens still
// yields a single failure.
bool ConsentModule::TakeFailure(ConsentCall call) {
    bool* flag = call == ConsentCall::Update ? &failUpdate_ : call == ConsentCall::Load ? &failLoad_ : &failShow_;
    return std::exchange(*flag, false);
}

void ConsentModule::RequestConsentInfoUpdate(const ConsentRequestParameters& params, ConsentCallback onUpdated) {
    engine_.Emit("consent", "update");
    // Kept even when the update is about to report an error; the consent status is not touched
    // here.
    lastRequest_ = params;
    std::optional<ConsentModuleError> error;
    if (TakeFailure(ConsentCall::Update)) error = ConsentModuleError{FailureText(ConsentCall::Update)};
    if (onUpdated) onUpdated(std::move(error));
}

void ConsentModule::LoadConsentForm(ConsentFormCallback onLoaded) {
    engine_.Emit("consent", "load");
    std::optional<ConsentModuleError> error;
    // Tested before availability, so an armed failure is used up, and its text reported, even when
    // no form is available.
    if (TakeFailure(ConsentCall::Load)) {
        error = ConsentModuleError{FailureText(ConsentCall::Load)};
    } else if (!formAvailable_) {
        error = ConsentModuleError{"no consent form available"};
    }
    ConsentForm* form = nullptr;
    if (!error) {
        forms_.push_back(std::unique_ptr<ConsentForm>(new ConsentForm(*this)));
        // Must move to the new form before pruning. With A on screen and B loaded, loading C frees
        // B and keeps A and C.
        form = latest_ = forms_.back().get();
        Prune();
    }
    if (onLoaded) onLoaded(form, std::move(error));
}

void ConsentModule::ShowForm(ConsentForm& form, ConsentCallback onDismissed) {
    engine_.Emit("consent", "show");
    std::optional<ConsentModuleError> error;
    if (TakeFailure(ConsentCall::Show)) {
        error = ConsentModuleError{FailureText(ConsentCall::Show)};
    } else if (onScreen_) {
        error = ConsentModuleError{"a consent form is already on screen"};
    }
    if (error) {
        // A refused show leaves the form already on screen and its waiting callback untouched.
        if (onDismissed) onDismissed(std::move(error));
        return;
    }
    onScreen_ = &form;
    onDismissed_ = std::move(onDismissed);
}

bool ConsentModule::Dismiss() {
    if (!onScreen_) return false;
    if (!answering_) engine_.NoteAction("consent dismiss");
    // Taken out first: the callback may load and show the next form from inside this call.
    ConsentCallback callback = std::move(onDismissed_);
    onDismissed_ = nullptr;
    onScreen_ = nullptr;
    // Runs after the screen pointer is cleared, so a dismissed form is freed if a newer one was
    // loaded, but survives if it is still the latest.
    Prune();
    if (callback) callback(std::nullopt);
    return true;
}

bool ConsentModule::Answer(bool consents) {
    if (!onScreen_) return false;
    engine_.NoteAction(consents ? "consent answer yes" : "consent answer no");
    answering_ = true;  // the dismissal it makes is the answer's, not a line of its own
    // Status and answer are set before the dismissal so that its callback already sees them.
    status_ = ConsentStatusValue::Obtained;
    lastAnswer_ = consents;
    const bool dismissed = Dismiss();
    answering_ = false;
    return dismissed;
}

void ConsentModule::NewRun() {
    onDismissed_ = nullptr;
    onScreen_ = nullptr;
    latest_ = nullptr;
    forms_.clear();
    lastRequest_.reset();
}

void ConsentModule::Prune() {
    std::erase_if(forms_,
                  [this](const std::unique_ptr<ConsentForm>& f) { return f.get() != latest_ && f.get() != onScreen_; });
}

}  // namespace th
