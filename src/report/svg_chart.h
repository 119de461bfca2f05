// The charts of the balance report, drawn as inline SVG: axes with round ticks, axis labels and a
// legend on each. Every text given is escaped here; a chart with nothing to show draws its axes
// and says so.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace th::sim::svg {

// Text for HTML and SVG: & < > " ' escaped, control characters made spaces.
std::string Escape(std::string_view text);

// At most `max` characters (code points) of a UTF-8 text, ending in "…" when cut.
std::string Shorten(std::string_view text, size_t max);

// A number with a fixed number of decimals, without the C locale's say ("-0" is "0"); far beyond
// what a chart shows (1e15 and more) in scientific form.
std::string Fixed(double v, int decimals);
// The same with a thousands separator: 12,345.6.
std::string Grouped(double v, int decimals);
// A short label for a tick or a bar: 1,500, 2.5M, 0.25.
std::string Short(double v, int decimals);

// A numeric axis from lo to hi in round steps (1, 2 or 5 times a power of ten, and at least
// `minStep`), with about `ticks` ticks. An empty or upside-down range is made a sensible one.
struct Axis {
    double lo = 0, hi = 1, step = 1;
    int decimals = 0;  // the decimals a tick label needs
    std::vector<double> ticks;
};
Axis NiceAxis(double lo, double hi, int ticks, double minStep = 0);

// One entry of a legend.
struct Key {
    enum class Mark { Band, Line, Bar, Tick, Whisker } mark;
    std::string colour;
    std::string text;
};

// A line with a shaded band about it (the median with its 10th to 90th percentile).
struct BandPoint {
    double x = 0;
    bool has = false;  // false: no value at this x (the line and band break there)
    double lo = 0, mid = 0, hi = 0;
};
std::string BandChart(const std::vector<BandPoint>& points, const std::string& xLabel, const std::string& yLabel,
                      const std::vector<Key>& keys, const std::string& empty);

// A horizontal range per row (a bar from lo to hi, a tick at mid), a label at its left and a
// note at its right (under the heading `noteHeading`).
struct RangeRow {
    std::string label;
    bool has = false;  // false: the row shows `missing` instead of a range
    double lo = 0, mid = 0, hi = 0;
    std::string note;
};
std::string RangeChart(const std::vector<RangeRow>& rows, const std::string& xLabel, const std::string& noteHeading,
                       const std::string& missing, const std::vector<Key>& keys);

// Horizontal bars from 0, each optionally with a whisker from lo to hi and its value written past it.
struct BarRow {
    std::string label;
    double value = 0;
    bool whisker = false;
    double lo = 0, hi = 0;
    std::string valueText;
};
std::string BarChart(const std::vector<BarRow>& rows, const std::string& xLabel, const std::vector<Key>& keys,
                     const std::string& empty);

// Vertical bars over consecutive ranges of a numeric axis: [lo, hi) each.
struct Bin {
    double lo = 0, hi = 0;
    int64_t count = 0;
};
// Bins of a round width for values (none may be negative): about `target` of them from 0 to the
// largest value, or to `atLeast` when that is larger; `whole` for whole-number values (a bin per
// value while they are few).
std::vector<Bin> MakeBins(const std::vector<double>& values, int target, bool whole, double atLeast = 0);
std::string Histogram(const std::vector<Bin>& bins, const std::string& xLabel, const std::string& yLabel,
                      const std::vector<Key>& keys, bool whole, const std::string& empty);

}  // namespace th::sim::svg
