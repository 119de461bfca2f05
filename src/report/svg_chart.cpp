/*
 * Draws band, range, bar and histogram charts as self-contained SVG strings. Each chart first fits
 * its axes and margins to the data, then appends shapes to a body string and wraps it with Open. A
 * Frame maps values to page units, so its axes and edges must be set before anything is placed
 * through it. Later shapes cover earlier ones, which makes the order of the calls the stacking
 * order. Labels and titles pass through Escape, while colours and extra attributes are written as
 * given. The first key colours the main shape and the second the median or whisker, with fixed
 * colours when a key is absent.
 */
#include "report/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/number_text.h"

namespace th::sim::svg {

namespace {

// The charts' size in the page's units: the width of a section's content.
constexpr double kWidth = 1040;
// Used both to draw texts and to measure them with TextWidth; the margins only fit while the two
// agree.
constexpr double kTickFont = 12, kLabelFont = 13, kLegendFont = 13, kValueFont = 12;

const char* const kInk = "#323f4b";    // axis labels, medians
const char* const kMuted = "#616e7c";  // tick labels, notes
const char* const kAxis = "#9aa5b1";
const char* const kGrid = "#e4e7eb";
const char* const kStripe = "#f5f7fa";

// Counts UTF-8 characters by skipping continuation bytes (those of the form 10xxxxxx), so a
// two-byte letter counts once.
size_t CodePoints(std::string_view s) {
    size_t n = 0;
    for (const char c : s) n += (static_cast<unsigned char>(c) & 0xc0u) != 0x80u ? 1 : 0;
    return n;
}

// About how wide a text is in the page's sans-serif face (generous, so that texts never meet:
// its letters and digits average a little over half the font size).
double TextWidth(std::string_view s, double fontSize) { return 0.58 * fontSize * static_cast<double>(CodePoints(s)); }

// A coordinate, to a tenth of a unit.
std::string C(double v) { return Fixed(v, 1); }

// Turns "1.50" into "1.5" and "2.00" into "2". Text without a point is left alone, or "100" would
// shrink to "1", and so is text with an exponent, whose zeros matter.
std::string Trimmed(std::string s) {
    if (s.find('.') == std::string::npos || s.find('e') != std::string::npos) return s;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// The smallest of 1, 2, 5 or 10 times a power of ten that is not below raw: 23 gives 50. The
// tolerance keeps a raw step that rounding left just above 0.2 from jumping to 0.5. Zero, negative
// and non-finite input gives 1, so callers can divide by the result.
double NiceStep(double raw) {
    if (!(raw > 0) || !std::isfinite(raw)) return 1;
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0})
        if (m * decade >= raw * (1 - 1e-9)) return m * decade;
    return 10 * decade;
}

int DecimalsOf(double step) {
    if (step >= 1) return 0;
    // A step of 0.05 has -log10 of about 1.3 and needs 2 decimals. Subtracting 1e-9 keeps a step
    // of 0.1 at 1 decimal when its logarithm comes out slightly high.
    return std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 12);
}

// An aggregate, so that calls to Put can list the fields in this order and leave off the tail. The
// extra field is raw attribute text and must start with a space.
struct Text {
    double x, y;
    std::string text;
    const char* anchor = "start";
    double size = kTickFont;
    const char* fill = kMuted;
    std::string extra = "";
};

// In SVG, y is the text's baseline, not its middle, which is why callers add 4 or 4.5 to centre a
// text on a line or row.
void Put(std::string& out, const Text& t) {
    out += "<text x=\"" + C(t.x) + "\" y=\"" + C(t.y) + "\" text-anchor=\"" + t.anchor + "\" font-size=\"" +
           Fixed(t.size, 0) + "\" fill=\"" + t.fill + "\"" + t.extra + ">" + Escape(t.text) + "</text>";
}

void Line(std::string& out, double x1, double y1, double x2, double y2, const std::string& stroke, double width,
          const char* extra = "") {
    out += "<line x1=\"" + C(x1) + "\" y1=\"" + C(y1) + "\" x2=\"" + C(x2) + "\" y2=\"" + C(y2) + "\" stroke=\"" +
           stroke + "\" stroke-width=\"" + Fixed(width, 1) + "\"" + extra + "/>";
}

void Rect(std::string& out, double x, double y, double w, double h, const std::string& fill, const char* extra = "") {
    // A negative size is an error in SVG, so it becomes 0 and the shape simply does not show.
    out += "<rect x=\"" + C(x) + "\" y=\"" + C(y) + "\" width=\"" + C(std::max(0.0, w)) + "\" height=\"" +
           C(std::max(0.0, h)) + "\" fill=\"" + fill + "\"" + extra + "/>";
}

std::string Open(double w, double h, const std::string& title) {
    // The viewBox equals the width and height, so one chart unit is one page unit at natural size.
    // The title stands inside a quoted attribute and needs escaping there too.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + C(w) + " " + C(h) + "\" width=\"" + C(w) +
           "\" height=\"" + C(h) + "\" role=\"img\" aria-label=\"" + Escape(title) + "\">";
}

// The legend in rows from (x, y) within `width`; returns the height it takes.
double Legend(std::string& out, const std::vector<Key>& keys, double x, double y, double width) {
    double cx = x, cy = y;
    for (const Key& k : keys) {
        // 18 for the mark and 7 for the gap; the text is placed at cx + 25 below, so these numbers
        // change together.
        const double w = 18 + 7 + TextWidth(k.text, kLegendFont);
        // The test cx > x lets a key wider than the whole row stay at the start of its row instead
        // of leaving an empty one above it.
        if (cx > x && cx + w > x + width) {
            cx = x;
            cy += 22;
        }
        const double mid = cy + 8;
        // Each mark stays within the same 18 units and is centred on mid, so the texts line up
        // whatever the mark.
        switch (k.mark) {
            case Key::Mark::Band: Rect(out, cx, mid - 6, 18, 12, k.colour, " fill-opacity=\"0.35\" rx=\"2\""); break;
            case Key::Mark::Line: Line(out, cx, mid, cx + 18, mid, k.colour, 2.5); break;
            case Key::Mark::Bar: Rect(out, cx, mid - 6, 18, 12, k.colour, " rx=\"2\""); break;
            case Key::Mark::Tick: Line(out, cx + 9, mid - 8, cx + 9, mid + 8, k.colour, 3); break;
            case Key::Mark::Whisker:
                Line(out, cx + 1, mid, cx + 17, mid, k.colour, 1.5);
                Line(out, cx + 1, mid - 5, cx + 1, mid + 5, k.colour, 1.5);
                Line(out, cx + 17, mid - 5, cx + 17, mid + 5, k.colour, 1.5);
                break;
        }
        Put(out, {cx + 25, mid + 4.5, k.text, "start", kLegendFont, kInk});
        cx += w + 24;
    }
    // A row is 22 high: keys that wrap once return 22 + 22 = 44. Callers add this to their top
    // margin.
    return keys.empty() ? 0 : cy - y + 22;
}

// The plotting area of an x-y chart and its two axes.
struct Frame {
    // In page units, where y grows downwards, so bottom is the larger number.
    double left = 0, top = 0, right = 0, bottom = 0;  // the plot's edges
    Axis x, y;
    // Both mappings divide by the axis length, so hi must be above lo. With left 100, right 900
    // and an axis from 0 to 50, the value 20 lands at 100 + 0.4 * 800 = 420.
    double X(double v) const { return left + (v - x.lo) / (x.hi - x.lo) * (right - left); }
    double Y(double v) const { return bottom - (v - y.lo) / (y.hi - y.lo) * (bottom - top); }
};

// Measures the same Short texts that Axes draws, so the left margin grows with the longest tick
// label.
double YTickWidth(const Axis& y) {
    double w = 0;
    for (const double t : y.ticks) w = std::max(w, TextWidth(Short(t, y.decimals), kTickFont));
    return w;
}

// Grid, ticks and labels of both axes, and their names.
void Axes(std::string& out, const Frame& f, const std::string& xLabel, const std::string& yLabel, double height,
          bool xGrid) {
    for (const double t : f.y.ticks) {
        const double y = f.Y(t);
        // No grid line at the lower end, since the axis line runs there.
        if (t != f.y.lo) Line(out, f.left, y, f.right, y, kGrid, 1);
        Line(out, f.left - 5, y, f.left, y, kAxis, 1);
        Put(out, {f.left - 9, y + 4, Short(t, f.y.decimals), "end"});
    }
    for (const double t : f.x.ticks) {
        const double x = f.X(t);
        if (xGrid && t != f.x.lo) Line(out, x, f.top, x, f.bottom, kGrid, 1);
        Line(out, x, f.bottom, x, f.bottom + 5, kAxis, 1);
        Put(out, {x, f.bottom + 20, Short(t, f.x.decimals), "middle"});
    }
    // Drawn after the grid so that the axis lines lie over it.
    Line(out, f.left, f.bottom, f.right, f.bottom, kAxis, 1);
    Line(out, f.left, f.top, f.left, f.bottom, kAxis, 1);
    // Measured from the bottom of the chart, not the plot; the 54 units that the charts leave
    // under f.bottom hold the tick labels and this name.
    Put(out, {(f.left + f.right) / 2, height - 10, xLabel, "middle", kLabelFont, kInk});
    // The row charts pass no name and an axis without ticks, which leaves only the vertical line.
    if (!yLabel.empty()) {
        const double cy = (f.top + f.bottom) / 2;
        // Turned to run up the axis.
        Put(out, {18, cy, yLabel, "middle", kLabelFont, kInk, " transform=\"rotate(-90 18 " + C(cy) + ")\""});
    }
}

void Empty(std::string& out, const Frame& f, const std::string& text) {
    Put(out, {(f.left + f.right) / 2, (f.top + f.bottom) / 2, text, "middle", 14, kAxis, " font-style=\"italic\""});
}

// Ticks at the round numbers within [lo, hi], keeping lo and hi as the axis's ends.
Axis TicksWithin(double lo, double hi, int ticks, double minStep) {
    Axis a;
    a.lo = lo;
    // An empty or reversed range becomes one unit long, so that Frame never divides by 0.
    a.hi = hi > lo ? hi : lo + 1;
    a.step = std::max(NiceStep((a.hi - a.lo) / std::max(1, ticks)), minStep);
    a.decimals = DecimalsOf(a.step);
    // The first multiple of the step at or above lo. An axis from -0.5 to 7.5 with 10 ticks and a
    // minimum step of 1 gets ticks 0 to 7, while its ends stay at the halves.
    const double first = std::ceil(a.lo / a.step - 1e-9);
    for (double k = first; a.ticks.size() < 200; k += 1) {
        const double t = k * a.step;
        if (t > a.hi + a.step * 1e-9) break;
        // Rounding can leave a tiny remainder or a negative zero where 0 is meant; both become a
        // plain 0.
        a.ticks.push_back(std::abs(t) < a.step * 1e-9 ? 0.0 : t);
    }
    return a;
}

}  // namespace

// Replaces both kinds of quote as well, so the result fits in element text and in quoted
// attributes alike. Text must be escaped only once, or its ampersands are escaped again.
std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default:
                // XML does not allow most control characters, and one of them would make the chart
                // unreadable to a strict parser. The cast matters where char is signed: without it
                // the bytes of UTF-8 letters would compare as below 0x20.
                if ((static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') || c == '\x7f')
                    out += ' ';
                else
                    out += c;
        }
    }
    return out;
}

// The limit counts characters and includes the ellipsis: "abcdef" with max 4 becomes "abc…".
// Spaces before the ellipsis are dropped, and max 0 still gives the ellipsis alone.
std::string Shorten(std::string_view text, size_t max) {
    if (CodePoints(text) <= max) return std::string(text);
    std::string out;
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool starts = (static_cast<unsigned char>(text[i]) & 0xc0u) != 0x80u;
        // Stops only where a new character starts, so a multi-byte letter is never cut in half.
        if (starts && ++n > (max > 0 ? max - 1 : 0)) break;
        out += text[i];
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out + "\u2026";
}

std::string Fixed(double v, int decimals) {
    // NaN and infinity are written as 0, because they would be invalid as SVG coordinates.
    if (!std::isfinite(v)) v = 0;
    char buffer[64];
    // Below this limit a number has about 16 digits before the point and at most 12 after it,
    // which fits the buffer with room to spare.
    const bool huge = std::abs(v) >= 1e15;
    const auto result = huge ? ScientificText(buffer, buffer + sizeof buffer, v, 2)
                             : FixedText(buffer, buffer + sizeof buffer, v, std::clamp(decimals, 0, 12));
    std::string s(buffer, result.ptr);
    // Drops the sign of a number that rounds to zero: -0.04 at one decimal would otherwise read
    // "-0.0".
    if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

std::string Grouped(double v, int decimals) {
    std::string s = Fixed(v, decimals);
    // Text in scientific form has no run of digits to group.
    if (s.find('e') != std::string::npos) return s;
    const size_t start = s.front() == '-' ? 1 : 0;
    size_t end = s.find('.');
    if (end == std::string::npos) end = s.size();
    // Works from the right, so positions still to come are not shifted: "1234567.8" gets a comma
    // at 4, then at 1, giving "1,234,567.8". Starting after the sign avoids "-,123".
    for (size_t i = end; i > start + 3; i -= 3) s.insert(i - 3, ",");
    return s;
}

// 999,999 is written in full, 2,500,000 as "2.5M". From a million up, the decimals argument no
// longer has a say and at most two are shown.
std::string Short(double v, int decimals) {
    const double a = std::abs(v);
    if (!std::isfinite(v) || a < 1e6) return Grouped(v, decimals);
    if (a >= 1e15) return Fixed(v, 0);
    const double unit = a >= 1e12 ? 1e12 : a >= 1e9 ? 1e9 : 1e6;
    const char* name = a >= 1e12 ? "T" : a >= 1e9 ? "B" : "M";
    return Trimmed(Fixed(v / unit, 2)) + name;
}

// Widens the range outwards to whole steps: 0 to 47 with 10 ticks has a raw step of 4.7, so a step
// of 5, and becomes 0 to 50 with 11 ticks. A minStep of 1 keeps counts from getting fractional
// ticks.
Axis NiceAxis(double lo, double hi, int ticks, double minStep) {
    if (!std::isfinite(lo)) lo = 0;
    if (!std::isfinite(hi)) hi = lo;
    if (hi < lo) std::swap(lo, hi);
    // A single value has no length to scale by, so the range is stretched to 0, or from 0 upwards
    // when the value is 0 itself.
    if (hi == lo) {
        if (lo > 0) {
            lo = 0;
        } else if (lo < 0) {
            hi = 0;
        } else {
            hi = std::max(1.0, minStep);
        }
    }
    // Far out (beyond what a double counts in whole steps), a plain two-tick axis.
    if (std::abs(lo) > 1e300 || std::abs(hi) > 1e300) {
        Axis a;
        a.lo = lo;
        a.hi = hi;
        a.step = hi - lo;
        a.ticks = {lo, hi};
        return a;
    }
    Axis a;
    a.step = std::max(NiceStep((hi - lo) / std::max(1, ticks)), minStep);
    a.decimals = DecimalsOf(a.step);
    // The tolerances keep an end that already lies on a step from moving out by another one
    // through rounding.
    a.lo = std::floor(lo / a.step + 1e-9) * a.step;
    a.hi = std::ceil(hi / a.step - 1e-9) * a.step;
    if (!(a.hi > a.lo)) a.hi = a.lo + a.step;
    const double n = std::min(200.0, std::round((a.hi - a.lo) / a.step));
    for (double k = 0; k <= n; k += 1) {
        // Multiplied afresh for each tick, so rounding errors do not add up along the axis.
        const double t = a.lo + k * a.step;
        a.ticks.push_back(std::abs(t) < a.step * 1e-9 ? 0.0 : t);
    }
    return a;
}

std::string BandChart(const std::vector<BandPoint>& points, const std::string& xLabel, const std::string& yLabel,
                      const std::vector<Key>& keys, const std::string& empty) {
    const double height = 400;
    // Starting from 0 keeps zero on the y axis. Points without values still extend x, so the chart
    // covers the whole span of the points.
    double xMax = 0, yLo = 0, yHi = 0;
    bool any = false;
    for (const BandPoint& p : points) {
        xMax = std::max(xMax, p.x);
        if (!p.has) continue;
        any = true;
        yLo = std::min({yLo, p.lo, p.mid});
        yHi = std::max({yHi, p.hi, p.mid});
    }
    Frame f;
    f.x = NiceAxis(0, xMax, 10);
    f.y = NiceAxis(yLo, yHi, 6);
    std::string body;
    // Needs f.y first, as the width of its tick labels decides the left edge; the legend in turn
    // wraps within left and right and decides the top.
    f.left = std::max(60.0, YTickWidth(f.y) + 44);
    f.right = kWidth - 24;
    f.top = Legend(body, keys, f.left, 8, f.right - f.left) + 22;
    f.bottom = height - 54;
    Axes(body, f, xLabel, yLabel, height, true);
    if (!any) Empty(body, f, empty);
    const std::string colour = keys.size() > 0 ? keys[0].colour : std::string(kAxis);
    const std::string lineColour = keys.size() > 1 ? keys[1].colour : std::string(kInk);
    // Each stretch of consecutive points with values: the band, then the median over it.
    for (size_t i = 0; i < points.size();) {
        if (!points[i].has) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < points.size() && points[j].has) ++j;
        // A lone point would give a polygon and a line of no width, so it is drawn as a thick bar
        // with a dot.
        if (j - i == 1) {
            const BandPoint& p = points[i];
            Line(body, f.X(p.x), f.Y(p.lo), f.X(p.x), f.Y(p.hi), colour, 8, " stroke-opacity=\"0.35\"");
            body +=
                "<circle cx=\"" + C(f.X(p.x)) + "\" cy=\"" + C(f.Y(p.mid)) + "\" r=\"4\" fill=\"" + lineColour + "\"/>";
        } else {
            std::string band, median;
            // The outline runs along the upper edge from left to right and back along the lower
            // edge; the other way round the polygon would cross itself. The loop test k-- > i
            // counts down to i inclusive without an unsigned index passing below 0.
            for (size_t k = i; k < j; ++k) band += C(f.X(points[k].x)) + "," + C(f.Y(points[k].hi)) + " ";
            for (size_t k = j; k-- > i;) band += C(f.X(points[k].x)) + "," + C(f.Y(points[k].lo)) + " ";
            for (size_t k = i; k < j; ++k)
                median += (k > i ? " " : "") + C(f.X(points[k].x)) + "," + C(f.Y(points[k].mid));
            band.pop_back();
            body += "<polygon points=\"" + band + "\" fill=\"" + colour + "\" fill-opacity=\"0.3\" stroke=\"none\"/>";
            body += "<polyline points=\"" + median + "\" fill=\"none\" stroke=\"" + lineColour +
                    "\" stroke-width=\"2.5\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>";
        }
        // Continues after the stretch, so points without values leave a gap instead of being
        // bridged.
        i = j;
    }
    return Open(kWidth, height, yLabel + " over " + xLabel) + body + "</svg>";
}

namespace {

// A row's label left of the plot, shortened to `chars` with the whole of it as a tooltip.
void RowLabel(std::string& body, const Frame& f, double mid, const std::string& text, size_t chars) {
    const std::string label = Shorten(text, chars);
    body += "<g>";
    // A title inside the group is what browsers show as a tooltip, and it is added only when the
    // label was cut.
    if (label != text) body += "<title>" + Escape(text) + "</title>";
    Put(body, {f.left - 12, mid + 4.5, label, "end", kLabelFont, kInk});
    body += "</g>";
}

}  // namespace

std::string RangeChart(const std::vector<RangeRow>& rows, const std::string& xLabel, const std::string& noteHeading,
                       const std::string& missing, const std::vector<Key>& keys) {
    constexpr double rowHeight = 30;
    constexpr size_t labelChars = 36;
    double labelWidth = 100, noteWidth = TextWidth(noteHeading, kTickFont);
    double xMax = 0;
    for (const RangeRow& r : rows) {
        // Measures the label as it will be drawn, after shortening, so one very long name cannot
        // squeeze the plot.
        labelWidth = std::max(labelWidth, TextWidth(Shorten(r.label, labelChars), kLabelFont));
        noteWidth = std::max(noteWidth, TextWidth(r.note, kTickFont));
        if (r.has) xMax = std::max({xMax, r.hi, r.mid});
    }
    std::string body;
    const double legend = Legend(body, keys, 16, 8, kWidth - 32);
    Frame f;
    f.x = NiceAxis(0, xMax, 8);
    // The rows are placed by hand, so this axis only has to be valid: 0 to 1, with no ticks.
    f.y = {0, 1, 1, 0, {}};
    f.left = 16 + labelWidth + 14;
    // The notes start 14 units right of the plot and leave another 14 at the page edge, which
    // makes the 28.
    f.right = kWidth - noteWidth - 28;
    f.top = legend + 36;
    // At least one row high, so there is space for the text shown when there are no rows.
    f.bottom = f.top + rowHeight * static_cast<double>(std::max<size_t>(1, rows.size()));
    const double height = f.bottom + 54;
    // Every second row is shaded, starting with the first. This comes before the axes and bars,
    // which would otherwise be covered.
    for (size_t i = 0; i < rows.size(); i += 2)
        Rect(body, 8, f.top + rowHeight * static_cast<double>(i), kWidth - 16, rowHeight, kStripe);
    Axes(body, f, xLabel, "", height, true);
    Put(body, {f.right + 14, f.top - 10, noteHeading, "start", kTickFont, kInk, " font-weight=\"600\""});
    if (rows.empty()) Empty(body, f, missing);
    const std::string colour = keys.size() > 0 ? keys[0].colour : std::string(kAxis);
    const std::string tickColour = keys.size() > 1 ? keys[1].colour : std::string(kInk);
    for (size_t i = 0; i < rows.size(); ++i) {
        const RangeRow& r = rows[i];
        const double mid = f.top + rowHeight * (static_cast<double>(i) + 0.5);
        RowLabel(body, f, mid, r.label, labelChars);
        if (r.has) {
            double x1 = f.X(r.lo), x2 = f.X(r.hi);
            // A range narrower than 4 units, such as that of a single value, is widened about its
            // centre to stay visible.
            if (x2 - x1 < 4) {
                const double c = (x1 + x2) / 2;
                x1 = c - 2;
                x2 = c + 2;
            }
            Rect(body, x1, mid - 7, x2 - x1, 14, colour, " fill-opacity=\"0.55\" rx=\"3\"");
            Line(body, f.X(r.mid), mid - 10, f.X(r.mid), mid + 10, tickColour, 3, " stroke-linecap=\"round\"");
        } else {
            Put(body, {f.left + 10, mid + 4.5, missing, "start", kTickFont, kAxis, " font-style=\"italic\""});
        }
        Put(body, {f.right + 14, mid + 4.5, r.note, "start", kTickFont, kMuted});
    }
    return Open(kWidth, height, xLabel) + body + "</svg>";
}

std::string BarChart(const std::vector<BarRow>& rows, const std::string& xLabel, const std::vector<Key>& keys,
                     const std::string& empty) {
    constexpr double rowHeight = 36;
    constexpr size_t labelChars = 36;
    double labelWidth = 80, xMax = 0;
    for (const BarRow& r : rows) {
        labelWidth = std::max(labelWidth, TextWidth(Shorten(r.label, labelChars), kLabelFont));
        xMax = std::max(xMax, r.whisker ? std::max(r.value, r.hi) : r.value);
    }
    std::string body;
    const double legend = Legend(body, keys, 16, 8, kWidth - 32);
    Frame f;
    f.x = NiceAxis(0, xMax, 8);
    f.y = {0, 1, 1, 0, {}};
    f.left = 16 + labelWidth + 14;
    // As wide as the plot can be with each row's value written past its bar (or whisker).
    f.right = kWidth - 24;
    for (const BarRow& r : rows) {
        // The share of the plot's width that this bar or whisker takes; dividing by hi alone works
        // because the axis starts at 0.
        const double end = std::max(0.0, r.whisker ? std::max(r.value, r.hi) : r.value) / f.x.hi;
        const double room = kWidth - 16 - 7 - TextWidth(r.valueText, kValueFont) - f.left;
        // If a bar takes 0.8 of the plot and there are 640 units before its text must start, the
        // plot may be at most 640 / 0.8 = 800 wide. The tightest row decides.
        if (end > 0) f.right = std::min(f.right, f.left + room / end);
    }
    // Long labels and value texts could leave almost nothing, so the plot keeps at least 120
    // units.
    f.right = std::max(f.right, f.left + 120);
    f.top = legend + 18;
    f.bottom = f.top + rowHeight * static_cast<double>(std::max<size_t>(1, rows.size()));
    const double height = f.bottom + 54;
    Axes(body, f, xLabel, "", height, true);
    if (rows.empty()) Empty(body, f, empty);
    const std::string colour = keys.size() > 0 ? keys[0].colour : std::string(kAxis);
    const std::string whiskerColour = keys.size() > 1 ? keys[1].colour : std::string(kInk);
    for (size_t i = 0; i < rows.size(); ++i) {
        const BarRow& r = rows[i];
        const double mid = f.top + rowHeight * (static_cast<double>(i) + 0.5);
        RowLabel(body, f, mid, r.label, labelChars);
        // A negative value gets a bar of no width at 0.
        const double x0 = f.X(std::max(0.0, f.x.lo)), x1 = f.X(std::max(0.0, r.value));
        Rect(body, x0, mid - 9, x1 - x0, 18, colour, " rx=\"2\"");
        double end = x1;
        if (r.whisker) {
            const double a = f.X(r.lo), b = f.X(r.hi);
            Line(body, a, mid, b, mid, whiskerColour, 1.5);
            Line(body, a, mid - 6, a, mid + 6, whiskerColour, 1.5);
            Line(body, b, mid - 6, b, mid + 6, whiskerColour, 1.5);
            // The value text goes past whichever reaches further, using the same gap of 7 that was
            // reserved above.
            end = std::max(end, b);
        }
        Put(body, {end + 7, mid + 4.5, r.valueText, "start", kValueFont, kInk});
    }
    return Open(kWidth, height, xLabel) + body + "</svg>";
}

std::vector<Bin> MakeBins(const std::vector<double>& values, int target, bool whole, double atLeast) {
    if (values.empty()) return {};
    // Lets a caller extend the bins past the largest value; a negative or non-finite atLeast has
    // no effect.
    double max = std::isfinite(atLeast) ? std::max(0.0, atLeast) : 0.0;
    for (const double v : values) max = std::max(max, std::isfinite(v) ? v : 0.0);
    // All at 0: a narrow bar at the start of an axis to 1 rather than one bar across the chart.
    if (!whole && max == 0) max = 1 - 1e-9;
    double width = 1, origin = 0;
    if (whole) {
        // Bins of width 1 start at a half, so each is centred on its whole number: the first, from
        // -0.5 to 0.5, holds 0.
        origin = -0.5;
        max = std::floor(max);
        // From 30 up, whole numbers share bins. With max 100 and target 20 the width is 5, and the
        // first bin, from -0.5 to 4.5, holds 0 to 4.
        if (max >= 30) width = std::max(1.0, std::round(NiceStep(max / std::max(1, target))));
    } else {
        width = NiceStep(max / std::max(1, target));
    }
    // A bin's upper edge belongs to the next bin, so a maximum exactly on an edge needs one more:
    // max 10 at width 1 from origin 0 gives 11 bins.
    const size_t count = std::min<size_t>(1000, static_cast<size_t>(std::floor((max - origin) / width)) + 1);
    std::vector<Bin> bins(std::max<size_t>(1, count));
    for (size_t i = 0; i < bins.size(); ++i) {
        bins[i].lo = origin + width * static_cast<double>(i);
        bins[i].hi = origin + width * static_cast<double>(i + 1);
    }
    for (const double v : values) {
        const double x = std::isfinite(v) ? std::max(0.0, v) : 0.0;
        // Clamped before the cast, so a value past the last bin is counted in that bin. Non-finite
        // and negative values count as 0, and the counts therefore add up to the number of values.
        const size_t i = static_cast<size_t>(
            std::clamp(std::floor((x - origin) / width), 0.0, static_cast<double>(bins.size() - 1)));
        ++bins[i].count;
    }
    return bins;
}

std::string Histogram(const std::vector<Bin>& bins, const std::string& xLabel, const std::string& yLabel,
                      const std::vector<Key>& keys, bool whole, const std::string& empty) {
    const double height = 340;
    int64_t most = 0;
    for (const Bin& b : bins) most = std::max(most, b.count);
    Frame f;
    f.y = NiceAxis(0, static_cast<double>(most) * 1.08, 5, 1);  // room above the tallest bar for its count
    const double lo = bins.empty() ? 0 : bins.front().lo, hi = bins.empty() ? 1 : bins.back().hi;
    // Bins of whole numbers end at halves; NiceAxis would round those ends outwards and leave
    // blank space beside the bars.
    f.x = whole ? TicksWithin(lo, hi, 10, 1) : NiceAxis(lo, hi, 10);
    std::string body;
    f.left = std::max(60.0, YTickWidth(f.y) + 44);
    f.right = kWidth - 24;
    f.top = Legend(body, keys, f.left, 8, f.right - f.left) + 22;
    f.bottom = height - 54;
    Axes(body, f, xLabel, yLabel, height, false);
    if (most == 0) Empty(body, f, empty);
    const std::string colour = keys.empty() ? std::string(kAxis) : keys[0].colour;
    for (const Bin& b : bins) {
        if (b.count == 0) continue;
        const double x1 = f.X(b.lo), x2 = f.X(b.hi);
        // The gap on each side is 2 units, or 12% of a narrow bin: one 10 units wide loses 1.2 on
        // each side and keeps a bar of 7.6.
        const double gap = std::min(2.0, (x2 - x1) * 0.12);
        const double top = f.Y(static_cast<double>(b.count));
        Rect(body, x1 + gap, top, x2 - x1 - 2 * gap, f.bottom - top, colour, " rx=\"1.5\"");
        const std::string n = Short(static_cast<double>(b.count), 0);
        // A count wider than its bin is left out, as it would run into its neighbours.
        if (TextWidth(n, 11) <= x2 - x1) Put(body, {(x1 + x2) / 2, top - 5, n, "middle", 11, kInk});
    }
    return Open(kWidth, height, yLabel + " by " + xLabel) + body + "</svg>";
}

}  // namespace th::sim::svg
