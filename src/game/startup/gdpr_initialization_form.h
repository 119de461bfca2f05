// The consent-form flow: beside the consent gate and independent of it, it asks the advertising
// SDK's consent module whether a user-consent form is required and shows that form when it is,
// again after every dismissal for as long as the status stays required.
//
// Each step is the completion callback of the one before:
//   Start -> OnConsentInfoUpdated -> LoadConsentForm -> OnLoadConsentForm -> OnShowForm -> LoadConsentForm
// A module error ends the flow with an error line (the module's error text). The callbacks hold a
// handle to the flow, so one that arrives after the flow's object is gone does nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/object.h"
#include "sdk/consent_module.h"

namespace th {

class GDPRInitilizationForm : public Component {
    TH_COMPONENT(GDPRInitilizationForm)
public:
    // Designer setting: the hashed identifier of a test device, 32 upper-case hexadecimal
    // characters. A malformed one is logged as an error and left out of the request.
    std::string testDeviceHashedId = "A1B2C3D4E5F60718293A4B5C6D7E8F90";

    // The consent form that the module loaded last (owned by the module; kept only to show it).
    Handle<ConsentForm> _consentForm;

    void OnConsentInfoUpdated(std::optional<ConsentModuleError> error);
    void LoadConsentForm();
    void OnLoadConsentForm(ConsentForm* consentForm, std::optional<ConsentModuleError> error);
    void OnShowForm(std::optional<ConsentModuleError> error);

    // The request the flow sends: not under the age of consent, debug geography EEA and the test
    // device (when well formed).
    ConsentRequestParameters BuildRequest();
    static bool IsHashedDeviceId(std::string_view id);

    static void Describe(TypeBuilder<GDPRInitilizationForm>& t);
    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;

private:
    ConsentModule* Module() const;  // null, with an error line, when the run has none
};

}  // namespace th
