// The content reader: the shipped content reads, and every fault stops with the file, the path
// inside it and what was expected; the values read reach the live components.
#include "scenes/game_content.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include <string>
#include "engine/store/preference_store.h"
#include "scenes/scenes.h"

namespace th {
namespace {

using nlohmann::json;
using Docs = std::map<std::string, json>;

// Reads the directory again on each call, so a test may edit the documents it gets without
// touching those of another case. Keys are bare file names such as "hunting.json", the names that
// faults begin with.
Docs ShippedDocs() {
    Docs docs;
    for (const auto& entry : std::filesystem::directory_iterator(TH_CONTENT_DIR)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        docs[entry.path().filename().string()] = json::parse(text.str());
    }
    return docs;
}

// Turns the documents back into text so that an edited one passes through the same parsing as a
// shipped file. The dump also decides how numbers look in a fault: json(1e9) is written, and
// reported, as 1000000000.0.
Content ContentOf(const Docs& docs) {
    std::map<std::string, std::string> texts;
    for (const auto& [name, doc] : docs) texts[name] = doc.dump();
    return Content::FromTexts(texts);
}

// The message of the first fault of `docs`, or "" when they read.
std::string FaultOf(const Docs& docs) {
    // Parsing and reading both happen inside the try, so a fault from either is returned. Only
    // ContentError is caught; another exception leaves the function and fails the test.
    try {
        ReadGameContent(ContentOf(docs));
    } catch (const ContentError& e) {
        return e.what();
    }
    return "";
}

// Checks the links between files that the game depends on rather than exact content: the counts of
// missions and skins are lower bounds, so content can grow without an edit here.
TEST(ContentReader, TheShippedContentReadsIntoAPlayableGame) {
    const GameContent c = ReadGameContent(Content::LoadDirectory(TH_CONTENT_DIR));
    EXPECT_GE(c.missions.size(), 8u);
    EXPECT_GE(c.skins.size(), 5u);
    // An assertion that stops the test, because the loop below uses the same index for the prey
    // list and the species words.
    ASSERT_EQ(c.hunting.prey.size(), static_cast<size_t>(QuestMissions::kSpeciesCount));
    for (size_t i = 0; i < c.hunting.prey.size(); ++i) {
        // The species number must equal the position in the list, so that an index found in one
        // can be used in the other.
        EXPECT_EQ(c.hunting.prey[i].species, static_cast<int32_t>(i)) << "species order";
        EXPECT_EQ(c.hunting.prey[i].creature->creatureName, SpeciesWords()[i]);
    }
    EXPECT_EQ(c.menu.mainMenu->quest.size(), c.missions.size()) << "the menu and the hunt share one list";
    EXPECT_EQ(c.menu.mainMenu->prices.size(), c.skins.size());
    EXPECT_EQ(c.menu.mainMenu->skillPrice.size(), c.menu.skills.size());
    EXPECT_EQ(c.rewards.calendar.size(), 7u);
    // Must stop the test when there is no store data, since the next line dereferences it.
    ASSERT_TRUE(c.ads.storeData);
    // The store data is itself JSON held as text, hence the second parse.
    EXPECT_EQ(json::parse(*c.ads.storeData)["keystoreAlias"], "tigerhunt-amazon");
}

// Each case makes one change to a fresh copy of the shipped documents and compares the whole
// message. A change of wording in the reader therefore shows up here, as does a fault found
// earlier at another path.
TEST(ContentReader, EveryFaultNamesTheFileThePathAndWhatWasExpected) {
    struct Case {
        const char* file;
        const char* pointer;
        std::optional<json> value;  // none: the value is taken out
        std::string expected;
    };
    // The cases cover wrong types, missing and unknown fields, list lengths, ranges and rules
    // between fields. Taking out /prey/10 leaves 10 entries of 11, so the fault names the list and
    // not the entry. 18446744073709551615 is the largest unsigned 64-bit value, which must be
    // compared with the limit before it is narrowed, and 1e300 is beyond what a 32-bit float can
    // hold.
    const Case cases[] = {
        {"hunting.json", "/GameManager/playerMinDistance", json("near"),
         "hunting.json: /GameManager/playerMinDistance: expected an integer, got \"near\""},
        {"hunting.json", "/world/spawnPoints", std::nullopt,
         "hunting.json: /world/spawnPoints: expected a value, found none"},
        {"hunting.json", "/world/spawnPoints", json::array(),
         "hunting.json: /world/spawnPoints: expected a list of at least 1 entries, got 0"},
        {"hunting.json", "/world/spawnPoint", json::array(),
         "hunting.json: /world/spawnPoint: expected no such field: nothing here takes it"},
        {"hunting.json", "/prey/3/CreatureAI/moveSpeed", std::nullopt,
         "hunting.json: /prey/3/CreatureAI/moveSpeed: expected a value, found none"},
        {"hunting.json", "/prey/3/species", json("KilRat"),
         "hunting.json: /prey/3/species: expected each species once, got KilRat twice"},
        {"hunting.json", "/prey/0/CreatureAI/creatureName", json("mouse"),
         "hunting.json: /prey/0/CreatureAI/creatureName: expected \"rat\", the word of its species"},
        {"hunting.json", "/prey/10", std::nullopt,
         "hunting.json: /prey: expected a list of exactly 11 entries, got 10"},
        {"hunting.json", "/playerTiger/jawsRadius", json(0),
         "hunting.json: /playerTiger/jawsRadius: expected a radius above 0"},
        {"hunting.json", "/rivalTiger/AiTiger/materials", json{"a", "b"},
         "hunting.json: /rivalTiger/AiTiger/materials: expected at least three coats"},
        {"hunting.json", "/optimizationVolumes/0/settings/0/terrain", json(2),
         "hunting.json: /optimizationVolumes/0/settings/0/terrain: expected an integer from 0 to 1, got 2"},
        {"hunting.json", "/terrains/1/position", json{1, 2},
         "hunting.json: /terrains/1/position: expected a list of three numbers [x, y, z], got [1,2]"},
        {"missions.json", "/missions/1/missionType", json("KilDragon"),
         "missions.json: /missions/1/missionType: expected one of KilRat, KilRabbit, KilDear, KilTutle, KilBear, "
         "KilLeopard, KilPig, KilRhino, KilWiper, KilWolf, kilcorocodile, got \"KilDragon\""},
        {"roster.json", "/skins/2/price", json(1),
         "roster.json: /skins/2/price: expected prices that rise along the roster"},
        {"menu.json", "/MainMenu/prices", json{1},
         "menu.json: /MainMenu/prices: expected no such field: nothing here takes it"},
        {"menu.json", "/skills/0/price", json(-1),
         "menu.json: /skills/0/price: expected an integer from 0 to 2147483647, got -1"},
        {"rewards.json", "/calendar/0/_reward", json("Gold"),
         "rewards.json: /calendar/0/_reward: expected one of Cash, Diamond, Special, got \"Gold\""},
        {"startup.json", "/FirstTimeLoading/loadingBarTexts", json{"only one"},
         "startup.json: /FirstTimeLoading/loadingBarTexts: expected a caption for every screenshot"},
        {"ads.json", "/Adsmanager", json::object(),
         "ads.json: /Adsmanager: expected no such field: nothing here takes it"},
        {"hunting.json", "/GameManager/rewardAmount", json(18446744073709551615ull),
         "hunting.json: /GameManager/rewardAmount: expected an integer from 0 to 2147483647, got "
         "18446744073709551615"},
        {"hunting.json", "/prey/2/CreatureAI/moveSpeed", json(1e300),
         "hunting.json: /prey/2/CreatureAI/moveSpeed: expected a number that fits in 32 bits, got 1e+300"},
        {"hunting.json", "/creatureRules/rivalTurns", json(3),
         "hunting.json: /creatureRules/rivalTurns: expected 0 to attackTurns"},
        {"hunting.json", "/creatureRules/respite", std::nullopt,
         "hunting.json: /creatureRules/respite: expected a value, found none"},
        {"hunting.json", "/prey/4/hitVolumeRadius", json(1.5),
         "hunting.json: /prey/4/hitVolumeRadius: expected a hit volume that reaches as far as the attack "
         "(bodyRadius + attackRange)"},
        {"hunting.json", "/playerTiger/bodyMass", json(0),
         "hunting.json: /playerTiger/bodyMass: expected a radius above 0"},
        {"ads.json", "/AdNetwork/fullScreenGapSeconds", json(-1),
         "ads.json: /AdNetwork/fullScreenGapSeconds: expected a number of seconds, 0 or more"},
        {"ads.json", "/StoreData/keystoreAlias", json(5),
         "ads.json: /StoreData/keystoreAlias: expected a string, got 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + c.pointer);
        // Loaded anew for each case; a change kept from the case before could be reported first
        // and hide this one's fault.
        Docs docs = ShippedDocs();
        const json::json_pointer at(c.pointer);
        if (c.value) {
            // Indexing by pointer creates an object member that is not there yet, which is how the
            // cases for unknown fields, such as /world/spawnPoint, add theirs.
            docs[c.file][at] = *c.value;
        } else {
            // The value is removed through its parent, because erase takes a key or an index and
            // not a whole path.
            json& parent = docs[c.file][at.parent_pointer()];
            if (parent.is_array()) {
                // An array is erased by number, so the last part of the path is converted:
                // "/prey/10" removes the element at index 10. Later elements move down by one.
                parent.erase(static_cast<size_t>(std::stoul(at.back())));
            } else {
                parent.erase(at.back());
            }
        }
        EXPECT_EQ(FaultOf(docs), c.expected);
    }
}

// Values a hostile or mistyped file gives that the game cannot hold: negative coins, and sizes and
// speeds whose arithmetic no int or grid holds.
TEST(ContentReader, AmountsSizesAndSpeedsOutOfRangeNameTheirPlace) {
    // No optional value here, unlike the table above: each case replaces a value and none removes
    // one.
    struct Case {
        const char* file;
        const char* pointer;
        json value;
        std::string expected;
    };
    // These values have the right type and fail on their range. 3e38 still fits in a 32-bit float,
    // so it passes the check that stops 1e300 and must be caught by the limit of 1000. The lower
    // limit of hillSize is 1 and not 0, so a tiny positive size is refused too.
    const Case cases[] = {
        {"missions.json", "/missions/0/missionReward", json(-100),
         "missions.json: /missions/0/missionReward: expected an integer from 0 to 2147483647, got -100"},
        {"rewards.json", "/calendar/3/rewardValue", json(-250),
         "rewards.json: /calendar/3/rewardValue: expected an integer from 0 to 2147483647, got -250"},
        {"hunting.json", "/GameManager/rewardAmount", json(-1),
         "hunting.json: /GameManager/rewardAmount: expected an integer from 0 to 2147483647, got -1"},
        {"hunting.json", "/terrains/0/Terrain/size/0", json(1e30),
         "hunting.json: /terrains/0/Terrain/size/0: expected a number from 0 to 100000, got 1e+30"},
        {"hunting.json", "/terrains/1/Terrain/size/2", json(-5),
         "hunting.json: /terrains/1/Terrain/size/2: expected a number from 0 to 100000, got -5"},
        {"hunting.json", "/terrains/1/Terrain/hillSize", json(1e-30),
         "hunting.json: /terrains/1/Terrain/hillSize: expected a number from 1 to 100000, got 1e-30"},
        {"hunting.json", "/prey/2/CreatureAI/moveSpeed", json(3e38),
         "hunting.json: /prey/2/CreatureAI/moveSpeed: expected a number from 0 to 1000, got 3e+38"},
        {"hunting.json", "/prey/5/CreatureAI/pounceSpeed", json(-1),
         "hunting.json: /prey/5/CreatureAI/pounceSpeed: expected a number from 0 to 1000, got -1"},
        {"hunting.json", "/prey/0/CreatureAI/turnSpeed", json(1e9),
         "hunting.json: /prey/0/CreatureAI/turnSpeed: expected a number from 0 to 100000, got 1000000000.0"},
        {"hunting.json", "/playerTiger/AnimalController/moveSpeed", json(3e38),
         "hunting.json: /playerTiger/AnimalController/moveSpeed: expected a number from 0 to 1000, got 3e+38"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + c.pointer);
        Docs docs = ShippedDocs();
        // A number at the end of the path picks one element of a list, so size/0 changes one of
        // the three lengths and the fault must name that element.
        docs[c.file][json::json_pointer(c.pointer)] = c.value;
        EXPECT_EQ(FaultOf(docs), c.expected);
    }
}

// A key written twice in one object is refused where it is written the second time; the parsed
// document would otherwise keep one of the two values without a word.
TEST(ContentReader, AKeyWrittenTwiceInAnObjectIsRefusedAtItsPath) {
    // The cases edit raw text, because a parsed json object holds a key once and could not express
    // the duplicate.
    struct Case {
        const char* file;
        std::string after;  // the text the duplicate is written after, its first occurrence
        std::string duplicate;
        std::string expected;
    };
    // Each insertion keeps the text valid JSON, so that the repeated key is the only fault. In the
    // first case the text becomes "missionReward":10, "missionReward": followed by the shipped
    // value. In strings.json the inserted key comes first, and the shipped "languages" is the one
    // refused.
    const Case cases[] = {
        {"missions.json", "\"missionReward\":", "10, \"missionReward\":",
         "missions.json: /missions/0/missionReward: expected each key once in an object, got \"missionReward\" twice"},
        {"rewards.json", "\"Day4\",", "\"rewardDay\": \"Day4\",",
         "rewards.json: /calendar/3/rewardDay: expected each key once in an object, got \"rewardDay\" twice"},
        {"strings.json", "{", "\"languages\": [], ",
         "strings.json: /languages: expected each key once in an object, got \"languages\" twice"},
        {"hunting.json", "\"Terrain\": {", "\"size\": [1, 1, 1], ",
         "hunting.json: /terrains/0/Terrain/size: expected each key once in an object, got \"size\" twice"},
    };
    std::map<std::string, std::string> shipped;
    for (const auto& entry : std::filesystem::directory_iterator(TH_CONTENT_DIR)) {
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        shipped[entry.path().filename().string()] = text.str();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + (" after " + c.after));
        // A copy for each case, so the insertions do not add up and the shipped texts remain for
        // the last check.
        std::map<std::string, std::string> texts = shipped;
        // A file name that is not in the map would give an empty text here, and the search below
        // would then stop the test.
        std::string& text = texts[c.file];
        const size_t at = text.find(c.after);
        // The search depends on the exact spacing of the shipped files, as in "Terrain": { with
        // one blank. Reformatting them stops the test here instead of inserting at a wrong place.
        ASSERT_NE(at, std::string::npos);
        text.insert(at + c.after.size(), c.duplicate);
        std::string fault;
        try {
            // ReadGameContent is not called: the duplicate must be refused while the texts are
            // parsed, before the fields are read.
            Content::FromTexts(texts);
        } catch (const ContentError& e) {
            fault = e.what();
        }
        EXPECT_EQ(fault, c.expected);
    }
    // The shipped files, as written, read.
    EXPECT_NO_THROW(Content::FromTexts(shipped));
}

// Two kinds of absence: a whole file that is missing is a fault, while the StoreData section of
// ads.json may be left out and the game still has to start.
TEST(ContentReader, AMissingFileAndAMissingStoreData) {
    Docs docs = ShippedDocs();
    docs.erase("rewards.json");
    EXPECT_EQ(FaultOf(docs), "rewards.json: /: expected a content file of that name");

    docs = ShippedDocs();
    docs["ads.json"].erase("StoreData");
    // Shared ownership lets the launch callback below keep its own hold on the content through its
    // copy of c.
    auto c = std::make_shared<const GameContent>(ReadGameContent(ContentOf(docs)));
    EXPECT_FALSE(c->ads.storeData) << "a build may carry no settings asset";
    // The game starts all the same; the ANR gate says why it starts nothing.
    Device device;
    // Set before the engine is built on this device, so the launch runs as on Android.
    device.platform = "android";
    PreferenceStore store;
    Engine engine(device, store, 1);
    std::vector<std::string> lines;
    // Each event becomes one line, its kind, a blank and its text; the counts below search for
    // these lines.
    engine.SetEventSink(
        [&](const EngineEvent& e) { lines.push_back(std::string(e.kind) + " " + std::string(e.text)); });
    engine.SetBuildList(MakeBuildList(c));
    engine.Launch(std::string(kMainMenuScene), [c](Engine& e) { CreateRunWideObjects(e, *c); });
    engine.Step(1.0 / 60.0);
    // Exactly one line is expected: none would hide the reason, and two would mean the check ran
    // twice.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "error 'storeData' not found, ANR-Threads will not be analysed."),
              1);
    // rfind with position 0 tests whether the line begins with "bridge". No such line may appear
    // when there is no store data.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("bridge", 0) == 0; }),
              0);
}

TEST(ContentReader, TheValuesReadReachTheLiveComponentAndLeaveItsReferencesAlone) {
    const GameContent c = ReadGameContent(Content::LoadDirectory(TH_CONTENT_DIR));
    Device device;
    PreferenceStore store;
    Engine engine(device, store, 1);
    // The scene's builder runs inside Launch at the end of the test, and the expectations in it
    // run there too. It captures c by reference, so c must outlive the engine. A failed ASSERT
    // leaves only the builder.
    engine.SetBuildList({SceneDef{"Test", [&](Engine& e, Scene&) {
                                      GameObject& o = e.CreateObject("Menu");
                                      MainMenu& menu = o.AddComponent<MainMenu>();
                                      // Set before ApplyTo, so that finding it afterwards shows
                                      // that applying content leaves references alone.
                                      menu.coinsText = Handle<Text>(&o.AddComponent<Text>());
                                      // A value unlike the content's: had ApplyTo appended instead
                                      // of replaced, 999 would still be at the front of the list.
                                      menu.prices = {999};
                                      c.menu.mainMenu.ApplyTo(menu);
                                      EXPECT_EQ(menu.prices, c.menu.mainMenu->prices) << "a list is replaced";
                                      ASSERT_EQ(menu.quest.size(), c.missions.size());
                                      EXPECT_EQ(menu.quest[2].missionType, c.missions[2].missionType)
                                          << "records in a list";
                                      EXPECT_EQ(menu.quest[2].missionMessage, c.missions[2].missionMessage);
                                      EXPECT_EQ(menu.storeAddress, "https://play.google.com");
                                      EXPECT_TRUE(menu.coinsText) << "references are the scene's";

                                      AnimalController& tiger = o.AddComponent<AnimalController>();
                                      c.hunting.playerTiger.controller.ApplyTo(tiger);
                                      // The maximum lies in a record within the component, so this
                                      // checks that nested values are written as well as the
                                      // top-level ones.
                                      EXPECT_EQ(tiger.health.maxValue, 500) << "a record inside a component";
                                      EXPECT_EQ(tiger.moveSpeed, 8);
                                  }}});
    engine.Launch("Test");
}

}  // namespace
}  // namespace th
