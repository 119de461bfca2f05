// The start-up road: the splash, which also creates the objects that serve the whole run, and the
// consent gate with the first-time loading screen.
#include <string>

#include "scenes/scenes.h"
#include "scenes/ui_builder.h"
#include "startup/splash.h"

namespace th {

void ValidateSplash(const Content& content) {
    Splash splash;
    content.Apply(splash, kStartupFile, "Splash");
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
