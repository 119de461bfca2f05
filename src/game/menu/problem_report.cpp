/*
 * Forwards the panel's button press to the platform as an engine event with no payload.
 */
#include "game/menu/problem_report.h"

#include "engine/engine.h"

namespace th {

TH_DEFINE_COMPONENT(ProblemReport)

void ProblemReport::Describe(TypeBuilder<ProblemReport>& t) { t.Op("Report", &ProblemReport::Report); }

void ProblemReport::Report() { GetEngine().Emit("report", ""); }

}  // namespace th
