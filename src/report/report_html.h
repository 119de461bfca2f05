// report.html: the balance report as one page a designer opens in a browser. Everything is in the
// page (styles and SVG charts); it loads nothing and runs no script.
#pragma once

#include <string>

#include "report/report_stats.h"

namespace th::sim {

std::string ReportHtml(const Analysis& a);

}  // namespace th::sim
