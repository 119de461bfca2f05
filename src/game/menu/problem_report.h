// The "Report a problem" entry of the pause panel and the settings: it asks the platform to
// write a problem report (the game in a window writes a bundle into the player's data folder:
// the recording so far, the events, the store, a picture of the screen, the build).
#pragma once

#include "engine/object.h"

namespace th {

class ProblemReport : public Component {
    TH_COMPONENT(ProblemReport)
public:
    // The platform hears a "report" event.
    void Report();

    static void Describe(TypeBuilder<ProblemReport>& t);
};

}  // namespace th
