/*
 * Turns a finished Analysis into the text of one self-contained HTML page, with the style sheet
 * and the SVG charts inline. ReportHtml joins the strings that Header, Glance and the section
 * functions return; they only read the Analysis and keep no state between them, so their order
 * matters to the reader of the page alone. The small helpers at the top fix how figures are
 * rounded and build the tiles, table cells and section frames. Plain text is escaped where it
 * enters the markup, while section bodies, charts and tables are passed on as finished HTML. A
 * figure with nothing behind it is shown as a dash or in words, not as zero.
 */
#include "report/report_html.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "report/record_io.h"
#include "report/svg_chart.h"

namespace th::sim {

namespace {

using svg::Escape;
using svg::Grouped;
using Mark = svg::Key::Mark;

// The rows of a table of violations shown on the page; summary.json has them all.
constexpr size_t kViolationRows = 500;

// Pasted unescaped into the page's style element, so the page needs no other file. The class names
// are tied to the markup built below: renaming .num, .tile or .yes here without the functions that
// write them loses the styling silently. The raw literal ends at the first closing parenthesis
// directly followed by a double quote, so the CSS must not hold that pair.
const char* const kStyle = R"(
:root { --ink: #1f2933; --muted: #616e7c; --line: #e4e7eb; --page: #f3f4f6; --card: #ffffff;
  --accent: #c2410c; --good: #2f855a; --bad: #c53030; }
* { box-sizing: border-box; }
body { margin: 0; background: var(--page); color: var(--ink);
  font: 15px/1.5 "DejaVu Sans", "Segoe UI", "Helvetica Neue", Arial, sans-serif; }
main { max-width: 1100px; margin: 0 auto; padding: 36px 0 56px; }
header { padding: 0 4px 20px; }
.kicker { margin: 0; color: var(--accent); font-size: 13px; font-weight: 600; letter-spacing: .08em; text-transform: uppercase; }
h1 { margin: 4px 0 10px; font-size: 30px; line-height: 1.2; }
.partial { margin: 0 0 10px; color: var(--bad); font-weight: 600; }
.settings { margin: 0; display: flex; flex-wrap: wrap; gap: 8px; }
.settings span { background: var(--card); border: 1px solid var(--line); border-radius: 999px; padding: 2px 12px;
  color: var(--muted); font-size: 13px; }
.settings b { color: var(--ink); font-weight: 600; }
.glance { display: grid; grid-template-columns: repeat(6, 1fr); gap: 12px; margin: 0 0 8px; }
.tile { background: var(--card); border: 1px solid var(--line); border-radius: 10px; padding: 14px 16px; }
.tile .value { display: block; font-size: 25px; font-weight: 700; line-height: 1.2; font-variant-numeric: tabular-nums; }
.tile .label { display: block; color: var(--muted); font-size: 13px; margin-top: 4px; }
.tile.ok .value { color: var(--good); }
.tile.bad .value { color: var(--bad); }
section { background: var(--card); border: 1px solid var(--line); border-radius: 10px; padding: 22px 29px 18px; margin-top: 18px; }
h2 { margin: 0 0 4px; font-size: 19px; }
.note { margin: 0 0 14px; color: var(--muted); font-size: 14px; max-width: 980px; }
svg { display: block; max-width: 100%; height: auto; }
svg text { font-family: "DejaVu Sans", "Segoe UI", "Helvetica Neue", Arial, sans-serif; }
table { border-collapse: collapse; width: 100%; font-size: 14px; margin: 4px 0 6px; }
th { text-align: left; color: var(--muted); font-weight: 600; font-size: 13px; border-bottom: 2px solid var(--line); padding: 6px 10px; }
td { border-bottom: 1px solid var(--line); padding: 7px 10px; vertical-align: top; }
.num { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
.yes { color: var(--good); font-weight: 600; }
.no { color: var(--bad); font-weight: 600; }
.all-good { color: var(--good); font-weight: 600; margin: 6px 0; }
.plain { color: var(--muted); margin: 6px 0; }
details { margin-top: 8px; }
summary { cursor: pointer; color: var(--muted); font-size: 14px; }
footer { color: var(--muted); font-size: 13px; padding: 20px 4px 0; }
)";

// Takes a fraction, not a percentage: 0.25 gives "25%".
std::string Percent(double share) {
    const double p = share * 100;
    // Small shares keep one decimal so that they can be told apart: 0.034 gives "3.4%" where no
    // decimals would give "3%". Exactly zero is left out of that rule and prints as "0%", not
    // "0.0%".
    return Grouped(p, p > 0 && p < 10 ? 1 : 0) + "%";
}

// Goes through a double, which holds whole numbers exactly up to 2^53; larger counts could be
// rounded.
std::string Count(int64_t n) { return Grouped(static_cast<double>(n), 0); }

// A moment of play, in minutes throughout the page: "5.2 min", "118 min", "1,260 min".
std::string Minutes(double m) { return Grouped(m, m < 10 ? 1 : 0) + " min"; }

// An empty rate, as PerHour can return, becomes an en dash, so that "no rate" is not read as a
// rate of zero. Rates below 10 get two decimals and the others one: 0.5 gives "0.50", 12.34 gives
// "12.3".
std::string Rate(const std::optional<double>& r) { return r ? Grouped(*r, *r < 10 ? 2 : 1) : std::string("\u2013"); }

// The plural goes by the number, so zero reads "0 players".
std::string Players(int64_t n) { return Count(n) + (n == 1 ? " player" : " players"); }

// `kind` is appended straight after "tile" inside the class attribute, so it needs its own leading
// space: " ok" makes the classes "tile ok", while "ok" would make the single class "tileok", which
// no style matches. It is not escaped, so pass literals only; value and label are escaped here and
// must come in as plain text.
std::string Tile(const std::string& value, const std::string& label, const char* kind = "") {
    return std::string("<div class=\"tile") + kind + "\"><span class=\"value\">" + Escape(value) +
           "</span><span class=\"label\">" + Escape(label) + "</span></div>";
}

// Title and note are plain text and are escaped here; `id` and `body` go in as they are. A caller
// must therefore have escaped whatever text it put in the body, which Cell and Head do for tables.
// An empty note leaves out its paragraph altogether.
std::string Section(const std::string& id, const std::string& title, const std::string& note, const std::string& body) {
    return "<section id=\"" + id + "\"><h2>" + Escape(title) + "</h2>" +
           (note.empty() ? "" : "<p class=\"note\">" + Escape(note) + "</p>") + body + "</section>\n";
}

// Since the text is escaped, a cell that needs markup or another class cannot be made here;
// UnboughtSection writes its yes and no cells by hand for that reason. `number` aligns the cell to
// the right and should match the flag given to Head for the same column.
std::string Cell(const std::string& text, bool number = false) {
    return std::string(number ? "<td class=\"num\">" : "<td>") + Escape(text) + "</td>";
}

// Leaves the table and its tbody open: the caller adds the rows and then closes both with
// "</tbody></table>". The flag beside each name marks a column of numbers, aligned to the right
// like its cells.
std::string Head(const std::vector<std::pair<std::string, bool>>& columns) {
    std::string h = "<table><thead><tr>";
    for (const auto& [name, number] : columns)
        h += std::string(number ? "<th class=\"num\">" : "<th>") + Escape(name) + "</th>";
    return h + "</tr></thead><tbody>";
}

// Two player counts meet here: a.players is how many the report covers, s.players how many the run
// was asked to play. The heading uses the first and the settings line the second, so a partial
// report shows both.
std::string Header(const Analysis& a) {
    const RunSettings& s = a.run;
    auto pill = [](const std::string& value, const std::string& what) {
        return "<span><b>" + Escape(value) + "</b> " + Escape(what) + "</span>";
    };
    const Slices& cut = a.slices;
    // A report of some slices of a run says so first: its figures are not the run's.
    const std::string partial = cut.Whole() ? std::string()
                                            : " \u2014 partial: " + Count(static_cast<int64_t>(cut.present.size())) +
                                                  " of " + Count(cut.count) + " slices";
    std::string h = "<header><p class=\"kicker\">Tiger Hunt \u00b7 balance simulation</p><h1>Balance report: " +
                    Escape(Players(a.players)) + ", their first " +
                    Escape(s.days == 1 ? std::string("day") : Count(s.days) + " days") + Escape(partial) + "</h1>";
    // The heading only says how many slices are present; this line says which ones, and how many
    // of the players asked for they cover.
    if (!cut.Whole())
        h += "<p class=\"partial\">Partial: " +
             Escape(std::string(cut.present.size() == 1 ? "slice " : "slices ") + SliceNumbers(cut.present) + " of " +
                    Count(cut.count) + " only, " + Count(a.players) + " of the " + Players(s.players) +
                    " the run asked for.") +
             "</p>";
    h += "<p class=\"settings\">";
    h += pill(Count(s.players), s.players == 1 ? "player asked for" : "players asked for");
    h += pill(Count(s.days), s.days == 1 ? "day" : "days");
    h += pill(Count(s.sessionsPerDay), s.sessionsPerDay == 1 ? "session a day" : "sessions a day");
    // Whole minutes print without a decimal and others with one: 10 gives "10", 7.5 gives "7.5".
    h += pill(Grouped(s.minutes, std::floor(s.minutes) == s.minutes ? 0 : 1), "minutes a session");
    // to_string keeps the seed as plain digits that can be copied into another run; Count would
    // group them and take them through a double.
    h += pill(std::to_string(s.seed), "seed");
    return h + "</p></header>\n";
}

// The style sheet lays this strip out in six equal columns, and six tiles are written on either
// path below. Adding or dropping one calls for a change to .glance as well.
std::string Glance(const Analysis& a) {
    std::string g = "<div class=\"glance\">";
    g += Tile(Count(a.players), a.players == static_cast<int64_t>(a.run.players)
                                    ? "players"
                                    : "players (the run asked for " + Count(a.run.players) + ")");
    // The limit is in minutes while the figure is in hours: under 600 minutes, ten hours, one
    // decimal is kept, so 90 minutes reads "1.5" and 1,200 reads "20".
    g += Tile(Grouped(a.minutesPlayed / 60, a.minutesPlayed < 600 ? 1 : 0), "hours played in all");
    g += Tile(a.endCoins.count > 0 ? Grouped(a.endCoins.median, 0) : "\u2013", "median coins at the end");
    g += Tile(Rate(a.PerHour(a.interstitials)), "full-screen ads per hour");
    g += Tile(Rate(a.PerHour(a.rewardedVideos)), "rewarded videos per hour");
    // The two forms count different things. The bad tile gives the players who broke a rule, not
    // the violations: one player with five violations shows as 1. The total is in the violations
    // section.
    if (a.violations.empty())
        g += Tile("0", "broken rules", " ok");
    else
        g += Tile(Count(a.playersWithViolations),
                  a.playersWithViolations == 1 ? "player broke a rule" : "players broke rules", " bad");
    return g + "</div>\n";
}

std::string CoinsSection(const Analysis& a) {
    std::vector<svg::BandPoint> points;
    // The second field tells the chart whether the point has data; without it a minute at which
    // nobody has a balance would pass for a balance of zero.
    for (const Analysis::CoinPoint& p : a.coinsOverTime)
        points.push_back({p.minute, p.coins.count > 0, p.coins.p10, p.coins.median, p.coins.p90});
    const std::string chart = svg::BandChart(
        points, "minutes of play", "coins",
        {{Mark::Band, "#f59e52", "10th to 90th percentile of players"}, {Mark::Line, "#c2410c", "median player"}},
        "no coin samples");
    // How many players stand behind the first and the last sample. The note prints both because
    // players drop out as they stop playing, so the right end of the chart may rest on far fewer
    // of them than the left.
    const int64_t first = a.coinsOverTime.empty() ? 0 : a.coinsOverTime.front().coins.count;
    const int64_t last = a.coinsOverTime.empty() ? 0 : a.coinsOverTime.back().coins.count;
    const std::string every = a.coinsStep == 1 ? std::string("minute") : Grouped(a.coinsStep, 0) + " minutes";
    // Left without a full stop on purpose: each branch below finishes the sentence in its own way.
    std::string note = "Each player's balance every " + every + " of play. A player counts until it stops playing";
    if (first > 0)
        note += ": " + Players(first) + " at the start, " + Players(last) + " at " +
                Minutes(a.coinsOverTime.back().minute) + ".";
    else
        note += "; no player has a balance to show.";
    return Section("coins", "Coins over time", note, chart);
}

std::string PurchasesSection(const Analysis& a) {
    // One loop fills the chart's rows and the table, so both list the items in the order of
    // a.items.
    std::vector<svg::RangeRow> rows;
    std::string table = Head({{"Item", false},
                              {"Price", true},
                              {"Bought by", true},
                              {"Share", true},
                              {"Times bought", true},
                              {"10th pct", true},
                              {"Median", true},
                              {"90th pct", true}});
    for (const Analysis::Item& item : a.items) {
        const double share = Share(item.buyers, a.players);
        // The text at the right joins share and count: 120 buyers among 1,000 players give "12%
        // (120)". The flag after the label is false for an item without buyers, whose percentiles
        // mean nothing.
        rows.push_back({item.name + " \u00b7 " + Count(item.price) + " coins", item.buyers > 0, item.firstAt.p10,
                        item.firstAt.median, item.firstAt.p90,
                        item.buyers > 0 ? Percent(share) + " (" + Count(item.buyers) + ")" : "nobody"});
        // Without first-purchase times the percentiles have no meaning, so the table shows dashes
        // rather than "0.0 min".
        const bool has = item.firstAt.count > 0;
        table += "<tr>" + Cell(item.name) + Cell(Count(item.price), true) + Cell(Count(item.buyers), true) +
                 Cell(Percent(share), true) + Cell(Count(item.bought), true) +
                 Cell(has ? Minutes(item.firstAt.p10) : "\u2013", true) +
                 Cell(has ? Minutes(item.firstAt.median) : "\u2013", true) +
                 Cell(has ? Minutes(item.firstAt.p90) : "\u2013", true) + "</tr>";
    }
    table += "</tbody></table>";
    const std::string chart = svg::RangeChart(
        rows, "minute of play of the first purchase", "bought by", "nobody bought it",
        {{Mark::Band, "#4c8bc7", "10th to 90th percentile of buyers"}, {Mark::Tick, "#1e3a5f", "median buyer"}});
    // The table is folded away under the chart and opens without any script, as details is plain
    // HTML.
    return Section("purchases", "Time to each purchase",
                   "When the players who bought an item first bought it, in minutes of play; at the right, the share "
                   "of all players who bought it.",
                   chart + "<details><summary>The figures</summary>" + table + "</details>");
}

// Built like PurchasesSection, with finishers in the place of buyers; a change to the layout of
// one usually belongs in the other too.
std::string MissionsSection(const Analysis& a) {
    std::vector<svg::RangeRow> rows;
    std::string table = Head({{"Mission", false},
                              {"Finished by", true},
                              {"Share", true},
                              {"10th pct", true},
                              {"Median", true},
                              {"90th pct", true}});
    for (const Analysis::Mission& m : a.missions) {
        const double share = Share(m.finishers, a.players);
        rows.push_back({m.name, m.finishers > 0, m.at.p10, m.at.median, m.at.p90,
                        m.finishers > 0 ? Percent(share) + " (" + Count(m.finishers) + ")" : "nobody"});
        const bool has = m.at.count > 0;
        table += "<tr>" + Cell(m.name) + Cell(Count(m.finishers), true) + Cell(Percent(share), true) +
                 Cell(has ? Minutes(m.at.p10) : "\u2013", true) + Cell(has ? Minutes(m.at.median) : "\u2013", true) +
                 Cell(has ? Minutes(m.at.p90) : "\u2013", true) + "</tr>";
    }
    table += "</tbody></table>";
    const std::string chart = svg::RangeChart(
        rows, "minute of play it was finished", "finished by", "nobody finished it",
        {{Mark::Band, "#4fa37b", "10th to 90th percentile of finishers"}, {Mark::Tick, "#1f5138", "median finisher"}});
    return Section("missions", "Mission completion",
                   "When the players who finished a mission finished it, in minutes of play; at the right, the share "
                   "of all players who did.",
                   chart + "<details><summary>The figures</summary>" + table + "</details>");
}

std::string KillsSection(const Analysis& a) {
    std::vector<svg::BarRow> rows;
    for (const Analysis::Species& s : a.species) {
        // With no rate to give, the bar has zero length but the text shows a dash. Otherwise a
        // rate of 5 from 300 kills reads "5.00 an hour (300)". The false and the two zeros mean
        // that the row has no whisker.
        const std::optional<double> r = a.PerHour(s.kills);
        rows.push_back({s.name, r.value_or(0), false, 0, 0, Rate(r) + " an hour (" + Count(s.kills) + ")"});
    }
    const std::string chart = svg::BarChart(
        rows, "kills per hour of play",
        {{Mark::Bar, "#e8833a", "all players' kills \u00f7 all players' hours (total kills in brackets)"}},
        "no species");
    return Section("kills", "Kills per species",
                   "How many of each species the players' tigers kill in an hour of play.", chart);
}

std::string AdsSection(const Analysis& a) {
    // The bar and the whisker are different measures. The bar pools all players, so long play
    // weighs more; the whisker spans the 10th to 90th percentile of single players' rates. The bar
    // can thus lie outside its whisker: if one player in twenty sees all the ads, both percentiles
    // are 0 while the pooled rate is not.
    auto row = [&](const std::string& label, int64_t n, const Spread& s) {
        const std::optional<double> r = a.PerHour(n);
        std::string text = Rate(r) + " an hour";
        if (s.count > 0) text += " (players: " + Grouped(s.p10, 1) + " to " + Grouped(s.p90, 1) + ")";
        return svg::BarRow{label, r.value_or(0), s.count > 0, s.p10, s.p90, text};
    };
    const std::vector<svg::BarRow> rows = {
        row("interstitial and app-open ads", a.interstitials, a.interstitialsPerHour),
        row("rewarded videos watched", a.rewardedVideos, a.rewardedVideosPerHour)};
    const std::string chart =
        svg::BarChart(rows, "ads per hour of play",
                      {{Mark::Bar, "#8b6fc9", "all players together"},
                       {Mark::Whisker, "#3b2a66", "10th to 90th percentile of players' own rates"}},
                      "");
    std::string note = "Ads seen in an hour of play. The whiskers span the players' own rates (" +
                       Players(a.ratedPlayers) + " who played a minute or more).";
    // Skipped when nothing was offered, as a share of no offers says nothing.
    if (a.rewardedOffers > 0)
        note += " Players watched " + Percent(Share(a.rewardedVideos, a.rewardedOffers)) + " of the " +
                Count(a.rewardedOffers) + " rewarded videos offered.";
    return Section("ads", "Interstitials and rewarded videos", note, chart);
}

std::string StreaksSection(const Analysis& a) {
    std::vector<double> values;
    // a.streaks holds counts by length, while MakeBins takes one value per player, so each count
    // is spread out again: 3 days with 5 players becomes five values of 3. The cast needs counts
    // that are not negative.
    for (const auto& [days, n] : a.streaks)
        values.insert(values.end(), static_cast<size_t>(n), static_cast<double>(days));
    const std::string chart = svg::Histogram(svg::MakeBins(values, 20, true, a.run.days),
                                             "longest streak (days in a row with a daily reward claimed)", "players",
                                             {{Mark::Bar, "#3a9d97", "players"}}, true, "no players");
    std::string note = "Each player's longest run of consecutive days on which it claimed the daily reward.";
    if (a.streak.count > 0)
        note += " Median " + Grouped(a.streak.median, 1) + " days, 90th percentile " + Grouped(a.streak.p90, 1) + ".";
    return Section("streaks", "Daily-reward streaks", note, chart);
}

std::string DeathsSection(const Analysis& a) {
    const std::string chart = svg::Histogram(
        svg::MakeBins(a.deathsPerHourByPlayer, 15, false), "deaths per hour of play", "players",
        {{Mark::Bar, "#d9534f", "players, by their own deaths per hour"}}, false, "no player played a minute");
    std::string note = "How often each player's tiger dies in an hour of play (" + Players(a.ratedPlayers) +
                       " who played a minute or more).";
    // PerHour gives nothing when there is no rate to state; the sentence is then left out instead
    // of showing a dash.
    if (const auto r = a.PerHour(a.deaths)) note += " All players together: " + Rate(r) + " an hour.";
    return Section("deaths", "Deaths per hour", note, chart);
}

// The choice of missions is already made in a.rareMissions. The 10% here is only wording, in the
// title and in the message, and must be changed along with the rule that fills the list.
std::string RareSection(const Analysis& a) {
    std::string body;
    // An empty list can mean two things, and the number of players tells them apart: with none,
    // nothing can be said about rarity.
    if (a.rareMissions.empty()) {
        body = "<p class=\"plain\">" +
               Escape(a.players > 0 ? "Every mission is finished by at least 10% of players."
                                    : "No players, so no mission is rare.") +
               "</p>";
    } else {
        body = Head({{"Mission", false}, {"Finished by", true}, {"Share", true}, {"Median time", true}});
        // The entries are positions in a.missions, so that vector must keep the order it had when
        // the list was made.
        for (const size_t i : a.rareMissions) {
            const Analysis::Mission& m = a.missions[i];
            body += "<tr>" + Cell(m.name) + Cell(Count(m.finishers), true) +
                    Cell(Percent(Share(m.finishers, a.players)), true) +
                    Cell(m.at.count > 0 ? Minutes(m.at.median) : "\u2013", true) + "</tr>";
        }
        body += "</tbody></table>";
    }
    return Section("rare", "Missions fewer than 10% of players finish", "", body);
}

// Separates items that were out of reach from those that players could pay for and left alone, by
// setting the price against the largest balance any player held.
std::string UnboughtSection(const Analysis& a) {
    std::string body;
    if (a.unbought.empty()) {
        body = "<p class=\"plain\">Every item was bought by somebody.</p>";
    } else {
        body = Head(
            {{"Item", false}, {"Price", true}, {"Most coins anybody held", true}, {"Could anybody afford it?", false}});
        for (const size_t i : a.unbought) {
            const Analysis::Item& item = a.items[i];
            // Holding exactly the price is enough: 500 coins afford an item at 500, 499 do not. If
            // no largest balance is known the answer is no, and the cell before it shows a dash.
            const bool could = a.mostCoins && *a.mostCoins >= item.price;
            body += "<tr>" + Cell(item.name) + Cell(Count(item.price), true) +
                    Cell(a.mostCoins ? Count(*a.mostCoins) : "\u2013", true) +
                    (could ? std::string("<td class=\"yes\">yes</td>")
                           : std::string("<td class=\"no\">no: nobody ever held that many coins</td>")) +
                    "</tr>";
        }
        body += "</tbody></table>";
    }
    return Section("unbought", "Purchases nobody made", "", body);
}

// "3, 4, 6, 7, 8 and 65 more".
std::string SomePlayers(const std::vector<int32_t>& players) {
    // Keeps a row readable when a rule broke for many players. Up to eight are listed in full;
    // nine give eight numbers and "and 1 more". The numbers identify players, so they are written
    // without digit grouping.
    constexpr size_t shown = 8;
    std::string text;
    for (size_t i = 0; i < players.size() && i < shown; ++i) text += (i ? ", " : "") + std::to_string(players[i]);
    if (players.size() > shown) text += " and " + Count(static_cast<int64_t>(players.size() - shown)) + " more";
    return text;
}

std::string ViolationsSection(const Analysis& a) {
    if (a.violations.empty())
        return Section("violations", "Invariant violations", "",
                       "<p class=\"all-good\">\u2713 Every invariant held for every player.</p>");
    // The same sentence from many players is one row, the most frequent first.
    struct Kind {
        // Counts every occurrence, whereas `players` is meant to list each player once, so `times`
        // can be the larger of the two.
        int64_t times = 0;
        std::vector<int32_t> players;
    };
    // Keyed by the whole sentence: two violations share a row only if their texts are equal to the
    // letter, so a text that carries a varying figure gets a row for each value.
    std::map<std::string, Kind> kinds;
    for (const Analysis::Violation& v : a.violations) {
        Kind& k = kinds[v.text];
        ++k.times;
        // Compares with the last player added only, which suffices as long as a player's
        // violations stand together in a.violations. Players 4, 4, 7 give the list 4, 7 and three
        // times; in the order 4, 7, 4, player 4 would be listed and counted twice.
        if (k.players.empty() || k.players.back() != v.player) k.players.push_back(v.player);
    }
    std::vector<std::pair<std::string, Kind>> byTimes(kinds.begin(), kinds.end());
    // The map hands the rows over sorted by text, and the stable sort keeps that order among equal
    // counts, so ties come out the same way each time.
    std::stable_sort(byTimes.begin(), byTimes.end(),
                     [](const auto& x, const auto& y) { return x.second.times > y.second.times; });
    std::string body = Head({{"What broke", false}, {"Times", true}, {"Players", false}});
    // A single player reads "player 12", several read "3 players: 4, 7, 12".
    for (const auto& [text, k] : byTimes)
        body += "<tr>" + Cell(text) + Cell(Count(k.times), true) +
                Cell(k.players.size() == 1
                         ? "player " + SomePlayers(k.players)
                         : Players(static_cast<int64_t>(k.players.size())) + ": " + SomePlayers(k.players)) +
                "</tr>";
    body += "</tbody></table><details><summary>Every violation, by player</summary>";
    body += Head({{"Player", true}, {"What broke", false}});
    // Capped to keep the page small enough to open. The grouped table above still counts all the
    // violations, and the line after this table says how many were left out: 620 violations give
    // 500 rows and "And 120 more".
    for (size_t i = 0; i < a.violations.size() && i < kViolationRows; ++i)
        body += "<tr>" + Cell(std::to_string(a.violations[i].player), true) + Cell(a.violations[i].text) + "</tr>";
    body += "</tbody></table>";
    if (a.violations.size() > kViolationRows)
        body += "<p class=\"plain\">And " + Count(static_cast<int64_t>(a.violations.size() - kViolationRows)) +
                " more in summary.json.</p>";
    body += "</details>";
    return Section("violations", "Invariant violations",
                   Count(static_cast<int64_t>(a.violations.size())) +
                       (a.violations.size() == 1 ? " broken rule, by " : " broken rules, by ") +
                       Players(a.playersWithViolations) + ".",
                   body);
}

}  // namespace

// Returns the text and writes no file.
std::string ReportHtml(const Analysis& a) {
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>Tiger Hunt balance report: " +
        Escape(Players(a.players)) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<main>\n";
    page += Header(a);
    page += Glance(a);
    page += CoinsSection(a);
    page += PurchasesSection(a);
    page += MissionsSection(a);
    page += KillsSection(a);
    page += AdsSection(a);
    page += StreaksSection(a);
    page += DeathsSection(a);
    page += RareSection(a);
    page += UnboughtSection(a);
    page += ViolationsSection(a);
    page +=
        "<footer>Written by tigerhunt sim. Every figure is in summary.json, one row per player in "
        "players.csv.</footer>\n";
    return page + "</main>\n</body>\n</html>\n";
}

}  // namespace th::sim
