// The runner on what the outside hands it: scripts, content folders and store files that are not
// what they should be.
#include "app/runner.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace th {
namespace {

namespace fs = std::filesystem;

// Gives each test its own scratch folder, made in the constructor and deleted in the destructor.
// GoogleTest builds a new fixture object per test, so neither the files nor status_ carry over
// from one test to the next.
class RunnerInput : public ::testing::Test {
protected:
    RunnerInput() {
        std::string pattern = ::testing::TempDir() + "tigerhunt_runner_XXXXXX";
        // mkdtemp replaces the trailing XXXXXX inside the buffer it is given, so the pattern has
        // to be a writable string and dir_ is set only once the folder exists.
        if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
    }
    ~RunnerInput() override {
        // With an error_code, remove_all reports filesystem errors there instead of throwing, and
        // an exception leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string Path(const std::string& name) const { return (fs::path(dir_) / name).string(); }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before a runner can open it.
    void Write(const std::string& name, const std::string& text) const { std::ofstream(Path(name)) << text; }

    RunnerOptions Options() const {
        RunnerOptions o;
        // Tests start from the real content folder and then change just the option they are about.
        o.contentDir = TH_CONTENT_DIR;
        return o;
    }
    // Runs `scripts` and returns what the runner wrote on standard error.
    std::string Errors(const std::vector<std::string>& scripts, RunnerOptions options) {
        // Standard output is captured too but dropped. If the runner throws, the exception passes
        // straight through to the test and status_ keeps its earlier value.
        std::ostringstream out, err;
        Runner runner(std::move(options), out, err);
        status_ = runner.RunAll(scripts);
        return err.str();
    }

    std::string dir_;
    // Stays -1 until RunAll has returned, so a run that never finished cannot be taken for the 0
    // or 1 the tests expect.
    int status_ = -1;
};

TEST_F(RunnerInput, OnlyRegularFilesAreRunAsScripts) {
    // Opening a FIFO for reading normally waits for a writer, and /dev/zero never reaches an end,
    // so a runner that simply opened and read these scripts would hang instead of failing the
    // test.
    ASSERT_EQ(mkfifo(Path("pipe.scn").c_str(), 0600), 0);
    fs::create_directory(Path("folder.scn"));
    Write("fine.scn", "launch MainMenu\nframes 1\n");
    struct Case {
        std::string script;
        std::string reason;
    };
    for (const Case& c :
         {Case{Path("folder.scn"), "a folder, not a file"}, Case{"/dev/zero", "not a regular file"},
          Case{Path("pipe.scn"), "not a regular file"}, Case{Path("missing.scn"), "No such file or directory"}}) {
        SCOPED_TRACE(c.script);
        // The good script runs after the bad one, and the whole error text is compared, so any
        // complaint about fine.scn would show up here. The reported line is 0.
        EXPECT_EQ(Errors({c.script, Path("fine.scn")}, Options()),
                  c.script + ":0: cannot read the script: " + c.reason + "\n");
        EXPECT_EQ(status_, 1) << "a script that cannot be read fails, and the others still run";
    }
}

TEST_F(RunnerInput, AContentFolderWithAFileThatIsNotAFileStopsWithTheReason) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        std::string expected;
    };
    // The brackets balance, so the text is well-formed JSON and its depth alone, 100000 against a
    // limit of 64, is the reason to refuse it.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    for (const Case& c : {
             Case{"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
                  "extra.json: /: expected a readable content file, but it is not a regular file"},
             Case{"a link to an endless device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
                  "extra.json: /: expected a readable content file, but it is not a regular file"},
             Case{"JSON nested 100000 deep", [&](const std::string& p) { std::ofstream(p) << deep; },
                  "extra.json: /: expected JSON nested at most 64 deep"},
         }) {
        SCOPED_TRACE(c.name);
        const std::string content = Path("content");
        // The bad file goes into a copy, so the real content folder is never changed.
        fs::copy(TH_CONTENT_DIR, content);
        c.make((fs::path(content) / "extra.json").string());
        RunnerOptions options = Options();
        options.contentDir = content;
        try {
            // With no scripts to run, the error can only come from starting up on this content.
            Errors({}, options);
            ADD_FAILURE() << "the runner started";
        } catch (const ContentError& e) {
            EXPECT_EQ(std::string(e.what()), c.expected);
        }
        // Without this the next case would copy onto files that already exist, which fs::copy
        // reports as an error by default.
        fs::remove_all(content);
    }
}

TEST_F(RunnerInput, ASetValueNestedTooDeepIsAScriptError) {
    Write("deep.scn", "set GameManager.playerMaxDistance " + std::string(5000, '[') + std::string(5000, ']') + "\n");
    EXPECT_EQ(
        Errors({Path("deep.scn")}, Options()),
        Path("deep.scn") + ":1: hunting.json: /GameManager/playerMaxDistance: expected JSON nested at most 64 deep\n");
}

TEST_F(RunnerInput, AStoreFileInUseByAnotherCopyOfTheGameIsAClearError) {
    // This handle plays the first copy of the game and must stay open until the runner below has
    // been refused.
    auto held = PreferenceStore::OpenFile(Path("progress.db"), nullptr);
    RunnerOptions options = Options();
    options.storeFile = Path("progress.db");
    try {
        Errors({}, options);
        ADD_FAILURE() << "a second copy ran on the store";
    } catch (const StoreInUse& e) {
        EXPECT_EQ(std::string(e.what()), "store: '" + Path("progress.db") +
                                             "' is in use by another copy of the game; one store has one running game");
    }
    // Letting go of the store and running again with the same options shows that the open handle
    // caused the refusal, not the file itself.
    held.reset();
    Write("fine.scn", "store Coins int 5\n");
    EXPECT_EQ(Errors({Path("fine.scn")}, options), "");
    EXPECT_EQ(status_, 0);
}

TEST_F(RunnerInput, AScriptWritesNoAnalyticsLogUnlessAsked) {
    // Points the user's data folder at the scratch folder, so a log written to the default place
    // would appear under dir_, where the test can look for it.
    setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    Write("menu.scn", "launch MainMenu\nadvance 3s\nexpect event analytics \"ADS_banner_Request\"\n");
    // The script itself expects an analytics event, so empty error output proves that one was
    // raised and that the missing folder is not just the result of a quiet run.
    EXPECT_EQ(Errors({Path("menu.scn")}, Options()), "");
    EXPECT_FALSE(fs::exists(Path("tigerhunt"))) << "nothing in the user's data folder";
    RunnerOptions asked = Options();
    asked.analyticsLog = Path("events.jsonl");
    EXPECT_EQ(Errors({Path("menu.scn")}, asked), "");
    EXPECT_TRUE(fs::exists(Path("events.jsonl")));
    // The environment belongs to the whole process, so later tests would otherwise inherit a
    // folder that has been deleted.
    unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace th
