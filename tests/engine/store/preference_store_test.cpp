/*
 * Exercises the preference store from outside: typed reads and writes, commits, and what happens
 * when its file is damaged, unwritable, locked or held by another process. The file tests work in
 * temporary folders, collect the store's error lines through a callback, and compare those lines,
 * the bytes on disk and what a reopened store reads. A plain SQLite connection and a parser for
 * the write-ahead log show what was really committed, while forked children stand in for a crashed
 * or competing game. Disk faults come from a VFS installed for the whole process, so it must
 * outlive the stores opened under it. A store has to be closed or destroyed before its path is
 * opened again, since a second open throws StoreInUse.
 */
#include "engine/store/preference_store.h"

#include "faulty_vfs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace th {
namespace {

namespace fs = std::filesystem;

// A fresh folder for one test, removed with everything in it afterwards.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = testing::TempDir() + "tigerhunt_store_XXXXXX";
        // mkdtemp replaces the X's in place, so it needs the string's own writable buffer, and
        // `pattern` holds the real name only afterwards. On failure path_ stays empty and the
        // expectation reports it.
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
        EXPECT_FALSE(path_.empty()) << "mkdtemp failed";
    }
    ~TempFolder() {
        // The error_code overload reports a failed removal without throwing, since an exception
        // leaving a destructor would end the whole test run.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string File(const std::string& name) const { return (fs::path(path_) / name).string(); }

private:
    std::string path_;
};

// A file that does not exist reads as an empty string. The tests use this to compare a log that
// may be missing with its copy that is then missing too.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Compares file contents without printing them: they are binary and large.
testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return testing::AssertionSuccess();
    // Walks to the first index where the two differ. When one string is the start of the other,
    // this is the shorter length: "abc" against "abcd" reports 3 bytes instead of 4, first
    // difference at byte 3.
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return testing::AssertionFailure() << actual.size() << " bytes instead of " << expected.size()
                                       << ", first difference at byte " << at;
}

// The C++ standard fixes the output of mt19937 for a given seed, so the same seed makes the same
// bytes on each run and a failure can be repeated.
std::string RandomBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xff);
    return bytes;
}

// A second, plain SQLite connection to a store file, to look at what is really on disk.
class RawDb {
public:
    explicit RawDb(const std::string& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK) << path;
        // Waits up to two seconds for a lock held by the store's connection, where the default
        // would be to fail at once with SQLITE_BUSY.
        sqlite3_busy_timeout(db_, 2000);
    }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void Exec(const std::string& sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << sql << ": " << (error ? error : "");
        // The message is allocated by SQLite and must go back through sqlite3_free, which accepts
        // the null left by a successful call.
        sqlite3_free(error);
    }

    // Every row of `sql`, its columns' text joined by '|' (NULL for a null column).
    std::vector<std::string> Rows(const std::string& sql) {
        std::vector<std::string> rows;
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
        // If preparing failed, stmt is still null: sqlite3_step then returns an error code instead
        // of a row, the loop is skipped and the result is empty.
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                if (c > 0) row += '|';
                // SQLite converts numbers to text here, so the integer 100 comes back as "100" and
                // the float 0.25 as "0.25". Only a NULL column gives a null pointer.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                row += text ? text : "NULL";
            }
            rows.push_back(row);
        }
        // sqlite3_close refuses to close a connection that still has unfinalized statements, so a
        // missing finalize would leave the file open.
        sqlite3_finalize(stmt);
        return rows;
    }

private:
    sqlite3* db_ = nullptr;
};

// Commit frames in a write-ahead log: each committed transaction ends with exactly one.
int CountWalCommits(const std::string& walPath) {
    const std::string wal = ReadBytes(walPath);
    // The numbers in the log's headers are stored with the high byte first, whatever the machine's
    // own order.
    const auto be32 = [&wal](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(wal[at + i]);
        return v;
    };
    // The log begins with a 32-byte header. A shorter log, or a missing one, which reads as empty,
    // holds no commits.
    if (wal.size() < 32) return 0;
    const size_t pageSize = be32(8) == 1 ? 65536 : be32(8);
    const uint32_t salt1 = be32(16);
    const uint32_t salt2 = be32(20);
    int commits = 0;
    // Each frame is a 24-byte header and one page. With pages of 4096 bytes the frames begin at
    // 32, 4152, 8272 and so on; a last frame that is cut short fails the condition and is not
    // counted.
    for (size_t at = 32; at + 24 + pageSize <= wal.size(); at += 24 + pageSize) {
        // SQLite reuses the log from its start after a checkpoint and changes the salts. A frame
        // with other salts is a leftover from the earlier use, so the count covers only commits
        // since the log was last restarted.
        if (be32(at + 8) != salt1 || be32(at + 12) != salt2) break;
        // This field holds the database's size in pages for the frame that ends a transaction, and
        // zero for the other frames.
        if (be32(at + 4) != 0) ++commits;
    }
    return commits;
}

// Defaults that do not occur among the sample values, so a read that returns one of them cannot be
// mistaken for a read of a stored value.
constexpr int32_t kIntSentinel = -777;
constexpr float kFloatSentinel = -7.25f;
constexpr const char* kStringSentinel = "<default>";

// `key` holds `expected`, and reading it as either other type yields that read's default.
void ExpectReadsAs(const PreferenceStore& store, const std::string& key, const StoreValue& expected) {
    SCOPED_TRACE("key '" + key + "' = " + FormatStoreValue(expected));
    EXPECT_TRUE(store.HasKey(key));
    if (const int32_t* i = std::get_if<int32_t>(&expected)) {
        EXPECT_EQ(store.GetInt(key, kIntSentinel), *i);
    } else {
        EXPECT_EQ(store.GetInt(key, kIntSentinel), kIntSentinel);
    }
    if (const float* f = std::get_if<float>(&expected)) {
        const float actual = store.GetFloat(key, kFloatSentinel);
        // NaN compares unequal even to itself, so only its being NaN is checked and not its exact
        // bits.
        if (std::isnan(*f)) {
            EXPECT_TRUE(std::isnan(actual)) << actual;
        } else {
            // The bits are compared because -0.0f == 0.0f is true: an ordinary comparison would
            // miss a store that loses the sign of zero.
            EXPECT_EQ(std::bit_cast<uint32_t>(actual), std::bit_cast<uint32_t>(*f)) << actual << " vs " << *f;
        }
    } else {
        EXPECT_EQ(std::bit_cast<uint32_t>(store.GetFloat(key, kFloatSentinel)),
                  std::bit_cast<uint32_t>(kFloatSentinel));
    }
    if (const std::string* s = std::get_if<std::string>(&expected)) {
        EXPECT_EQ(store.GetString(key), *s);
        EXPECT_EQ(store.GetString(key, kStringSentinel), *s);
    } else {
        // An empty string is the result when no default is passed, so both forms of the call are
        // checked for a key of another type.
        EXPECT_EQ(store.GetString(key), "");
        EXPECT_EQ(store.GetString(key, kStringSentinel), kStringSentinel);
    }
}

// Checks each getter with and without a default, since a key must look absent both ways. HasKey
// alone tells it apart from a stored 0 or empty string.
void ExpectAbsent(const PreferenceStore& store, const std::string& key) {
    SCOPED_TRACE("absent key '" + key + "'");
    EXPECT_FALSE(store.HasKey(key));
    EXPECT_EQ(store.GetInt(key), 0);
    EXPECT_EQ(store.GetInt(key, kIntSentinel), kIntSentinel);
    EXPECT_EQ(store.GetFloat(key), 0.0f);
    EXPECT_EQ(store.GetFloat(key, kFloatSentinel), kFloatSentinel);
    EXPECT_EQ(store.GetString(key), "");
    EXPECT_EQ(store.GetString(key, kStringSentinel), kStringSentinel);
}

// get_if returns null unless the variant holds that type, so at most one of these setters runs.
void Set(PreferenceStore& store, const std::string& key, const StoreValue& value) {
    if (const int32_t* i = std::get_if<int32_t>(&value)) store.SetInt(key, *i);
    if (const float* f = std::get_if<float>(&value)) store.SetFloat(key, *f);
    if (const std::string* s = std::get_if<std::string>(&value)) store.SetString(key, *s);
}

// Values that a player's progress may hold, including the awkward ones.
const std::vector<std::pair<std::string, StoreValue>>& SampleValues() {
    // Built once and returned by reference, so writing and checking go through the same list. The
    // explicit types choose the variant's alternative, and "a\0b" is given its length of 3 because
    // a string made from the bare literal would stop at the NUL and hold only "a".
    static const std::vector<std::pair<std::string, StoreValue>> values = {
        {"coins", int32_t{250}},
        {"Coins", int32_t{-1}},  // keys are case-sensitive
        {"COINS", std::string("upper")},
        {"int_min", std::numeric_limits<int32_t>::min()},
        {"int_max", std::numeric_limits<int32_t>::max()},
        {"zero", int32_t{0}},
        {"volume", 0.5f},
        {"tenth", 0.1f},
        {"neg_zero", -0.0f},
        {"tiny", std::numeric_limits<float>::denorm_min()},
        {"huge", std::numeric_limits<float>::max()},
        {"minus_infinity", -std::numeric_limits<float>::infinity()},
        {"not_a_number", std::numeric_limits<float>::quiet_NaN()},
        {"name", std::string("Sher Khan")},
        {"empty_text", std::string()},
        {"unicode", std::string("\xd1\x82\xd0\xb8\xd0\xb3\xd1\x80 \xf0\x9f\x90\x85")},
        {"with_nul", std::string("a\0b", 3)},
        {"long_text", std::string(100000, 'x')},
        {"", int32_t{7}},  // the empty key is a key like any other
        {"key with spaces, 'quotes' and ;", std::string("ok")},
    };
    return values;
}

// The same reads must hold in memory, on an open file and after reopening that file.
enum class StoreKind { kMemory, kFile, kFileReopened };

class StoreValuesTest : public testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override { store_ = Open(); }
    // The store is dropped before the errors are looked at, so lines logged during its last commit
    // and close are caught as well. The message with errors_.front() is only evaluated when the
    // expectation fails, that is, when the list is not empty.
    void TearDown() override {
        store_.reset();
        EXPECT_TRUE(errors_.empty()) << errors_.front();
    }

    std::unique_ptr<PreferenceStore> Open() {
        if (GetParam() == StoreKind::kMemory) return std::make_unique<PreferenceStore>();
        return PreferenceStore::OpenFile(folder_.File("progress.db"),
                                         [this](std::string_view line) { errors_.emplace_back(line); });
    }

    // Ends the frame; for the reopened kind also quits and starts the game again.
    void EndFrame() {
        if (GetParam() == StoreKind::kFileReopened) {
            // Close must come before Open. The assignment destroys the old store only after the
            // new one has been opened, and opening a file that is still held throws StoreInUse.
            store_->Close();
            store_ = Open();
        } else {
            store_->Commit();
        }
    }

    // The store is declared last and so destroyed first, while the folder it writes to and the
    // list its callback appends to still exist.
    TempFolder folder_;
    std::vector<std::string> errors_;
    std::unique_ptr<PreferenceStore> store_;
};

// The values are written in one frame and then checked together, which would also reveal one key
// overwriting another. The absent keys are near misses of stored ones: another case, a trailing
// space, a trailing newline.
TEST_P(StoreValuesTest, EveryValueReadsBackAsItsOwnTypeOnly) {
    for (const auto& [key, value] : SampleValues()) Set(*store_, key, value);
    EndFrame();
    for (const auto& [key, value] : SampleValues()) ExpectReadsAs(*store_, key, value);
    for (const char* absent : {"coinS", "coins ", "missing", "name\n"}) ExpectAbsent(*store_, absent);
}

// Each step changes the type: int to string, to float, to int, and back to string. A frame ends
// after each one, so a file has to replace the old type along with the value and not keep a second
// row for the key.
TEST_P(StoreValuesTest, OverwritingWithAnotherTypeReplacesTheType) {
    const std::vector<StoreValue> steps = {int32_t{3}, std::string("three"), 3.0f, int32_t{4}, std::string()};
    for (const StoreValue& value : steps) {
        Set(*store_, "skin", value);
        EndFrame();
        ExpectReadsAs(*store_, "skin", value);
    }
}

// The first check runs on a store without values and the second on one that holds another key, so
// a default may not depend on the store being empty.
TEST_P(StoreValuesTest, AbsentKeysReadAsTheirDefaults) {
    ExpectAbsent(*store_, "coins");
    store_->SetInt("coins", 1);
    EndFrame();
    ExpectAbsent(*store_, "gems");
}

INSTANTIATE_TEST_SUITE_P(AllStores, StoreValuesTest,
                         testing::Values(StoreKind::kMemory, StoreKind::kFile, StoreKind::kFileReopened),
                         [](const testing::TestParamInfo<StoreKind>& info) {
                             // The returned word ends the test's name, as in
                             // AllStores/StoreValuesTest.AbsentKeysReadAsTheirDefaults/FileReopened.
                             // It has to be unique among the parameters.
                             switch (info.param) {
                                 case StoreKind::kMemory: return std::string("Memory");
                                 case StoreKind::kFile: return std::string("File");
                                 case StoreKind::kFileReopened: return std::string("FileReopened");
                             }
                             return std::string("Unknown");
                         });

TEST(PreferenceStoreTest, WriteObserverSeesEveryWriteInOrder) {
    PreferenceStore store;
    std::vector<std::string> seen;
    // The key and value are turned into a string of the observer's own during the call, so nothing
    // here relies on the view staying valid afterwards.
    store.SetWriteObserver([&](std::string_view key, const StoreValue& value) {
        seen.push_back(std::string(key) + "=" + FormatStoreValue(value));
    });
    store.SetInt("coins", 12);
    store.SetFloat("volume", 0.5f);
    store.SetString("skin", "snow");
    store.SetInt("coins", 13);
    store.SetString("coins", "many");
    // "coins" is listed three times: the observer is told of each write as it happens, not of the
    // final value per key, and a change of type counts like any other write.
    EXPECT_EQ(seen, (std::vector<std::string>{"coins=12", "volume=0.5", "skin=snow", "coins=13", "coins=many"}));
}

TEST(PreferenceStoreTest, ObserverRunsAfterTheValueIsStored) {
    PreferenceStore store;
    std::vector<std::string> readInside;
    store.SetWriteObserver([&](std::string_view key, const StoreValue&) {
        // Reads the key back as both types from within the write. After SetInt the string read
        // yields its default and the integer read 5, giving "?/5"; after SetString it is the
        // reverse, "five/-1". The store must therefore accept reads while it is notifying.
        readInside.push_back(store.GetString(key, "?") + "/" + std::to_string(store.GetInt(key, -1)));
    });
    store.SetInt("coins", 5);
    store.SetString("coins", "five");
    EXPECT_EQ(readInside, (std::vector<std::string>{"?/5", "five/-1"}));
}

// Two wrong reads of the string give one line. SetFloat makes the key reportable again, so two
// wrong reads of the float add one more, and the read after SetInt adds the third. The matching
// GetInt in between adds none.
TEST(PreferenceStoreTest, AValueReadWithAnotherTypeIsReportedOnceUntilItIsWrittenAgain) {
    PreferenceStore store;
    std::vector<std::string> lines;
    store.SetErrorLog([&](std::string_view line) { lines.emplace_back(line); });
    store.SetString("Coins", "lots");
    EXPECT_EQ(store.GetInt("Coins", 3), 3) << "the read still yields its default";
    EXPECT_EQ(store.GetInt("Coins"), 0);
    EXPECT_EQ(lines, std::vector<std::string>{
                         "store: \"Coins\" holds a string but is read as an integer; the read yields its default"});
    store.SetFloat("Coins", 2.5f);
    EXPECT_EQ(store.GetString("Coins"), "");
    EXPECT_EQ(store.GetString("Coins", "none"), "none");
    store.SetInt("Coins", 4);
    EXPECT_EQ(store.GetInt("Coins"), 4);
    EXPECT_EQ(store.GetFloat("Coins", 1.5f), 1.5f);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "store: \"Coins\" holds a string but is read as an integer; the read yields its default",
                         "store: \"Coins\" holds a float but is read as a string; the read yields its default",
                         "store: \"Coins\" holds an integer but is read as a float; the read yields its default"}));
    EXPECT_EQ(store.GetInt("Absent"), 0);
    EXPECT_EQ(lines.size(), 3u) << "an absent key is no fault";
}

TEST(FormatStoreValueTest, RendersValuesAsTheTraceShowsThem) {
    const std::vector<std::pair<StoreValue, std::string>> cases = {
        {int32_t{12}, "12"}, {int32_t{-3}, "-3"}, {std::numeric_limits<int32_t>::min(), "-2147483648"},
        {0.5f, "0.5"},       {0.1f, "0.1"},  // the shortest form that reads back, not 0.100000001
        {1.0f, "1"},         {-2.75f, "-2.75"},   {std::string("Sher Khan"), "Sher Khan"},
        {std::string(), ""},
    };
    // The text is compared exactly, so a changed number format fails here. Note that 1.0f renders
    // as "1", the same text as the integer 1: the rendering does not tell the type.
    for (const auto& [value, text] : cases) EXPECT_EQ(FormatStoreValue(value), text);
}

// Sets or clears an environment variable for the test's duration.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied at once, because the pointer from getenv may no longer be valid
        // after setenv or unsetenv.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        // An empty optional means that the variable was not set before. Restoring it as an empty
        // string would not be the same thing.
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the guard; the callers pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DefaultPathTest, FollowsTheXdgDataHomeThenHome) {
    struct Case {
        std::optional<std::string> dataHome;
        std::string expected;
    };
    // The first two cases show that a trailing slash does not end up doubled. An unset, an empty
    // and a relative data home fall back to the folder under HOME.
    const std::vector<Case> cases = {
        {"/data", "/data/tigerhunt/progress.db"},
        {"/data/", "/data/tigerhunt/progress.db"},
        {std::nullopt, "/home/tiger/.local/share/tigerhunt/progress.db"},
        {"", "/home/tiger/.local/share/tigerhunt/progress.db"},
        {"relative/data", "/home/tiger/.local/share/tigerhunt/progress.db"},  // not absolute: ignored
    };
    // HOME is replaced for the whole test and XDG_DATA_HOME anew for each case, so the expected
    // paths do not depend on who runs the test.
    ScopedEnv home("HOME", "/home/tiger");
    for (const Case& c : cases) {
        ScopedEnv dataHome("XDG_DATA_HOME", c.dataHome);
        EXPECT_EQ(PreferenceStore::DefaultPath(), c.expected) << c.dataHome.value_or("<unset>");
    }
}

// Unlike StoreValuesTest, this fixture does not check errors_ at the end; each test states which
// lines it expects. The list grows over all opens through Open, so tests that loop over cases
// clear it themselves.
class StoreFileTest : public testing::Test {
protected:
    std::unique_ptr<PreferenceStore> Open(const std::string& path) {
        return PreferenceStore::OpenFile(path, [this](std::string_view line) { errors_.emplace_back(line); });
    }

    TempFolder folder_;
    std::vector<std::string> errors_;
};

TEST_F(StoreFileTest, OpeningCreatesTheMissingFolders) {
    const std::string path = folder_.File("a/b/tigerhunt/progress.db");
    auto store = Open(path);
    store->SetInt("coins", 9);
    // Without this Close the variable would still hold the file when the path is opened again
    // below.
    store->Close();
    EXPECT_TRUE(fs::is_regular_file(path));
    // The store made here is a temporary: it is destroyed at the end of the statement and lets the
    // file go.
    EXPECT_EQ(Open(path)->GetInt("coins"), 9);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(StoreFileTest, EachCommitIsOneTransactionAndNothingReachesTheFileBefore) {
    const std::string path = folder_.File("progress.db");
    auto store = Open(path);
    RawDb raw(path);
    const std::string selectAll = "SELECT key, type, value FROM store_values ORDER BY key";
    // Opening a new store may itself commit, for instance to create the table, so the later counts
    // are taken relative to this one.
    const int commitsAtStart = CountWalCommits(path + "-wal");

    store->SetInt("coins", 100);
    store->SetString("skin", "snow");
    store->SetFloat("volume", 0.25f);
    // The second connection sees only committed rows, so an empty result shows that the three
    // writes are still held in the store.
    EXPECT_TRUE(raw.Rows(selectAll).empty());
    store->Commit();
    EXPECT_EQ(raw.Rows(selectAll),
              (std::vector<std::string>{"coins|int|100", "skin|string|snow", "volume|float|0.25"}));
    EXPECT_EQ(CountWalCommits(path + "-wal"), commitsAtStart + 1);
    EXPECT_EQ(store->Commits(), 1u);  // what tells the browser build to save the file

    // A frame that writes many keys is still one transaction.
    for (int i = 0; i < 300; ++i) store->SetInt("kill_" + std::to_string(i), i);
    store->SetInt("coins", 50);
    // The new value 50 is pending, so the other connection must go on reading the 100 from the
    // earlier commit.
    EXPECT_EQ(raw.Rows("SELECT value FROM store_values WHERE key = 'coins'"), std::vector<std::string>{"100"});
    store->Commit();
    EXPECT_EQ(CountWalCommits(path + "-wal"), commitsAtStart + 2);
    // 300 keys named kill_ plus coins, skin and volume make 303 rows; coins was overwritten and
    // adds no row.
    EXPECT_EQ(raw.Rows("SELECT count(*) FROM store_values"), std::vector<std::string>{"303"});
    EXPECT_EQ(raw.Rows("SELECT value FROM store_values WHERE key = 'coins'"), std::vector<std::string>{"50"});

    // A frame without writes writes nothing, nor does one whose writes were discarded.
    store->Commit();
    store->SetInt("coins", 7);
    store->DiscardPending();
    store->Commit();
    // Three Commit calls have been made since the first frame, but only the one with pending
    // writes added a commit to the log and to the store's own counter.
    EXPECT_EQ(CountWalCommits(path + "-wal"), commitsAtStart + 2);
    EXPECT_EQ(store->Commits(), 2u);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(StoreFileTest, AbandonDropsTheFrameInFlightAndKeepsWhatWasCommitted) {
    const std::string path = folder_.File("progress.db");
    {
        // The store lives in an inner block so that its destructor, which would commit pending
        // writes of a normal store, also runs after Abandon and before the file is opened again.
        auto store = Open(path);
        store->SetInt("coins", 100);
        store->SetString("skin", "tiger");
        store->Commit();
        store->SetInt("coins", 999);
        store->SetInt("level", 3);
        store->Abandon();
        // After the process is gone nothing more reaches the file, whatever is called.
        store->SetInt("after", 1);
        store->Commit();
        store->Close();
    }
    auto reopened = Open(path);
    ExpectReadsAs(*reopened, "coins", int32_t{100});
    ExpectReadsAs(*reopened, "skin", std::string("tiger"));
    EXPECT_FALSE(reopened->HasKey("level"));
    // The key written after Abandon must be missing although Commit, Close and the destructor all
    // ran after it.
    EXPECT_FALSE(reopened->HasKey("after"));
    EXPECT_TRUE(errors_.empty());
}

TEST_F(StoreFileTest, CloseAndDroppingTheStoreCommitTheLastFrame) {
    const std::string path = folder_.File("progress.db");
    {
        auto store = Open(path);
        store->SetInt("coins", 1);
        store->Close();
    }
    Open(path)->SetInt("gems", 2);  // dropped without Close: an orderly shutdown as well
    auto reopened = Open(path);
    EXPECT_EQ(reopened->GetInt("coins"), 1);
    EXPECT_EQ(reopened->GetInt("gems"), 2);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(StoreFileTest, AFailedCommitIsLoggedAndRetriedWithTheNextOne) {
    const std::string path = folder_.File("progress.db");
    // Each commit under the other process's lock waits out the busy timeout: a short one here.
    auto store = PreferenceStore::OpenFile(
        path, [this](std::string_view line) { errors_.emplace_back(line); }, 5);
    RawDb other(path);
    // BEGIN IMMEDIATE takes the write lock at once, without changing anything, so the store's
    // commits find the database busy until the COMMIT below.
    other.Exec("BEGIN IMMEDIATE");  // another process holds the write lock

    store->SetInt("coins", 5);
    store->Commit();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("cannot commit"), std::string::npos) << errors_[0];
    store->SetInt("gems", 2);
    // This commit has both coins and gems to write and fails as well; the list of lines must not
    // grow while the cause is the same.
    store->Commit();
    EXPECT_EQ(errors_.size(), 1u) << "a lasting failure is logged once";
    // A failed commit does not take the value back: the running game still reads what it set.
    EXPECT_EQ(store->GetInt("coins"), 5);

    other.Exec("COMMIT");
    store->SetInt("level", 3);
    store->Commit();
    // One successful commit brings all three keys, including the two from the frames that failed,
    // so the pending writes outlive a failure.
    EXPECT_EQ(other.Rows("SELECT key, value FROM store_values ORDER BY key"),
              (std::vector<std::string>{"coins|5", "gems|2", "level|3"}));

    // A failure at quit keeps trying once more, then reports what was lost.
    other.Exec("BEGIN IMMEDIATE");
    store->SetInt("coins", 6);
    store->Close();
    other.Exec("COMMIT");
    // One line is from the first failure; two more have been added since it was checked.
    EXPECT_EQ(errors_.size(), 3u);
    // The 6 was never committed, so the file still holds the 5 from the last commit that
    // succeeded.
    EXPECT_EQ(Open(path)->GetInt("coins"), 5);
}

// The writer that the crash test kills: every frame sets all of these to the frame's number.
constexpr int kKeysPerFrame = 200;

// Shared by the writer and the checking parent, which have to agree on the names.
std::string FrameKey(int k) { return "kills_" + std::to_string(k); }

// Length and letter follow from the frame number alone, so the parent can work out the expected
// text. Frame 54 gives 54 % 53 = 1, so 37 characters, and 54 % 26 = 2, so the letter 'c'. Frame 53
// gives an empty note, so the row's size keeps changing between commits.
std::string FrameNote(int32_t frame) {
    return std::string(static_cast<size_t>(frame % 53) * 37, static_cast<char>('a' + frame % 26));
}

[[noreturn]] void RunWriterUntilKilled(const std::string& path, int ackFd) {
    alarm(60);  // never outlive a test that failed to kill us
    auto store = PreferenceStore::OpenFile(path, [](std::string_view line) {
        std::fprintf(stderr, "writer: %.*s\n", static_cast<int>(line.size()), line.data());
    });
    // Continues after the frame found in the file, so the numbers rise from round to round; a new
    // file reads as 0 and starts at frame 1.
    for (int32_t frame = store->GetInt("frame") + 1;; ++frame) {
        store->SetInt("frame", frame);
        for (int k = 0; k < kKeysPerFrame; ++k) store->SetInt(FrameKey(k), frame);
        store->SetString("note", FrameNote(frame));
        store->Commit();
        // The frame is announced only after Commit returned, so a number seen by the parent stands
        // for a finished commit. Four bytes go into a pipe in one piece, and the parent cannot
        // read half a number. _exit skips the exit handlers inherited from the test process.
        if (write(ackFd, &frame, sizeof frame) != static_cast<ssize_t>(sizeof frame)) _exit(2);
    }
}

// An ASSERT that fails returns from the test at once. The guard then still ends and reaps the
// child, which would otherwise keep running and hold the store.
class ChildGuard {
public:
    explicit ChildGuard(pid_t pid) : pid_(pid) {}
    ~ChildGuard() {
        // After Kill or Forget pid_ is -1. The check is essential, because kill with -1 signals
        // each process the user is allowed to signal.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;

    // The child was waited for elsewhere.
    void Forget() { pid_ = -1; }
    // Kills the child and returns its wait status.
    int Kill() {
        int status = 0;
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        // Once waited for, the process number may be given to another process, so the destructor
        // must not use it again.
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_;
};

TEST_F(StoreFileTest, AKilledWriterLeavesTheLastCommittedFrameWhole) {
    const std::string path = folder_.File("progress.db");
    // How many commits to wait for, and how long after, before each kill (microseconds).
    const std::vector<std::pair<int, useconds_t>> rounds = {{3, 0}, {8, 150}, {15, 700}, {4, 1900}, {25, 3100}};
    int32_t lastFrame = 0;
    // The rounds share one file: each writer goes on from what the killed one before it left, so
    // recovery is also tested on top of earlier recoveries.
    for (const auto& [acksBeforeKill, delay] : rounds) {
        SCOPED_TRACE("round killing after " + std::to_string(acksBeforeKill) + " commits");
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            RunWriterUntilKilled(path, fds[1]);
        }
        // The parent must give up its own write end. Otherwise the loop that drains the pipe after
        // the kill would wait forever, since a pipe reports its end only when no writer is left.
        close(fds[1]);
        ChildGuard child(pid);
        int32_t acked = 0;
        for (int i = 0; i < acksBeforeKill; ++i) {
            ASSERT_EQ(read(fds[0], &acked, sizeof acked), static_cast<ssize_t>(sizeof acked)) << "writer died";
        }
        usleep(delay);
        const int status = child.Kill();
        // Ending by SIGKILL shows that the writer was stopped in the middle of its work and did
        // not leave through its alarm or a failed write.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer ended on its own: " << status;
        // The writer went on during the delay, so the pipe may hold more numbers. If 3 were
        // awaited and 10 was the last one sent, acked becomes 10 and the file must hold frame 10
        // or 11. The 11 is possible when the kill fell between the commit and its announcement.
        for (int32_t more; read(fds[0], &more, sizeof more) == static_cast<ssize_t>(sizeof more);) acked = more;
        close(fds[0]);

        auto store = Open(path);
        EXPECT_TRUE(errors_.empty()) << errors_.front();
        const int32_t frame = store->GetInt("frame", -1);
        // Every acknowledged commit survived; at most the one commit after it did too.
        EXPECT_GE(frame, acked);
        EXPECT_LE(frame, acked + 1);
        // Each round waits for at least three commits, so a frame that has not risen means that
        // work from this round was lost.
        EXPECT_GT(frame, lastFrame);
        int torn = 0;
        // Counts the keys that do not carry the frame's number. A single one would mean that part
        // of a transaction had reached the file.
        for (int k = 0; k < kKeysPerFrame; ++k) torn += store->GetInt(FrameKey(k), -1) != frame ? 1 : 0;
        EXPECT_EQ(torn, 0) << "keys of frame " << frame << " not all written";
        EXPECT_EQ(store->GetString("note"), FrameNote(frame));
        lastFrame = frame;
        store->Abandon();
    }
}

// How to make a bad file before the game opens it.
struct DamagedCase {
    const char* name;
    std::function<void(const std::string& path)> make;
};

// A store file the game wrote itself, with `extra` long values so it spans many pages.
void MakeStore(const std::string& path, int extra = 0) {
    auto store = PreferenceStore::OpenFile(path, nullptr);
    store->SetInt("coins", 5);
    store->SetString("name", "Sher Khan");
    // 400 of these make 48,000 bytes of text, well above the 6 * 4096 = 24,576 bytes that the
    // cases damaging single pages require.
    for (int i = 0; i < extra; ++i) store->SetString("pad_" + std::to_string(i), std::string(120, 'p'));
    store->Close();
}

// MakeStore has closed its store before the second connection changes the file, and that
// connection is closed on return, so callers find the file at rest.
void MakeStoreThen(const std::string& path, const std::string& sql) {
    MakeStore(path);
    RawDb raw(path);
    raw.Exec(sql);
}

const std::vector<DamagedCase>& DamagedCases() {
    static const std::vector<DamagedCase> cases = {
        {"random bytes", [](const std::string& p) { WriteBytes(p, RandomBytes(8192, 1)); }},
        {"random bytes with a log beside",
         [](const std::string& p) {
             WriteBytes(p, RandomBytes(8192, 2));
             WriteBytes(p + "-wal", RandomBytes(4096, 3));
         }},
        {"text file", [](const std::string& p) { WriteBytes(p, "coins=5\nname=Sher Khan\n"); }},
        {"another program's database",
         [](const std::string& p) {
             // The connection closes at the end of the lambda, so the file is complete when the
             // test reads its bytes.
             RawDb raw(p);
             raw.Exec("CREATE TABLE players(id INTEGER PRIMARY KEY, coins INTEGER, name TEXT)");
             raw.Exec("INSERT INTO players VALUES(1, 5, 'Sher Khan')");
         }},
        {"store table with other columns",
         [](const std::string& p) {
             // The table has the store's name but lacks its columns, so finding a table called
             // store_values is not enough to accept the file.
             RawDb raw(p);
             raw.Exec("CREATE TABLE store_values(key TEXT PRIMARY KEY, amount INTEGER)");
             raw.Exec("INSERT INTO store_values VALUES('coins', 5)");
         }},
        {"overwritten pages",
         [](const std::string& p) {
             MakeStore(p, 400);
             std::string bytes = ReadBytes(p);
             ASSERT_GT(bytes.size(), 6u * 4096);
             const std::string noise = RandomBytes(3 * 4096, 4);
             // Replaces bytes 4096 to 16383 and keeps the length. The file's first 4096 bytes stay
             // intact, so it still begins like an SQLite database and the damage only shows
             // further in.
             bytes.replace(4096, noise.size(), noise);
             WriteBytes(p, bytes);
         }},
        {"truncated file",
         [](const std::string& p) {
             MakeStore(p, 400);
             const std::string bytes = ReadBytes(p);
             ASSERT_GT(bytes.size(), 6u * 4096);
             // Half the size plus 100 bytes ends inside a page: a file of 49,152 bytes is cut to
             // 24,676, which is not a multiple of 4096. The header survives, but pages it counts
             // on are gone.
             WriteBytes(p, bytes.substr(0, bytes.size() / 2 + 100));
         }},
    };
    return cases;
}

TEST_F(StoreFileTest, ADamagedFileIsMovedAsideAndTheStoreStartsEmpty) {
    for (const DamagedCase& damaged : DamagedCases()) {
        SCOPED_TRACE(damaged.name);
        // A folder for each case keeps the name with .damaged free; in a shared folder the second
        // case would get a numbered name.
        TempFolder folder;
        const std::string path = folder.File("progress.db");
        damaged.make(path);
        const std::string bytes = ReadBytes(path);
        // Empty when the case makes no log, in which case the copy of the log must read as empty
        // too.
        const std::string walBytes = ReadBytes(path + "-wal");
        errors_.clear();

        auto store = Open(path);
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_NE(errors_[0].find(path), std::string::npos) << errors_[0];
        EXPECT_NE(errors_[0].find("moved aside"), std::string::npos) << errors_[0];
        EXPECT_TRUE(SameBytes(ReadBytes(path + ".damaged"), bytes));
        EXPECT_TRUE(SameBytes(ReadBytes(path + ".damaged-wal"), walBytes));
        // Values that could still be found in a partly damaged file are not carried over: the new
        // store starts with none.
        for (const char* key : {"coins", "name", "pad_0"}) EXPECT_FALSE(store->HasKey(key)) << key;

        store->SetInt("coins", 42);
        // Committing and closing before the reopen shows that the replacement is a working file
        // and not just values in memory.
        store->Close();
        auto reopened = Open(path);
        EXPECT_EQ(errors_.size(), 1u) << errors_.back();
        EXPECT_EQ(reopened->GetInt("coins"), 42);
        EXPECT_FALSE(reopened->HasKey("name"));
        EXPECT_TRUE(SameBytes(ReadBytes(path + ".damaged"), bytes)) << "the damaged copy must stay as it was";
    }
}

TEST_F(StoreFileTest, ARowTheStoreCannotReadIsSkippedAndKeptAsItIs) {
    // What a newer version may write, or a hand-edited file holds: the row is skipped with one
    // line, every other value loads, and the row stays in the file through this game's writes.
    const struct {
        const char* name;
        const char* sql;
        const char* line;
    } cases[] = {
        {"a type of a newer version", "INSERT INTO store_values VALUES('music', 'bool', 1)",
         "the row 'music' has the unknown type 'bool'"},
        {"an int holding text", "INSERT INTO store_values VALUES('music', 'int', 'loud')",
         "the int row 'music' holds no integer"},
        {"an int holding NULL", "INSERT INTO store_values VALUES('music', 'int', NULL)",
         "the int row 'music' holds no integer"},
        {"an int beyond 32 bits", "INSERT INTO store_values VALUES('music', 'int', 4294967296)",
         "the int row 'music' is out of range"},
        {"a float beyond a float", "INSERT INTO store_values VALUES('music', 'float', 1e300)",
         "the float row 'music' is out of range"},
        {"a string holding a blob", "INSERT INTO store_values VALUES('music', 'string', x'00ff')",
         "the string row 'music' holds no text"},
    };
    // Each statement adds one bad row 'music' to a good store. The integer 4294967296 is 2 to the
    // power of 32, whose low 32 bits are zero, so a load that merely cut it down would pass it off
    // as a valid 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder.File("progress.db");
        MakeStoreThen(path, c.sql);
        // quote() renders the value as an SQL literal, which keeps its storage class visible: text
        // stands in quotes, a blob is written as X'00FF' and NULL as a bare word. Plain text could
        // not show a change from one class to another.
        const std::vector<std::string> before =
            RawDb(path).Rows("SELECT type, quote(value) FROM store_values WHERE key = 'music'");
        errors_.clear();

        auto store = Open(path);
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_NE(errors_[0].find(c.line), std::string::npos) << errors_[0];
        EXPECT_NE(errors_[0].find("skipped and kept"), std::string::npos) << errors_[0];
        EXPECT_EQ(store->GetInt("coins"), 5);
        EXPECT_EQ(store->GetString("name"), "Sher Khan");
        EXPECT_FALSE(store->HasKey("music"));
        // A different key is written, so the comparison below shows that a commit leaves rows it
        // does not know about untouched.
        store->SetInt("coins", 6);
        store->Commit();
        store->Close();

        EXPECT_FALSE(fs::exists(path + ".damaged"));
        EXPECT_EQ(RawDb(path).Rows("SELECT type, quote(value) FROM store_values WHERE key = 'music'"), before);
        auto reopened = Open(path);
        EXPECT_EQ(reopened->GetInt("coins"), 6);
        EXPECT_EQ(errors_.size(), 2u) << "said again at each start, while it lasts";
    }
}

TEST_F(StoreFileTest, ManyUnreadableRowsAreToldInAFewLines) {
    const std::string path = folder_.File("progress.db");
    // The recursive query counts from 1 to 40 and adds the rows flag_1 to flag_40, each with a
    // type the store does not know.
    MakeStoreThen(path,
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
                  "INSERT INTO store_values SELECT 'flag_' || i, 'bool', 1 FROM n");
    auto store = Open(path);
    // Ten rows are named one by one and one last line sums up the rest: 40 - 10 = 30.
    ASSERT_EQ(errors_.size(), 11u);
    EXPECT_NE(errors_.back().find("30 more rows are skipped"), std::string::npos) << errors_.back();
    EXPECT_EQ(store->GetInt("coins"), 5);
}

TEST_F(StoreFileTest, EachDamagedFileGetsAFreeName) {
    const std::string path = folder_.File("progress.db");
    WriteBytes(path + ".damaged-wal", "left over");  // the name is taken when any of its files exists
    std::vector<std::string> copies;
    for (uint32_t seed = 10; seed < 13; ++seed) {
        copies.push_back(RandomBytes(5000, seed));
        WriteBytes(path, copies.back());
        // The temporary store moves the random file aside, and on being dropped commits coins into
        // a new file. The next turn overwrites that file with other random bytes, so each turn
        // needs another free name.
        Open(path)->SetInt("coins", 1);
    }
    EXPECT_EQ(errors_.size(), 3u);
    // The plain name stays unused because its log name was taken, so a later look at .damaged
    // cannot pair the leftover log with a file it does not belong to.
    EXPECT_FALSE(fs::exists(path + ".damaged"));
    EXPECT_EQ(ReadBytes(path + ".damaged-wal"), "left over");
    EXPECT_TRUE(SameBytes(ReadBytes(path + ".damaged-1"), copies[0]));
    EXPECT_TRUE(SameBytes(ReadBytes(path + ".damaged-2"), copies[1]));
    EXPECT_TRUE(SameBytes(ReadBytes(path + ".damaged-3"), copies[2]));
    EXPECT_EQ(Open(path)->GetInt("coins"), 1);
}

// SQLite takes a file of zero length for a new database, so this case must produce neither an
// error line nor a copy set aside.
TEST_F(StoreFileTest, AnEmptyFileIsAFreshStore) {
    const std::string path = folder_.File("progress.db");
    WriteBytes(path, "");  // the game was killed between creating the file and its first write
    auto store = Open(path);
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    store->SetInt("coins", 4);
    store->Close();
    EXPECT_FALSE(fs::exists(path + ".damaged"));
    EXPECT_EQ(Open(path)->GetInt("coins"), 4);
}

TEST_F(StoreFileTest, AFileThatCannotBeWrittenNowIsLeftAloneAndWrittenOnceItCanBe) {
    struct Case {
        const char* name;
        int writeError;
        bool fresh;             // the file is still empty: opening it must write
        std::string firstLine;  // the open, or the first commit, says so once
    };
    for (const Case& c : {Case{"a full disk", SQLITE_FULL, false, "cannot commit to"},
                          Case{"a file the game may not write", SQLITE_READONLY, false, "cannot commit to"},
                          Case{"a full disk and a file still empty", SQLITE_FULL, true, "cannot write to"}}) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder.File("progress.db");
        if (c.fresh) {
            WriteBytes(path, "");
        } else {
            MakeStore(path);
        }
        const std::string bytes = ReadBytes(path);
        errors_.clear();
        // Installed only after the file has been made and its bytes read, so that preparation runs
        // without the shim. It stands before the stores of this case, which are therefore
        // destroyed while the shim is still registered.
        testing_vfs::FaultyFileSystem vfs;
        vfs.faults().writeError = c.writeError;

        auto store = Open(path);
        EXPECT_EQ(store->GetInt("coins"), c.fresh ? 0 : 5) << "the values could be read: play goes on with them";
        store->SetInt("coins", 7);
        store->Commit();
        store->SetInt("gems", 1);
        store->Commit();
        // Opening and two commits ran against the same fault, yet only one line may appear.
        ASSERT_EQ(errors_.size(), 1u) << "one line while it lasts";
        EXPECT_NE(errors_[0].find(c.firstLine + " '" + path + "'"), std::string::npos) << errors_[0];
        EXPECT_TRUE(SameBytes(ReadBytes(path), bytes)) << "the file is left as it was";
        EXPECT_FALSE(fs::exists(path + ".damaged"));

        // Assigning through the reference clears the faults in place, and the connection that is
        // already open sees it at its next call.
        vfs.faults() = {};  // space returns
        store->SetInt("level", 2);
        // Writes from the two failed commits are still pending, so this one has to save coins and
        // gems together with level.
        store->Commit();
        store->Close();
        auto reopened = Open(path);
        EXPECT_EQ(reopened->GetInt("coins"), 7);
        EXPECT_EQ(reopened->GetInt("gems"), 1);
        EXPECT_EQ(reopened->GetInt("level"), 2);
        EXPECT_EQ(reopened->GetString("name"), c.fresh ? "" : "Sher Khan");
    }
}

TEST_F(StoreFileTest, AFileThatCannotBeReadIsLeftAloneAndTheRunPlaysInMemory) {
    struct Case {
        const char* name;
        // A pointer to a member lets each case name the flag it switches on, so one loop body
        // serves both faults.
        bool testing_vfs::Faults::*fault;
    };
    for (const Case& c : {Case{"no permission to open it", &testing_vfs::Faults::openFails},
                          Case{"a failing disk", &testing_vfs::Faults::readsFail}}) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder.File("progress.db");
        MakeStore(path);
        const std::string bytes = ReadBytes(path);
        errors_.clear();
        testing_vfs::FaultyFileSystem vfs;
        // The member access binds tighter than .*, so this reads c.fault first and then sets that
        // flag in the shared faults.
        vfs.faults().*c.fault = true;

        auto store = Open(path);
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_NE(errors_[0].find("cannot read '" + path + "'"), std::string::npos) << errors_[0];
        EXPECT_NE(errors_[0].find("left as it is"), std::string::npos) << errors_[0];
        // The file holds coins, but nothing could be read. This is where the case differs from an
        // unwritable file: saving later could replace values that the run has never seen.
        EXPECT_FALSE(store->HasKey("coins"));
        store->SetInt("coins", 7);
        store->Commit();
        vfs.faults() = {};  // even once it could be read, this run's values never replace the player's
        store->SetInt("gems", 1);
        store->Commit();
        store->Close();
        EXPECT_TRUE(SameBytes(ReadBytes(path), bytes));
        EXPECT_FALSE(fs::exists(path + ".damaged"));
        auto reopened = Open(path);
        // The 5 from before the faulty run is still there, and neither the 7 nor the gems of that
        // run got in.
        EXPECT_EQ(reopened->GetInt("coins"), 5);
        EXPECT_FALSE(reopened->HasKey("gems"));
    }
}

TEST_F(StoreFileTest, OneStoreFileHasOneRunningGame) {
    const std::string path = folder_.File("progress.db");
    {
        auto first = Open(path);
        // The guard also holds between two stores in one process, not just between processes.
        EXPECT_THROW(Open(path), StoreInUse);
    }
    EXPECT_NO_THROW(Open(path)) << "a closed store lets the file go";

    // Another process holds it until it dies, however it dies.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        alarm(30);
        // The store is opened after the fork, so the child itself takes the hold on the file and
        // does not inherit it from the parent.
        auto held = PreferenceStore::OpenFile(path, nullptr);
        const char ready = 1;
        if (write(fds[1], &ready, 1) != 1) _exit(2);
        // Waits with the store open. The child ends by a signal, from Kill or from its alarm, so
        // its store is not closed in an orderly way.
        pause();
        _exit(0);
    }
    // With the parent's write end closed, a child that dies early makes the read below return 0
    // and fail the test instead of blocking it.
    close(fds[1]);
    ChildGuard child(pid);
    char ready = 0;
    // The byte arrives only after the child has opened the store; without this wait the parent
    // might open it first.
    ASSERT_EQ(read(fds[0], &ready, 1), 1);
    close(fds[0]);
    // Written out with try and catch because the message is checked too, which EXPECT_THROW does
    // not allow.
    try {
        Open(path);
        ADD_FAILURE() << "a second copy opened the store";
    } catch (const StoreInUse& e) {
        EXPECT_EQ(std::string(e.what()),
                  "store: '" + path + "' is in use by another copy of the game; one store has one running game");
    }
    // Kill waits until the child is gone, so whatever the process held has been released before
    // the next open.
    child.Kill();
    EXPECT_NO_THROW(Open(path));
}

TEST_F(StoreFileTest, TheGuardHoldsForEveryPathToAStore) {
    const std::string path = folder_.File("progress.db");
    MakeStore(path);
    const std::string fileLink = folder_.File("link.db");
    const std::string folderLink = folder_.File("linked");
    fs::create_symlink(path, fileLink);
    fs::create_directory_symlink(fs::path(path).parent_path(), folderLink);
    const std::string throughFolder = folderLink + "/progress.db";
    // Each pair opens the store by one path and then by another that leads to the same file, in
    // both orders for the file link. `held` is destroyed at the end of each turn and frees the
    // store for the next pair.
    for (const auto& [first, second] : std::vector<std::pair<std::string, std::string>>{
             {path, fileLink}, {fileLink, path}, {throughFolder, path}, {fileLink, throughFolder}}) {
        SCOPED_TRACE(first + " then " + second);
        auto held = Open(first);
        EXPECT_EQ(held->GetInt("coins"), 5);
        EXPECT_THROW(Open(second), StoreInUse);
    }
    EXPECT_FALSE(fs::exists(fileLink + ".lock")) << "one lock, beside the real file";
    // Seen through the linked folder, the one real lock file has a second path. It may exist
    // there, provided that both paths lead to the same file.
    EXPECT_FALSE(fs::exists(throughFolder + ".lock") && !fs::equivalent(throughFolder + ".lock", path + ".lock"));
}

TEST_F(StoreFileTest, WithoutItsLockAStoreIsReadButNotWrittenUntilTheLockCanBeTaken) {
    struct Case {
        const char* name;
        std::function<void(const std::string& lock)> block;  // what stands at PATH.lock
        std::string line;
    };
    // Lies in the fixture's folder and not in the folder of a case, so the links point outside the
    // store's own folder.
    const std::string elsewhere = folder_.File("elsewhere");
    // Each case puts something at the lock's path that cannot serve as a lock file. The pipe also
    // matters because opening one can block until the other end is opened, which would hang the
    // game.
    const std::vector<Case> cases = {
        {"a folder", [](const std::string& lock) { fs::create_directory(lock); }, "Is a directory"},
        {"a link to a missing file", [&](const std::string& lock) { fs::create_symlink(elsewhere, lock); },
         "it is a link"},
        {"a link to a file",
         [&](const std::string& lock) {
             WriteBytes(elsewhere, "");
             fs::create_symlink(elsewhere, lock);
         },
         "it is a link"},
        {"a pipe", [](const std::string& lock) { ASSERT_EQ(mkfifo(lock.c_str(), 0644), 0); }, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder.File("progress.db");
        MakeStore(path);
        const std::string bytes = ReadBytes(path);
        // MakeStore may have left its lock file behind, and the obstacle needs that name.
        fs::remove(path + ".lock");
        c.block(path + ".lock");
        errors_.clear();

        auto store = Open(path);
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_NE(errors_[0].find("cannot take the lock '" + path + ".lock' ("), std::string::npos) << errors_[0];
        EXPECT_NE(errors_[0].find(c.line), std::string::npos) << errors_[0];
        EXPECT_NE(errors_[0].find("read but not written"), std::string::npos) << errors_[0];
        EXPECT_EQ(store->GetInt("coins"), 5);
        store->SetInt("coins", 8);
        store->Commit();
        EXPECT_TRUE(SameBytes(ReadBytes(path), bytes)) << "nothing is written without the lock";
        EXPECT_FALSE(fs::exists(path + "-wal"));
        // One case creates this file empty and the others do not, so it may be missing or empty.
        // Content in it would mean that something was written through the link.
        EXPECT_FALSE(fs::exists(elsewhere) && fs::file_size(elsewhere) != 0) << "nothing is made through a link";

        // The lock can be taken again: the next commit saves everything kept meanwhile, and from
        // then on it keeps a second copy off.
        fs::remove(path + ".lock");
        store->SetInt("gems", 2);
        store->Commit();
        // symlink_status looks at the path itself without following it, so a link to a regular
        // file would not pass for the lock.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path + ".lock")));
        EXPECT_THROW(Open(path), StoreInUse);
        store->Close();
        auto reopened = Open(path);
        EXPECT_EQ(reopened->GetInt("coins"), 8);
        EXPECT_EQ(reopened->GetInt("gems"), 2);
        // The file is shared by the cases; removing it keeps what one of them created from
        // reaching the next.
        fs::remove(elsewhere);
    }
}

TEST_F(StoreFileTest, AStoreReachedThroughALinkToNothingIsNotCreated) {
    // The folder "gone" does not exist either, so creating the store here would first have to
    // create a folder at the link's far end.
    const std::string target = folder_.File("gone/progress.db");
    const std::string link = folder_.File("progress.db");
    fs::create_symlink(target, link);
    auto store = Open(link);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("is a link to a file that is missing"), std::string::npos) << errors_[0];
    store->SetInt("coins", 1);
    store->Commit();
    store->Close();
    EXPECT_FALSE(fs::exists(fs::path(target).parent_path()));
    // is_symlink does not follow the link, so this shows that it was neither replaced by a new
    // store file nor moved aside.
    EXPECT_TRUE(fs::is_symlink(link));
}

// Writes `coins` into the store at `path` through a connection that dies without folding its
// write-ahead log into the file: the log holds the last commit, as after a crash.
void CommitOnlyToTheLog(const std::string& path, int coins, bool keepIndex) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           ("PRAGMA journal_mode=WAL; UPDATE store_values SET value = " + std::to_string(coins) +
                            " WHERE key = 'coins'")
                               .c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closing the last connection normally copies the log into the database and deletes it. This
    // switch prevents that, so the new value stays in the log alone.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
    // Makes sure the preparation worked: without a filled log the test that uses this would prove
    // nothing about reading one.
    ASSERT_GT(fs::file_size(path + "-wal"), 0u);
    // The -shm file is only an index that SQLite can rebuild from the log, so removing it loses no
    // commit. It does force a later reader to manage without it.
    if (!keepIndex) fs::remove(path + "-shm");
}

TEST_F(StoreFileTest, AStoreInAReadOnlyFolderIsReadWithItsLogAndSavedOnceTheFolderCanBeWritten) {
    // Another user (or, for a user, a folder without write permission) plays a store in a folder
    // it may not write: not even the lock or the log's index can be made there.
    const bool root = geteuid() == 0;
    for (const bool keepIndex : {false, true}) {
        SCOPED_TRACE(keepIndex ? "the log's index left beside it" : "no index beside the log");
        TempFolder folder;
        const std::string path = folder.File("progress.db");
        MakeStore(path);
        CommitOnlyToTheLog(path, 9, keepIndex);
        // With the lock file gone the store would have to create one, which the folder's
        // permissions will not allow.
        fs::remove(path + ".lock");
        const fs::path dir = fs::path(path).parent_path();
        // Permission bits do not stop root, so under root the files stay writable for their owner
        // and the child switches to another user. Otherwise the owner's own write permission is
        // taken away. Giving access back opens the files to everyone, because that other user must
        // then be able to write them.
        const auto allow = [&](bool write) {
            for (const auto& entry : fs::directory_iterator(dir)) {
                fs::permissions(entry.path(), write ? fs::perms(0666) : root ? fs::perms(0644) : fs::perms(0444));
            }
            fs::permissions(dir, write ? fs::perms(0777) : root ? fs::perms(0755) : fs::perms(0555));
        };
        allow(false);
        const std::string bytes = ReadBytes(path);
        const std::string log = ReadBytes(path + "-wal");

        // One pipe brings the child's findings to the parent; through the other the parent tells
        // it that the folder can be written again.
        int toParent[2];
        int toChild[2];
        ASSERT_EQ(pipe(toParent), 0);
        ASSERT_EQ(pipe(toChild), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            alarm(30);
            // The group is changed first, since after giving up root's user id the process could
            // no longer change it. The exit code 3 separates this failure from the pipe errors,
            // which give 2.
            if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
            std::vector<std::string> lines;
            auto store = PreferenceStore::OpenFile(path, [&](std::string_view line) { lines.emplace_back(line); });
            store->SetInt("gems", 3);
            store->Commit();
            // Sends the coins, the number of error lines and the first of them, separated by line
            // breaks, such as "9", "1" and then the message. The parent does the checking, because
            // a failed expectation in the child would not reach the test's result.
            const std::string said = std::to_string(store->GetInt("coins")) + "\n" + std::to_string(lines.size()) +
                                     "\n" + (lines.empty() ? std::string() : lines[0]);
            if (write(toParent[1], said.data(), said.size()) != static_cast<ssize_t>(said.size())) _exit(2);
            // Closing this end is what lets the parent's read loop finish; it reads until the pipe
            // has no writer left.
            close(toParent[1]);
            char go = 0;
            // The child keeps its store open while it waits, so the same running game sees the
            // permissions change.
            if (read(toChild[0], &go, 1) != 1) _exit(2);
            store->SetInt("level", 2);
            store->Commit();
            store->Close();
            _exit(0);
        }
        close(toParent[1]);
        close(toChild[0]);
        ChildGuard child(pid);
        std::string said;
        char buffer[4096];
        for (ssize_t n; (n = read(toParent[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, static_cast<size_t>(n));
        close(toParent[0]);
        // Splits at the first two line breaks only; everything after the second belongs to the
        // error line.
        const size_t first = said.find('\n');
        const size_t second = said.find('\n', first + 1);
        ASSERT_NE(second, std::string::npos) << said;
        // The database file alone still says 5 and the 9 is in the log only, so a reader that
        // ignored the log would answer 5.
        EXPECT_EQ(said.substr(0, first), "9") << "the commit in the log counts";
        EXPECT_EQ(said.substr(first + 1, second - first - 1), "1") << said;
        EXPECT_NE(said.find("is read but not written until the lock can be taken"), std::string::npos) << said;
        EXPECT_TRUE(SameBytes(ReadBytes(path), bytes));
        // An unchanged log shows that reading it did not fold it into the file or start it anew.
        EXPECT_TRUE(SameBytes(ReadBytes(path + "-wal"), log));

        allow(true);  // the folder and its files can be written again
        // The byte is sent only after the permissions were changed, so the child's next commit is
        // certain to meet the writable folder.
        ASSERT_EQ(write(toChild[1], "g", 1), 1);
        close(toChild[1]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The child has ended and been waited for, so the guard must not signal its old process
        // number.
        child.Forget();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        auto reopened = Open(path);
        EXPECT_EQ(reopened->GetInt("coins"), 9);
        EXPECT_EQ(reopened->GetInt("gems"), 3) << "kept in memory, saved after taking the lock";
        EXPECT_EQ(reopened->GetInt("level"), 2);
        EXPECT_EQ(reopened->GetString("name"), "Sher Khan");
    }
}

// In both cases no store file can exist at the path at all, whatever the permissions, so the
// values live only as long as the store object.
TEST_F(StoreFileTest, WithoutAUsableFileTheStoreKeepsValuesInMemory) {
    struct Case {
        const char* name;
        std::string path;
        // What stands in the way is made when the case runs and checked again at its end, so the
        // store may neither remove nor replace it to make room.
        std::function<void()> make;
        std::function<void()> expectUntouched;
    };
    const std::string blocker = folder_.File("blocker");
    const std::string folderAtPath = folder_.File("folder.db");
    const std::vector<Case> cases = {
        {"its folder is a file", blocker + "/progress.db", [&] { WriteBytes(blocker, "x"); },
         [&] { EXPECT_EQ(ReadBytes(blocker), "x"); }},
        {"the path is a folder", folderAtPath, [&] { fs::create_directory(folderAtPath); },
         [&] { EXPECT_TRUE(fs::is_directory(folderAtPath) && fs::is_empty(folderAtPath)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        errors_.clear();
        auto store = Open(c.path);
        EXPECT_EQ(errors_.size(), 1u);
        store->SetInt("coins", 3);
        store->Commit();
        EXPECT_EQ(store->GetInt("coins"), 3);
        store->Close();
        // Still the one line from opening: commit and close add nothing to it, as the loss has
        // already been reported.
        EXPECT_EQ(errors_.size(), 1u);
        c.expectUntouched();
    }
}

}  // namespace
}  // namespace th
