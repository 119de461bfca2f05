// The splash: the start-up screen that hands over to the next scene after two and a half seconds,
// switching the screen to never-sleep and clearing three per-launch flags on its way.
#pragma once

#include <string>

#include "engine/object.h"
#include "engine/run_static.h"
#include "engine/ui/widgets.h"

namespace th {

class Splash : public Component {
    TH_COMPONENT(Splash)
public:
    static inline RunHandle<Splash> instance;  // the splash that is active

    std::string LoadingSceneName;  // the scene the splash hands over to
    Handle<Slider> sliderBar;      // shown when the hand-over begins; nothing moves it
    bool loading = false;          // the two-second wait has ended
    bool loadScene = false;        // the hand-over has begun

    Routine LoadScene();                       // waits 2 seconds, then sets `loading`
    Routine LoadScene(std::string sceneName);  // waits 0.5 seconds, then loads the scene

    static void Describe(TypeBuilder<Splash>& t);
    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;
    void Update() override;
};

}  // namespace th
