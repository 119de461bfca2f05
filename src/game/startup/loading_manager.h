// The loading panel: a button starts it with a scene name; it loads that scene in the background,
// fills its bar at a fixed rate and lets the new scene take over only once the load is ready and
// the bar is full, so the panel stays up for at least ten seconds when the bar starts empty.
#pragma once

#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/object.h"
#include "engine/run_static.h"
#include "engine/ui/widgets.h"

namespace th {

class LoadingManager : public Component {
    TH_COMPONENT(LoadingManager)
public:
    static inline RunHandle<LoadingManager> instance;  // set when its object first becomes active

    // Designer settings
    Handle<GameObject> LoadingPanel;
    Handle<Slider> sliderBar;  // runs from 0 to 1; full means the panel may hand over
    // State
    std::string SceneName;  // the scene being loaded

    // Bar speed: a fraction of the bar per scaled second (full after 10 s from empty).
    static constexpr float kFillPerSecond = 0.1f;
    // The load's progress at which it waits for the take-over.
    static constexpr float kReadyProgress = 0.9f;

    // Bound to buttons, each passing a scene name.
    void LoadScene(std::string Scene);
    // The routine that carries out the load.
    Routine LoadNewScene(std::string sceneName);

    // The load in flight (the last one started), or null before any: for display and tests.
    std::shared_ptr<const AsyncLoad> CurrentLoad() const { return currentLoad_; }

    static void Describe(TypeBuilder<LoadingManager>& t);
    void Fields(FieldVisitor& v) override;

protected:
    void Awake() override;

private:
    std::shared_ptr<AsyncLoad> currentLoad_;
};

// A number as the game's log writes it: the shortest text that reads back as the same float, in
// fixed notation from 1E-04 up to 7 integer digits, otherwise as d.dddE+XX ("0", "0.9", "1E-05").
std::string LogNumber(float value);

}  // namespace th
