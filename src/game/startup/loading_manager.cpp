#include "game/startup/loading_manager.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "engine/number_text.h"
#include "game/ads/ads_manager.h"

namespace th {

TH_DEFINE_COMPONENT(LoadingManager)

void LoadingManager::Describe(TypeBuilder<LoadingManager>& t) {
    t.Op("LoadScene", &LoadingManager::LoadScene);
    t.Op("LoadNewScene", &LoadingManager::LoadNewScene);
}

void LoadingManager::Fields(FieldVisitor& v) {
    TH_FIELD(v, LoadingPanel);
    TH_FIELD(v, sliderBar);
    TH_STATE(v, SceneName);
}

void LoadingManager::Awake() { instance = Handle<LoadingManager>(this); }

void LoadingManager::LoadScene(std::string Scene) {
    SceneName = std::move(Scene);
    GetEngine().SetTimeScale(1.0f);  // the panel can be started from a paused game
    if (GameObject* panel = LoadingPanel.Get()) panel->SetActive(true);
    StartCoroutine(LoadNewScene(SceneName));
}

Routine LoadingManager::LoadNewScene(std::string sceneName) {
    Engine& engine = GetEngine();
    std::shared_ptr<AsyncLoad> load = engine.LoadSceneAsync(sceneName);
    load->allowSceneActivation = false;  // the take-over waits for a full bar
    currentLoad_ = load;
    engine.Log("Pro :" + LogNumber(load->Progress()));
    if (sliderBar.Empty()) engine.LogError("LoadingManager: sliderBar is missing; " + sceneName + " cannot take over");

    while (!load->IsDone()) {
        // The bar is display only: it is set without its change notification, so whatever the
        // designer bound to the slider's changes does not run sixty times a second.
        Slider* bar = sliderBar.Get();
        if (bar) {
            const double next = static_cast<double>(bar->Value()) + engine.DeltaTime() * kFillPerSecond;
            bar->SetValueWithoutNotify(static_cast<float>(next));  // clamped at the bar's end
        }
        if (bar && load->Progress() >= kReadyProgress && bar->Value() == 1.0f) {
            load->allowSceneActivation = true;
            // Repeats on every frame until the take-over has happened.
            if (AdsManager* ads = AdsManager::Get(engine)) ads->_DestroyCustomBannerAd();
        }
        co_await NextFrame();
    }
}

std::string LogNumber(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";

    // The shortest digits that read back as the same float, as d.ddde±x.
    char buffer[32];
    const auto [end, ec] = ShortestScientific(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc{}) return "NaN";
    std::string_view text(buffer, static_cast<size_t>(end - buffer));

    std::string out;
    if (text.front() == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    const size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e))
        if (c != '.') digits += c;
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    if (digits == "0") return out + "0";

    const int ndigits = static_cast<int>(digits.size());
    const int scale = exponent + 1;  // digits before the decimal point
    if (scale > 7 || scale < -3) {
        out += digits[0];
        if (ndigits > 1) out += "." + digits.substr(1);
        out += exponent < 0 ? "E-" : "E+";
        const int magnitude = std::abs(exponent);
        if (magnitude < 10) out += '0';
        out += std::to_string(magnitude);
    } else if (scale <= 0) {
        out += "0." + std::string(static_cast<size_t>(-scale), '0') + digits;
    } else if (scale >= ndigits) {
        out += digits + std::string(static_cast<size_t>(scale - ndigits), '0');
    } else {
        out += digits.substr(0, static_cast<size_t>(scale)) + "." + digits.substr(static_cast<size_t>(scale));
    }
    return out;
}

}  // namespace th
