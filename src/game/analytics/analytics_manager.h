// The analytics façade: turns the game's reports into named events (a fixed prefix joined to the
// caller's value) and hands them to the analytics SDK, or, for ZellAnalyticsEvent, to the engine's
// own analytics event call. It sits on a run-wide object and serves the whole run.
#pragma once

#include <cstdint>
#include <string>

#include "engine/object.h"
#include "engine/run_static.h"

namespace th {

class AnalyticsManager : public Component {
    TH_COMPONENT(AnalyticsManager)
public:
    static inline RunHandle<AnalyticsManager> instance;  // the run's façade, set when it first wakes

    // Operations. Numbers are written in decimal, with a minus sign when negative.
    void ADS(std::string val);                     // "ADS_" + val
    void MainMenu(std::string val);                // "MainMenu_" + val
    void Garage(std::string val);                  // "Garage_" + val
    void Levels(int32_t Level, std::string name);  // "Level_" + Level + name
    void levels(std::string name, int32_t level);  // name + level
    void test(std::string name);                   // name + "1"
    void SendCustomMessage(std::string name);      // name
    // name + levelNumber, to the engine's analytics event call (never to the SDK).
    void ZellAnalyticsEvent(std::string name, int32_t levelNumber);

    static void Describe(TypeBuilder<AnalyticsManager>& t);

protected:
    void Awake() override;

private:
    // Hands one event to the analytics SDK; without an SDK in the run, one error line and the
    // event is dropped.
    void Send(const std::string& eventName);
};

}  // namespace th
