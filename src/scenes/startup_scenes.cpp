// The start-up road: the splash, which also creates the objects that serve the whole run, and the
// consent gate with the first-time loading screen.
#include <string>

#include "scenes/scenes.h"
#include "scenes/ui_builder.h"
#include "startup/first_time_loading.h"
#include "startup/gdpr_initilization_form.h"
#include "startup/splash.h"
#include "startup/user_concent.h"

namespace th {

namespace {
const std::string kStartup(kStartupFile);

std::vector<std::string> Screenshots(const Content& content) {
    const nlohmann::json& shots = ArrayOf(content.Get(kStartupFile, "screenshots"), kStartup, "/screenshots");
    std::vector<std::string> out;
    for (size_t i = 0; i < shots.size(); ++i)
        out.push_back(ReadString(shots[i], kStartup, "/screenshots/" + std::to_string(i)));
    return out;
}
}  // namespace

void ValidateSplash(const Content& content) {
    Splash splash;
    content.Apply(splash, kStartupFile, "Splash");
}

void ValidateConsent(const Content& content) {
    UserConcent gate;
    content.Apply(gate, kStartupFile, "UserConcent");
    GDPRInitilizationForm form;
    content.Apply(form, kStartupFile, "GDPRInitilizationForm");
    FirstTimeLoading screen;
    content.Apply(screen, kStartupFile, "FirstTimeLoading");
    if (screen.loadingBarTexts.size() < Screenshots(content).size())
        throw ContentError(kStartup, "/FirstTimeLoading/loadingBarTexts", "expected a caption for every screenshot");
}

void BuildConsent(Engine& e, const Content& content) {
    UserConcent& gate = ui::Node(e, nullptr, "ConsentGate").AddComponent<UserConcent>();
    content.Apply(gate, kStartupFile, "UserConcent");
    GDPRInitilizationForm& form = ui::Node(e, nullptr, "ConsentForm").AddComponent<GDPRInitilizationForm>();
    content.Apply(form, kStartupFile, "GDPRInitilizationForm");

    GameObject& canvas = ui::Node(e, nullptr, "Canvas");
    // The privacy-policy canvas: the consent question and the rating prompt.
    GameObject& privacy = ui::Node(e, &canvas, "PrivacyCanvas");
    GameObject& adPanel = ui::Node(e, &privacy, "AdPanel", false);
    gate.AdPanel = Handle<GameObject>(&adPanel);
    ui::Label(e, &adPanel, "PolicyText", "We use your data to show you advertisements.");
    ui::MakeButton(e, &adPanel, "AcceptButton", gate, "Continue", OpArg{std::string("Accept")});
    ui::MakeButton(e, &adPanel, "DeclineButton", gate, "Continue", OpArg{std::string("Decline")});
    ui::MakeButton(e, &adPanel, "PolicyLink", gate, "OnClickPrivacyPolicy");
    GameObject& prompt = ui::Node(e, &privacy, "RateUsPrompt", false);
    gate.rateUsPanel = Handle<GameObject>(&prompt);
    for (int32_t stars = 1; stars <= 5; ++stars) {
        Button& b = ui::MakeButton(e, &prompt, "Star" + std::to_string(stars), gate, "RateUsPanel", stars);
        b.GetObject().GetComponent<Image>()->sprite = "star_grey";
        gate.rateUsStarBtns.emplace_back(&b);
    }
    ui::MakeButton(e, &prompt, "CancelButton", gate, "Cancel");
    GameObject& thanks = ui::Node(e, &prompt, "ThanksText", false);
    thanks.AddComponent<Text>().text = "Thank you for your feedback!";
    gate.thankxForFeedBackText = Handle<GameObject>(&thanks);
    GameObject& bar = ui::Node(e, &canvas, "LoadingBar", false);
    bar.AddComponent<Slider>();
    gate.loadingBar = Handle<GameObject>(&bar);

    // The first-time loading screen, in front of the privacy canvas until it reveals it.
    GameObject& loading = ui::Node(e, &canvas, "LoadingScreen");
    GameObject& screenObject = ui::Node(e, &loading, "FirstTimeLoading");
    FirstTimeLoading& screen = screenObject.AddComponent<FirstTimeLoading>();
    content.Apply(screen, kStartupFile, "FirstTimeLoading");
    screen.privacyPolicyCanvas = Handle<GameObject>(&privacy);
    const auto shots = Screenshots(content);
    for (size_t i = 0; i < shots.size(); ++i) {
        GameObject& shot = ui::Node(e, &screenObject, "Screenshot" + std::to_string(i), false);
        shot.AddComponent<Image>().sprite = shots[i];
        screen.screenshots.emplace_back(&shot);
    }
    screen.loadingText = Handle<Text>(&ui::Label(e, &screenObject, "Caption"));
    screen.loadingBar = Handle<Image>(&ui::Node(e, &screenObject, "Bar").AddComponent<Image>());
}

void BuildSplash(Engine& e, const Content& content) {
    CreateRunWideObjects(e, content);
    GameObject& object = ui::Node(e, nullptr, "Splash");
    Splash& splash = object.AddComponent<Splash>();
    content.Apply(splash, kStartupFile, "Splash");
    GameObject& canvas = ui::Node(e, nullptr, "Canvas");
    ui::Label(e, &canvas, "Logo", "Tiger Hunt");
    GameObject& bar = ui::Node(e, &canvas, "LoadingBar", false);
    splash.sliderBar = Handle<Slider>(&bar.AddComponent<Slider>());
}

}  // namespace th
