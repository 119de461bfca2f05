// The platforms the game talks to: the ad network, the consent module and the analytics SDK. Their
// settings belong to the device and carry into every launch; the player's answers to them (closing
// an ad, earning its reward, dismissing the consent form) act on the running launch.
#include "app/commands.h"
#include "scenes/game_content.h"

namespace th::run {

namespace {

// A unit is an ad-unit identifier, a façade identifier field (the identifier it holds) or a format.
std::string AdUnit(const Session& s, const std::string& unit) {
    AdsContent ads = ReadAdsContent(*s.content);
    FieldFinder f(unit);
    ads.adsManager.Edit().Fields(f);
    if (f.found && f.result.kind == FieldKind::String)
        return AdsManager::Trimmed(*static_cast<const std::string*>(f.result.ptr));
    return unit;
}

// The player's answer to the full-screen ad on screen, through one of the network's controls.
Result AnswerAd(Session& s, const char* command, bool (AdsSdk::*control)(AdControlRefusal*)) {
    if (auto e = s.NeedRun()) return e;
    AdControlRefusal refusal;
    if (!((*s.ads).*control)(&refusal)) return std::string(command) + ": " + refusal.reason;
    return std::nullopt;
}

}  // namespace

Result Run(Session& s, const cmd::AdsInit& c) {
    s.adsInit = c.mode == "fail" ? AdInitMode::Fail : c.mode == "never" ? AdInitMode::Never : AdInitMode::Ok;
    if (s.ads) s.ads->SetInitMode(s.adsInit);
    return std::nullopt;
}

Result Run(Session& s, const cmd::AdsFill& c) {
    const std::string unit = AdUnit(s, c.unit);
    s.adsFill.emplace_back(unit, c.fill);
    if (s.ads) s.ads->SetFill(unit, c.fill);
    return std::nullopt;
}

Result Run(Session& s, const cmd::AdsLatency& c) {
    s.adsLatency = c.seconds;
    if (s.ads) s.ads->SetLatency(c.seconds);
    return std::nullopt;
}

Result Run(Session& s, const cmd::AdsCap& c) {
    s.adsCap = c.on;
    if (s.ads) s.ads->SetFrequencyCap(s.AdsCap());
    return std::nullopt;
}

Result Run(Session& s, const cmd::AdsStale& c) {
    if (auto e = s.NeedRun()) return e;
    s.ads->MarkStale(AdUnit(s, c.unit));
    return std::nullopt;
}

Result Run(Session& s, const cmd::AdClose&) { return AnswerAd(s, "ad close", &AdsSdk::CloseShownAd); }
Result Run(Session& s, const cmd::AdEarn&) { return AnswerAd(s, "ad earn", &AdsSdk::EarnReward); }
Result Run(Session& s, const cmd::AdFail&) { return AnswerAd(s, "ad fail", &AdsSdk::FailShow); }

Result Run(Session& s, const cmd::ConsentStatus& c) {
    static const std::pair<const char*, ConsentStatusValue> kStatuses[] = {
        {"unknown", ConsentStatusValue::Unknown},
        {"notrequired", ConsentStatusValue::NotRequired},
        {"required", ConsentStatusValue::Required},
        {"obtained", ConsentStatusValue::Obtained}};
    for (const auto& [name, value] : kStatuses) {
        if (c.status == name) {
            s.consentStatus = value;
            if (s.consent) s.consent->SetStatus(value);
            return std::nullopt;
        }
    }
    return "consent status: expected unknown, notrequired, required or obtained";
}

Result Run(Session& s, const cmd::ConsentForm& c) {
    s.consentForm = c.available;
    if (s.consent) s.consent->SetFormAvailable(c.available);
    return std::nullopt;
}

Result Run(Session& s, const cmd::ConsentError& c) {
    const ConsentCall call = c.call == "update" ? ConsentCall::Update
                             : c.call == "load" ? ConsentCall::Load
                                                : ConsentCall::Show;
    if (s.consent && s.Running()) {  // the running game's module; otherwise the next launch's
        s.consent->FailNext(call);
    } else {
        s.consentFailures.push_back(call);
    }
    return std::nullopt;
}

Result Run(Session& s, const cmd::ConsentDismiss&) {
    if (auto e = s.NeedRun()) return e;
    if (!s.consent || !s.consent->Dismiss()) return "consent dismiss: no consent form is on screen";
    return std::nullopt;
}

Result Run(Session& s, const cmd::ConsentAnswer& c) {
    if (auto e = s.NeedRun()) return e;
    if (!s.consent || !s.consent->Answer(c.yes)) return "consent answer: no consent form is on screen";
    return std::nullopt;
}

Result Run(Session& s, const cmd::AnalyticsStatus& c) {
    s.analyticsAvailable = c.available;
    if (s.analytics) s.analytics->SetDependencyStatus(c.available);
    return std::nullopt;
}

// A picture of the window as it stands; without a window there is nothing to take, and the run
// goes on the same.
Result Run(Session& s, const cmd::Screenshot& c) {
    if (!s.options.presenter) return std::nullopt;
    if (c.file.empty()) return "screenshot: needs a file name";
    return s.options.presenter->Screenshot(s, c.file);
}

Result Run(Session& s, const cmd::Focus& c) {
    // The app goes behind another, or comes back (at once: no "Tap to continue" in a script).
    s.focused = c.back;
    return std::nullopt;
}

}  // namespace th::run
