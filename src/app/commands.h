// The commands of the scenario-script language, one family to a file. The parser's verb table
// (script.cpp) names each command once; its handler below is found by the command's type, so a
// command without one does not compile. A handler returns an error message, or nothing.
//
//   commands_setup.cpp     seed, device, clock, store, set; launch, quit, crash, advance, frames
//   commands_player.cpp    tap, call, slide, type, the autoplayer; the world's kill, die and move
//   commands_platform.cpp  the ad network, the consent module and the analytics SDK, and the
//                          player's answers to them (ad close/earn/fail, consent dismiss); the
//                          window's screenshot
//   commands_expect.cpp    expect, until, mark and every expectation form
#pragma once

#include "app/run_session.h"
#include "app/script.h"

namespace th::run {

namespace cmd = script::cmd;

// ---- setting up and running ----------------------------------------------------------------------
Result Run(Session& s, const cmd::Seed& c);
Result Run(Session& s, const cmd::DeviceMemory& c);
Result Run(Session& s, const cmd::DevicePlatform& c);
Result Run(Session& s, const cmd::DeviceLoadtime& c);
Result Run(Session& s, const cmd::DevicePopulation& c);
Result Run(Session& s, const cmd::ClockSet& c);
Result Run(Session& s, const cmd::ClockShift& c);
Result Run(Session& s, const cmd::StoreWrite& c);
Result Run(Session& s, const cmd::Set& c);
Result Run(Session& s, const cmd::Launch& c);
Result Run(Session& s, const cmd::Quit& c);
Result Run(Session& s, const cmd::Crash& c);
Result Run(Session& s, const cmd::Advance& c);
Result Run(Session& s, const cmd::Frames& c);

// ---- acting as the player, and as the world ------------------------------------------------------
Result Run(Session& s, const cmd::Tap& c);
Result Run(Session& s, const cmd::Call& c);
Result Run(Session& s, const cmd::Slide& c);
Result Run(Session& s, const cmd::Type& c);
Result Run(Session& s, const cmd::Kill& c);
Result Run(Session& s, const cmd::KillRival& c);
Result Run(Session& s, const cmd::KillPrey& c);
Result Run(Session& s, const cmd::Die& c);
Result Run(Session& s, const cmd::MovePlayer& c);
Result Run(Session& s, const cmd::Autoplay& c);

// ---- the platforms -------------------------------------------------------------------------------
Result Run(Session& s, const cmd::AdsInit& c);
Result Run(Session& s, const cmd::AdsFill& c);
Result Run(Session& s, const cmd::AdsLatency& c);
Result Run(Session& s, const cmd::AdsCap& c);
Result Run(Session& s, const cmd::AdsStale& c);
Result Run(Session& s, const cmd::AdClose& c);
Result Run(Session& s, const cmd::AdEarn& c);
Result Run(Session& s, const cmd::AdFail& c);
Result Run(Session& s, const cmd::ConsentStatus& c);
Result Run(Session& s, const cmd::ConsentForm& c);
Result Run(Session& s, const cmd::ConsentError& c);
Result Run(Session& s, const cmd::ConsentDismiss& c);
Result Run(Session& s, const cmd::AnalyticsStatus& c);
Result Run(Session& s, const cmd::Screenshot& c);
Result Run(Session& s, const cmd::Focus& c);
Result Run(Session& s, const cmd::Click& c);
Result Run(Session& s, const cmd::Steer& c);
Result Run(Session& s, const cmd::ConsentAnswer& c);

// ---- expectations --------------------------------------------------------------------------------
Result Run(Session& s, const cmd::Expect& c);
Result Run(Session& s, const cmd::Until& c);
Result Run(Session& s, const cmd::Mark& c);
// Whether `e` holds now: nothing, or what was found instead.
Result Check(const Session& s, const script::Expectation& e);

// Carries out one command.
inline Result Run(Session& s, const script::Command& command) {
    return std::visit([&s](const auto& c) { return Run(s, c); }, command);
}

}  // namespace th::run
