/*
 * Runs the consent flow as a chain of module callbacks: each step starts one request and returns,
 * and the callback re-enters the component through a handle. The module is looked up again at each
 * step, so a run without one stops there. The chain ends on an error, when no form is available,
 * or when a loaded form's status is not Required; a dismissal without an error leads back to
 * loading.
 */
#include "game/startup/gdpr_initialization_form.h"

#include <algorithm>
#include <utility>

#include "engine/engine.h"

namespace th {

TH_DEFINE_COMPONENT(GDPRInitilizationForm)

void GDPRInitilizationForm::Describe(TypeBuilder<GDPRInitilizationForm>& t) {
    // The other steps take the module's results and are reached only as its callbacks.
    t.Op("LoadConsentForm", &GDPRInitilizationForm::LoadConsentForm);
}

// `_consentForm` is not listed: the field table holds object and component references only.
void GDPRInitilizationForm::Fields(FieldVisitor& v) { TH_FIELD(v, testDeviceHashedId); }

// The length test also turns away an empty string. Lower-case `a` to `f` fail as well: the
// identifier is rejected, not converted.
bool GDPRInitilizationForm::IsHashedDeviceId(std::string_view id) {
    return id.size() == 32 &&
           std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

ConsentModule* GDPRInitilizationForm::Module() const {
    auto* module = GetEngine().GetService<ConsentModule>();
    if (!module) GetEngine().LogError("GDPRInitilizationForm: no consent module in this run");
    return module;
}

// A malformed identifier costs only the test device; the request still goes out with the age tag
// and the debug geography.
ConsentRequestParameters GDPRInitilizationForm::BuildRequest() {
    ConsentRequestParameters request;
    request.tagForUnderAgeOfConsent = false;
    request.consentDebugSettings.debugGeography = DebugGeography::EEA;
    if (IsHashedDeviceId(testDeviceHashedId)) {
        request.consentDebugSettings.testDeviceHashedIds.push_back(testDeviceHashedId);
    } else {
        GetEngine().LogError("GDPRInitilizationForm: test device identifier \"" + testDeviceHashedId +
                             "\" is not 32 upper-case hexadecimal characters; it is left out");
    }
    return request;
}

// Step 1: when the object first becomes active, ask for the consent information.
void GDPRInitilizationForm::Start() {
    ConsentModule* module = Module();
    if (!module) return;
    module->RequestConsentInfoUpdate(
        BuildRequest(), [self = Handle<GDPRInitilizationForm>(this)](std::optional<ConsentModuleError> error) {
            if (GDPRInitilizationForm* flow = self.Get()) flow->OnConsentInfoUpdated(std::move(error));
        });
}

// Step 2.
void GDPRInitilizationForm::OnConsentInfoUpdated(std::optional<ConsentModuleError> error) {
    if (error) {
        GetEngine().LogError(error->message);
        return;
    }
    ConsentModule* module = Module();
    // With no form available the flow ends here without a log line, unlike the error path above.
    if (module && module->IsConsentFormAvailable()) LoadConsentForm();
}

// Step 3.
void GDPRInitilizationForm::LoadConsentForm() {
    ConsentModule* module = Module();
    if (!module) return;
    module->LoadConsentForm(
        [self = Handle<GDPRInitilizationForm>(this)](ConsentForm* form, std::optional<ConsentModuleError> error) {
            if (GDPRInitilizationForm* flow = self.Get()) flow->OnLoadConsentForm(form, std::move(error));
        });
}

// Step 4.
void GDPRInitilizationForm::OnLoadConsentForm(ConsentForm* consentForm, std::optional<ConsentModuleError> error) {
    if (error) {
        GetEngine().LogError(error->message);
        return;
    }
    // Stored before the status check, so the handle is kept even when the form is not shown.
    _consentForm = Handle<ConsentForm>(consentForm);
    ConsentModule* module = Module();
    // This check is what stops the repetition: once a dismissal has moved the status away from
    // Required, the form loaded next is kept but not shown.
    if (!module || module->ConsentStatus() != ConsentStatusValue::Required) return;
    ConsentForm* form = _consentForm.Get();
    if (!form) return;
    form->Show([self = Handle<GDPRInitilizationForm>(this)](std::optional<ConsentModuleError> showError) {
        if (GDPRInitilizationForm* flow = self.Get()) flow->OnShowForm(std::move(showError));
    });
}

// Step 5: after a dismissal the form is loaded again (and shown again while still required).
void GDPRInitilizationForm::OnShowForm(std::optional<ConsentModuleError> error) {
    if (error) {
        GetEngine().LogError(error->message);
        return;
    }
    // Goes through loading instead of showing `_consentForm` again, so that OnLoadConsentForm
    // reads the status afresh before anything appears.
    LoadConsentForm();
}

}  // namespace th
