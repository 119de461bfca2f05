// The start-up road: the splash, which also creates the objects that serve the whole run, and the
// consent gate with the first-time loading screen.
#include <string>

#include "game/startup/first_time_loading.h"
#include "game/startup/gdpr_initialization_form.h"
#include "game/startup/splash.h"
#include "game/startup/user_consent.h"
#include "scenes/scenes.h"
#include "scenes/ui_builder.h"

namespace th {

// Builds two sibling branches under one canvas, the privacy canvas and the loading screen. The
// gate and the form stand on parentless nodes of their own, so they are not part of either branch.
void BuildConsent(Engine& e, const GameContent& content) {
    const StartupContent& startup = content.startup;
    // Created before the interface because the buttons below bind to this component as their click
    // target. The panel and star handles are filled in as each object comes into being.
    UserConcent& gate = ui::Node(e, nullptr, "ConsentGate").AddComponent<UserConcent>();
    startup.consent.ApplyTo(gate);
    GDPRInitilizationForm& form = ui::Node(e, nullptr, "ConsentForm").AddComponent<GDPRInitilizationForm>();
    startup.consentForm.ApplyTo(form);

    GameObject& canvas = ui::Node(e, nullptr, "Canvas");
    // The privacy-policy canvas: the consent question and the rating prompt.
    GameObject& privacy = ui::Node(e, &canvas, "PrivacyCanvas");
    // Built hidden, as are the rating prompt and the loading bar; the gate receives a handle to
    // each of them.
    GameObject& adPanel = ui::Node(e, &privacy, "AdPanel", false);
    gate.AdPanel = Handle<GameObject>(&adPanel);
    ui::Label(e, &adPanel, "PolicyText", "We use your data to show you advertisements.");
    // The question must be answered: the panel says so (it has no close control).
    ui::Label(e, &adPanel, "AnswerNote", "Please choose Accept or Decline to go on.");
    // Accept and Decline run the same operation and differ only in the text argument. The
    // operation is named by a string, so renaming it in the gate means changing it here too.
    ui::MakeButton(e, &adPanel, "AcceptButton", gate, "Continue", OpArg{std::string("Accept")});
    ui::MakeButton(e, &adPanel, "DeclineButton", gate, "Continue", OpArg{std::string("Decline")});
    ui::MakeButton(e, &adPanel, "PolicyLink", gate, "OnClickPrivacyPolicy");
    GameObject& prompt = ui::Node(e, &privacy, "RateUsPrompt", false);
    gate.rateUsPanel = Handle<GameObject>(&prompt);
    // The star number is the click argument, while the list counts from 0: Star3 sends 3 and sits
    // at rateUsStarBtns[2]. The buttons must be added in rising order to keep that match.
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
    startup.firstTimeLoading.ApplyTo(screen);
    screen.privacyPolicyCanvas = Handle<GameObject>(&privacy);
    // One hidden image per content entry, appended in content order; an empty list adds no
    // screenshots.
    for (size_t i = 0; i < startup.screenshots.size(); ++i) {
        GameObject& shot = ui::Node(e, &screenObject, "Screenshot" + std::to_string(i), false);
        shot.AddComponent<Image>().sprite = startup.screenshots[i];
        screen.screenshots.emplace_back(&shot);
    }
    // No text is passed, so the caption starts empty.
    screen.loadingText = Handle<Text>(&ui::Label(e, &screenObject, "Caption"));
    screen.loadingBar = Handle<Image>(&ui::Node(e, &screenObject, "Bar").AddComponent<Image>());
}

void BuildSplash(Engine& e, const GameContent& content) {
    // Runs before any splash object is created, so the run-wide objects already exist when the
    // splash is set up.
    CreateRunWideObjects(e, content);
    GameObject& object = ui::Node(e, nullptr, "Splash");
    Splash& splash = object.AddComponent<Splash>();
    content.startup.splash.ApplyTo(splash);
    GameObject& canvas = ui::Node(e, nullptr, "Canvas");
    ui::Label(e, &canvas, "Logo", "Tiger Hunt");
    // The node is hidden, but its slider is added right away and the splash holds the Slider
    // itself, where the consent gate holds the bar's GameObject.
    GameObject& bar = ui::Node(e, &canvas, "LoadingBar", false);
    splash.sliderBar = Handle<Slider>(&bar.AddComponent<Slider>());
}

}  // namespace th
