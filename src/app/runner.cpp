/*
 * Plays scenario scripts one after another and tallies how many pass. RunAll reads each file,
 * takes the recording out of a problem report, and hands the text to RunText, which parses it
 * whole and carries out its statements in a new Session. A script stops at its first error, but
 * the scripts after it still run. The base content and the optional store file are opened once, in
 * the constructor, so a script can find what an earlier one stored, while each session works on
 * its own copy of the content.
 */
#include "app/runner.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <sstream>

#include "app/commands.h"
#include "app/run_session.h"
#include "engine/files/text_file.h"
#include "engine/number_text.h"
#include "game/progress/keys.h"
#include "scenes/scenes.h"
#include "sdk/animal_controller.h"
#include "sdk/creature_ai.h"

namespace th {

namespace {

constexpr size_t kMaxScriptBytes = 16 * 1024 * 1024;

// The line as written, without its comment.
std::string StripComment(const std::string& raw) {
    // Tracks whether the scan is inside a string, so a `#` there is kept: `say "a#1" # note`
    // becomes `say "a#1"`.
    bool quoted = false;
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        // An escape is copied as a pair, so that `\"` does not end the string.
        if (quoted && c == '\\' && i + 1 < raw.size()) {
            out += c;
            out += raw[++i];
            continue;
        }
        if (c == '"') quoted = !quoted;
        if (c == '#' && !quoted) break;
        out += c;
    }
    const auto b = out.find_first_not_of(" \t");
    // Carriage returns are trimmed as well, since getline leaves them on lines that end in CRLF.
    const auto e = out.find_last_not_of(" \t\r");
    return b == std::string::npos ? "" : out.substr(b, e - b + 1);
}

// The account's view of the game after a command.
std::string StateLine(const run::Session& s) {
    std::ostringstream line;
    if (!s.Running()) return "(the game is not running)";
    int prey = 0, rivals = 0, tigers = 0;
    s.engine->ForEach<CreatureAI>([&](CreatureAI& ai) {
        // Each living creature raises one counter, chosen by `isRival`.
        if (!ai.IsDead()) ++(ai.isRival ? rivals : prey);
    });
    s.engine->ForEach<AnimalController>([&](AnimalController& a) { tigers += a.IsDead() ? 0 : 1; });
    char time[32];
    const char* timeEnd = FixedText(time, time + sizeof time, s.engine->Time(), 2).ptr;
    line << "scene " << s.engine->ActiveScene()->Name() << " | game time "
         << std::string_view(time, static_cast<size_t>(timeEnd - time)) << "s | time scale "
         << run::FormatNumber(s.engine->TimeScale());
    if (s.engine->ActiveScene()->Name() == kGamePlayScene)
        line << " | prey " << prey << ", rival tigers " << rivals << ", player's tiger " << tigers;
    if (const StoreValue* coins = s.store->Find(keys::Coins)) line << " | coins " << FormatStoreValue(*coins);
    return line.str();
}

}  // namespace

Runner::Runner(RunnerOptions options, std::ostream& out, std::ostream& err)
    : options_(std::move(options)), out_(out), err_(err) {
    baseContent_ = std::make_shared<const Content>(Content::LoadDirectory(options_.contentDir));
    ReadGameContent(*baseContent_);  // content that cannot be read stops the runner before any script
    if (options_.storeFile) {
        fileStore_ =
            PreferenceStore::OpenFile(*options_.storeFile, [this](std::string_view line) { err_ << line << "\n"; });
    }
}

Runner::~Runner() {
    // Sessions live only inside RunText and commit as they end, so none is still using the store
    // here.
    if (fileStore_) fileStore_->Close();
}

bool Runner::RunText(const std::string& name, const std::string& text) {
    const auto fail = [&](int line, const std::string& message) {
        err_ << name << ":" << line << ": " << message << "\n";
    };
    // The whole text is parsed first: a syntax error on the last line keeps the first statement
    // from running.
    auto parsed = script::Parse(text);
    if (auto* error = std::get_if<script::Error>(&parsed)) {
        fail(error->line, error->message);
        return false;
    }
    std::vector<std::string> written;
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);) written.push_back(l);

    // A local object, so its destructor ends the run and commits the store on every way out, a
    // failed statement included.
    run::Session session(options_, *baseContent_, fileStore_.get(), out_);
    std::string lastState;
    int narrated = 0;  // the account shows the script's comments as they are reached
    for (const auto& st : std::get<script::Script>(parsed).statements) {
        // Statement lines count from 1, the list of written lines from 0.
        const size_t at = static_cast<size_t>(st.line) - 1;
        session.statement = at < written.size() ? StripComment(written[at]) : "";
        if (options_.narrate) {
            for (; narrated < st.line - 1; ++narrated) {
                const std::string& l = written[static_cast<size_t>(narrated)];
                const auto b = l.find_first_not_of(" \t");
                if (b != std::string::npos && l[b] == '#') out_ << l.substr(b) << "\n";
                if (b == std::string::npos) out_ << "\n";
            }
            narrated = st.line;
            out_ << "> " << session.statement << "\n";
        }
        run::Result error;
        // A thrown exception becomes an ordinary error message, so both kinds of failure are
        // reported with the script's name and line.
        try {
            error = run::Run(session, st.command);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (error) {
            fail(st.line, *error);
            return false;
        }
        if (options_.narrate) {
            std::string state = StateLine(session);
            // The state is printed only when it differs from the one after the previous command.
            if (state != lastState) out_ << "    = " << state << "\n";
            lastState = std::move(state);
        }
    }
    return true;
}

namespace {
// A problem report (a JSON bundle the window writes) is played as the recording it holds; any
// other text is a script.
std::string RecordingIn(std::string text) {
    if (!text.starts_with('{')) return text;
    // Parsed without exceptions: malformed JSON gives a value that is not an object, and the text
    // is then returned unchanged as a script.
    const nlohmann::json report = nlohmann::json::parse(text, nullptr, false);
    const auto is = [&](const char* key) {
        // The key is looked up before it is indexed, because indexing a const JSON object with an
        // absent key is undefined.
        return report.is_object() && report.contains(key) && report[key].is_string();
    };
    if (is("kind") && report["kind"] == "tigerhunt problem report" && is("recording"))
        return report["recording"].get<std::string>();
    return text;
}
}  // namespace

int Runner::RunAll(const std::vector<std::string>& scripts) {
    int passed = 0, failed = 0;
    for (const auto& path : scripts) {
        auto text = ReadTextFile(path, kMaxScriptBytes);
        if (auto* refused = std::get_if<FileRefusal>(&text)) {
            err_ << path << ":0: cannot read the script: " << refused->reason << "\n";
            ++failed;
            continue;
        }
        if (options_.narrate) out_ << "== " << path << "\n";
        if (RunText(path, RecordingIn(std::get<std::string>(text)))) {
            ++passed;
        } else {
            ++failed;
        }
    }
    out_ << passed << " passed, " << failed << " failed" << std::endl;
    // The exit status is 0 only without failures; an empty list of scripts therefore succeeds.
    return failed == 0 ? 0 : 1;
}

}  // namespace th
