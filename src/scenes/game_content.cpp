/*
 * Turns the JSON content files into one typed GameContent, stopping with a ContentError at the
 * first value that breaks a rule. ReadGameContent drives it: a function per file opens its
 * document through FileReader, takes values out by key, and typically closes a section with Done()
 * once its keys have been read. Rules that span two values are checked where both are at hand, so
 * the order of reading matters: the menu is built from the skins and missions already read, and
 * the skins' materials are checked against the coats of the hunting file. The looks come last,
 * since they are made from the filled content.
 */
#include "scenes/game_content.h"

#include "scenes/looks.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace th {

using nlohmann::json;

namespace {

// Opens a file at its root. The path starts empty, so an error further down is located by the keys
// and indices walked from there.
Reader FileReader(const Content& content, std::string_view file) {
    const json* doc = content.File(file);
    if (!doc) throw ContentError(std::string(file), "", "expected a content file of that name");
    return Reader(*doc, std::string(file), "");
}

// The four numbers fill Color in the order of its fields; a list of any other length is refused,
// so an opaque colour must still spell out its fourth number.
Color ReadColor(const Reader& r) {
    const auto c = r.List(4, 4);
    return {c[0].Float(), c[1].Float(), c[2].Float(), c[3].Float()};
}

Pose ReadPose(Reader r) {
    Pose pose{r["position"].Vector3(), r["euler"].Vector3()};
    r.Done();
    return pose;
}

// ---- missions.json, roster.json --------------------------------------------------------------------

MissionList ReadMissions(const Content& content) {
    // At least four missions are wanted. Their order in the file is kept, here and in the main
    // menu's quest list, which ReadMenu copies from this result.
    Reader file = FileReader(content, kMissionsFile);
    MissionList missions;
    for (const Reader& entry : file["missions"].List(4)) missions.push_back(ReadRecord<QuestMissions>(entry));
    file.Done();
    return missions;
}

std::vector<SkinContent> ReadSkins(const Content& content) {
    Reader file = FileReader(content, kRosterFile);
    std::vector<SkinContent> skins;
    // Starts below the lowest price allowed, so a first skin at 0 passes the comparison with its
    // predecessor.
    int32_t last = -1;
    for (Reader entry : file["skins"].List(2)) {
        SkinContent s;
        s.name = entry["name"].String();
        s.material = entry["material"].String();
        s.sprite = entry["sprite"].String();
        s.about = entry["about"].String();
        // Kept as a reader, not just a number, so that a failure points at this skin's price.
        const Reader price = entry["price"];
        s.price = price.Int(0);
        // Equal neighbours pass: 0, 500, 500 is accepted, while 0, 500, 400 fails at the third
        // skin.
        if (s.price < last) price.Fail("expected prices that rise along the roster");
        last = s.price;
        entry.Done();
        skins.push_back(std::move(s));
    }
    file.Done();
    return skins;
}

// ---- hunting.json ------------------------------------------------------------------------------------

PlayerTemplate ReadPlayerTiger(Reader r) {
    PlayerTemplate t;
    t.bodyRadius = r["bodyRadius"].Radius();
    t.bodyMass = r["bodyMass"].Radius();
    t.jawsRadius = r["jawsRadius"].Radius();
    t.sensesRadius = r["sensesRadius"].Radius();
    t.controller.Read(r["AnimalController"]);
    r.Done();
    return t;
}

RivalTemplate ReadRivalTiger(Reader r) {
    RivalTemplate t;
    t.bodyRadius = r["bodyRadius"].Radius();
    t.creature.Read(r["CreatureAI"]);
    // Held in a variable because the check below needs it again, to place its error at the
    // materials list.
    Reader coats = r["AiTiger"];
    t.coats.Read(coats);
    if (t.coats->materials.size() < 3) coats["materials"].Fail("expected at least three coats");
    r.Done();
    return t;
}

// Checks what the field types alone can't express. attackTurns is tested first, as it is the upper
// bound for rivalTurns: with 3 attack turns, 0 to 3 rival turns pass and 4 fails.
CreatureRules ReadCreatureRules(Reader r) {
    CreatureRules rules = ReadRecord<CreatureRules>(r);
    if (rules.attackTurns < 1) r["attackTurns"].Fail("expected at least one turn");
    if (rules.rivalTurns < 0 || rules.rivalTurns > rules.attackTurns) r["rivalTurns"].Fail("expected 0 to attackTurns");
    // Written as a negated comparison so that NaN fails too; a plain respite < 0 would let it
    // through. The same holds for waitingDistance.
    if (!(rules.respite >= 0)) r["respite"].Fail("expected a number of seconds, 0 or more");
    if (!(rules.waitingDistance >= 0)) r["waitingDistance"].Fail("expected a distance, 0 or more");
    return rules;
}

// Returns the prey in the order of the species' enum values, whatever order the file lists them
// in, so a species' value is also its index in the result. The list must hold exactly
// kSpeciesCount entries and no species twice; together these leave no slot empty.
std::vector<PreyTemplate> ReadPrey(Reader list) {
    const auto entries = list.List(QuestMissions::kSpeciesCount, QuestMissions::kSpeciesCount);
    // One slot per species, empty until its entry is read. A filled slot is how a duplicate is
    // noticed.
    std::vector<std::optional<PreyTemplate>> bySpecies(static_cast<size_t>(QuestMissions::kSpeciesCount));
    for (Reader entry : entries) {
        PreyTemplate t;
        const Reader speciesValue = entry["species"];
        const std::string name = speciesValue.String();
        // Must be settled before anything else of the entry, as the species is the index into
        // bySpecies and SpeciesWords().
        const auto species = SpeciesFromName(name);
        if (!species) speciesValue.Fail("expected a MissionType name, got \"" + name + "\"");
        if (bySpecies[static_cast<size_t>(*species)])
            speciesValue.Fail("expected each species once, got " + name + " twice");
        t.species = *species;
        t.bodyRadius = entry["bodyRadius"].Radius();
        // The readers of the hit volume and the creature stay in variables so that the checks that
        // compare fields can name the value at fault. With a bodyRadius of 0.5 and an attackRange
        // of 1.5, for instance, a hitVolumeRadius of 2 passes and 1.9 is reported at
        // hitVolumeRadius.
        Reader hitVolume = entry["hitVolumeRadius"];
        t.hitVolumeRadius = hitVolume.Radius();
        Reader creature = entry["CreatureAI"];
        t.creature.Read(creature);
        // The attack's reach runs from the edge of the body: its hit volume must reach as far.
        if (t.hitVolumeRadius < t.bodyRadius + t.creature->attackRange)
            hitVolume.Fail("expected a hit volume that reaches as far as the attack (bodyRadius + attackRange)");
        // The creature's name repeats its species in another spelling, and the two must agree
        // exactly, so changing one in the file means changing the other.
        const std::string_view word = SpeciesWords()[static_cast<size_t>(*species)];
        if (t.creature->creatureName != word)
            creature["creatureName"].Fail("expected \"" + std::string(word) + "\", the word of its species");
        Reader look = entry["look"];
        t.look.color = ReadColor(look["color"]);
        t.look.accent = ReadColor(look["accent"]);
        t.look.length = look["length"].Radius();
        t.look.width = look["width"].Radius();
        look.Done();
        entry.Done();
        bySpecies[static_cast<size_t>(*species)] = std::move(t);
    }
    std::vector<PreyTemplate> prey;
    for (auto& t : bySpecies) prey.push_back(std::move(*t));  // all eleven are there: one each, eleven in all
    return prey;
}

// Reads the terrain keys of hunting.json into h. It leaves the file open: ReadHunting still has
// keys to take from the same reader and closes it itself.
void ReadTerrains(Reader& file, HuntingContent& h) {
    // Must run before the optimization volumes are read, because their settings refer to terrains
    // by position in h.terrains.
    for (Reader entry : file["terrains"].List(1)) {
        TerrainContent t;
        t.name = entry["name"].String();
        t.position = entry["position"].Vector3();
        t.terrain.Read(entry["Terrain"]);
        entry.Done();
        h.terrains.push_back(std::move(t));
    }
    h.terrainDetail.Read(file["AdjustTerrainDetail"]);
    h.firstHuntHints.Read(file["FirstHuntHints"]);
    for (Reader entry : file["optimizationVolumes"].List()) {
        OptimizationVolumeContent v;
        v.name = entry["name"].String();
        v.position = entry["position"].Vector3();
        v.halfExtents = entry["halfExtents"].Vector3();
        for (Reader setting : entry["settings"].List()) {
            OptimizationVolumeContent::Setting s;
            // The number of terrains read above bounds the index: with two terrains, 0 and 1 are
            // valid and 2 is an error here instead of a bad access later.
            s.terrain = static_cast<size_t>(setting["terrain"].Int(0, static_cast<int64_t>(h.terrains.size()) - 1));
            s.billboardDistance = setting["billboardDistance"].Float();
            setting.Done();
            v.settings.push_back(s);
        }
        entry.Done();
        h.optimizationVolumes.push_back(std::move(v));
    }
}

HuntingContent ReadHunting(const Content& content) {
    Reader file = FileReader(content, kHuntingFile);
    HuntingContent h;
    // Any distance band is accepted: with an empty one the fill places no prey, and rival tigers
    // and replacements still come.
    h.gameManager.Read(file["GameManager"]);
    Reader world = file["world"];
    h.playerStart = ReadPose(world["playerStart"]);
    h.rivalSpawnPoint = ReadPose(world["rivalSpawnPoint"]);
    for (const Reader& point : world["spawnPoints"].List(1)) h.spawnPoints.push_back(point.Vector3());
    world.Done();
    h.playerTiger = ReadPlayerTiger(file["playerTiger"]);
    h.rivalTiger = ReadRivalTiger(file["rivalTiger"]);
    h.creatureRules = ReadCreatureRules(file["creatureRules"]);
    h.prey = ReadPrey(file["prey"]);
    ReadTerrains(file, h);
    Reader coats = file["coats"];
    // The coats are keyed by material names that the code doesn't know beforehand, so the raw
    // document supplies the keys and the reader the checked values.
    const nlohmann::json* table = content.File(kHuntingFile);
    // Guards the lookup: operator[] on a const json needs the key to exist. A value that isn't an
    // object skips the loop and is left for coats.Done() to report.
    if (table->contains("coats") && (*table)["coats"].is_object()) {
        for (auto it = (*table)["coats"].begin(); it != (*table)["coats"].end(); ++it) {
            Reader coat = coats[it.key()];
            h.coats[it.key()] = CoatLook{ReadColor(coat["coat"]), ReadColor(coat["stripes"])};
            coat.Done();
        }
    }
    coats.Done();
    // Needs both the rival tigers and the coats read. The skins' materials are checked against the
    // same map in ReadGameContent, where the roster is available too.
    for (const std::string& material : h.rivalTiger.coats->materials)
        if (!h.coats.count(material)) coats.Fail("expected a coat for the rival tigers' material \"" + material + "\"");
    file.Done();
    return h;
}

// ---- menu.json -----------------------------------------------------------------------------------------

MenuContent ReadMenu(const Content& content, const std::vector<SkinContent>& skins, const MissionList& missions) {
    Reader file = FileReader(content, kMenuFile);
    MenuContent m;
    // The roster, the skills' prices and the mission list come from their own places.
    m.mainMenu.Read(file["MainMenu"], {"prices", "tigerImages", "tigerAbout", "skillPrice", "quest"});
    for (Reader entry : file["skills"].List(1)) {
        SkillContent s;
        s.name = entry["name"].String();
        s.icon = entry["icon"].String();
        s.price = entry["price"].Int(0);
        s.about = entry["about"].String();
        entry.Done();
        m.skills.push_back(std::move(s));
    }
    MainMenu& menu = m.mainMenu.Edit();
    // Builds three parallel lists: index i of prices, tigerImages and tigerAbout belongs to skin i
    // of the roster. Adding to one of them alone would shift the others against it.
    for (const SkinContent& s : skins) {
        menu.prices.push_back(s.price);
        menu.tigerImages.push_back(s.sprite);
        menu.tigerAbout.push_back(s.about);
    }
    // Follows the order of m.skills, so a skill's index is the same in both lists.
    for (const SkillContent& s : m.skills) menu.skillPrice.push_back(s.price);
    menu.quest = missions;
    m.settings.Read(file["Settings"], {"languageCodes", "languageNames"});  // strings.json's
    m.huntLoadingTips = file["huntLoadingTips"].Strings(1);
    m.rateUs.Read(file["RateUsScreen"]);
    file.Done();
    return m;
}

// ---- rewards.json, startup.json --------------------------------------------------------------------------

RewardsContent ReadRewards(const Content& content) {
    Reader file = FileReader(content, kRewardsFile);
    RewardsContent r;
    r.scheduler.Read(file["Zell_DailyRewards"]);
    r.payouts.Read(file["Zell_CustomRewardMethods"]);
    for (const Reader& entry : file["calendar"].List(1)) r.calendar.emplace_back().Read(entry);
    r.dayColors = ReadRecord<ColorBlock>(file["dayColors"]);
    file.Done();
    return r;
}

StartupContent ReadStartup(const Content& content) {
    Reader file = FileReader(content, kStartupFile);
    StartupContent s;
    s.splash.Read(file["Splash"]);
    Reader loading = file["FirstTimeLoading"];
    s.firstTimeLoading.Read(loading);
    s.screenshots = file["screenshots"].Strings();
    // Spare captions are allowed, missing ones aren't: three screenshots pass with three or four
    // captions and fail with two.
    if (s.firstTimeLoading->loadingBarTexts.size() < s.screenshots.size())
        loading["loadingBarTexts"].Fail("expected a caption for every screenshot");
    s.consent.Read(file["UserConcent"]);
    s.consentForm.Read(file["GDPRInitilizationForm"]);
    file.Done();
    return s;
}

// ---- layout.json -------------------------------------------------------------------------------------

struct AnchorPreset {
    std::string_view name;
    // Equal min and max make a point anchor, as "top" with (0.5, 0) for both. Where they differ
    // the entry spans that axis, as "top-stretch" does in x from 0 to 1.
    Vec2 min, max, pivot;
};
// y grows downwards: "top" is 0.
constexpr AnchorPreset kAnchors[] = {
    {"center", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}},
    {"top", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}},
    {"bottom", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}},
    {"left", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}},
    {"right", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}},
    {"top-left", {0, 0}, {0, 0}, {0, 0}},
    {"top-right", {1, 0}, {1, 0}, {1, 0}},
    {"bottom-left", {0, 1}, {0, 1}, {0, 1}},
    {"bottom-right", {1, 1}, {1, 1}, {1, 1}},
    {"stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}},
    {"top-stretch", {0, 0}, {1, 0}, {0.5f, 0}},
    {"bottom-stretch", {0, 1}, {1, 1}, {0.5f, 1}},
    {"left-stretch", {0, 0}, {0, 1}, {0, 0.5f}},
    {"right-stretch", {1, 0}, {1, 1}, {1, 0.5f}},
    {"middle-stretch", {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}},
    {"center-stretch", {0.5f, 0}, {0.5f, 1}, {0.5f, 0.5f}},
};

Vec2 ReadVec2(const Reader& r) {
    const auto xy = r.List(2, 2);
    return {xy[0].Float(), xy[1].Float()};
}

// Reads one entry, in which the keys are optional except that a point anchor must give its size.
// Keys left out keep LayoutEntry's defaults.
LayoutEntry ReadLayoutEntry(std::string path, Reader r) {
    LayoutEntry e;
    e.path = std::move(path);
    // Stays true when no anchor is given, so such an entry must state its size as well.
    bool point = true;  // a point anchor needs a size; a stretch may go without
    if (auto anchor = r.Optional("anchor")) {
        // The anchor is either four numbers, minX, minY, maxX, maxY, or a preset's name. The list
        // form leaves the pivot alone, while a preset brings its own.
        if (anchor->IsList()) {
            const auto v = anchor->List(4, 4);
            e.anchorMin = {v[0].Float(), v[1].Float()};
            e.anchorMax = {v[2].Float(), v[3].Float()};
        } else {
            const std::string name = anchor->String();
            const AnchorPreset* preset = nullptr;
            for (const AnchorPreset& a : kAnchors)
                if (a.name == name) preset = &a;
            if (!preset) {
                std::string wanted;
                for (const AnchorPreset& a : kAnchors) wanted += (wanted.empty() ? "" : ", ") + std::string(a.name);
                anchor->Fail("expected one of " + wanted + ", or [minX, minY, maxX, maxY], got \"" + name + "\"");
            }
            e.anchorMin = preset->min;
            e.anchorMax = preset->max;
            e.pivot = preset->pivot;
        }
        // A difference on one axis is enough to count as a stretch: "top-stretch" has (0, 0) and
        // (1, 0), so it may leave out its size.
        point = e.anchorMin == e.anchorMax;
    }
    // Comes after the anchor so that a pivot written in the entry wins over the preset's. With
    // "top" and a pivot of [0, 0], the result is (0, 0), not (0.5, 0).
    if (auto pivot = r.Optional("pivot")) e.pivot = ReadVec2(*pivot);
    if (auto pos = r.Optional("pos")) e.position = ReadVec2(*pos);
    if (auto size = r.Optional("size")) {
        e.size = ReadVec2(*size);
    } else if (point) {
        r["size"];  // a point anchor has no span of its own: it must say its size
    }
    if (auto color = r.Optional("color")) e.color = ReadColor(*color);
    if (auto sprite = r.Optional("sprite")) e.sprite = sprite->String();
    if (auto label = r.Optional("label")) e.label = label->String();
    if (auto icon = r.Optional("icon")) e.icon = icon->String();
    if (auto text = r.Optional("text")) {
        if (auto size = text->Optional("size")) {
            e.fontSize = size->Float();
            if (!(*e.fontSize > 0)) size->Fail("expected a text size above 0");
        }
        if (auto align = text->Optional("align")) {
            const std::string a = align->String();
            if (a == "left") {
                e.align = Text::Align::Left;
            } else if (a == "center") {
                e.align = Text::Align::Center;
            } else if (a == "right") {
                e.align = Text::Align::Right;
            } else {
                align->Fail("expected left, center or right, got \"" + a + "\"");
            }
        }
        if (auto color = text->Optional("color")) e.textColor = ReadColor(*color);
        text->Done();
    }
    r.Done();
    return e;
}

LayoutContent ReadLayout(const Content& content) {
    Reader file = FileReader(content, kLayoutFile);
    LayoutContent layout;
    // Scene names and object paths are themselves keys, so the raw document is walked for them and
    // each value is then taken through the reader, which knows its place for errors.
    const nlohmann::json* doc = content.File(kLayoutFile);
    if (!doc->is_object()) file.Done();  // reports "expected an object"
    for (auto it = doc->begin(); it != doc->end(); ++it) {
        Reader scene = file[it.key()];
        bool known = false;
        for (std::string_view name : {kSplashScene, kConsentScene, kMainMenuScene, kGamePlayScene, kRunWideLayout})
            known = known || it.key() == name;
        if (!known) scene.Fail("expected the name of a scene of the build or RunWide");
        // Creates the scene's list even when it has no entries. A scene absent from the file gets
        // none, and the scene's build then applies no layout.
        SceneLayout& entries = layout[it.key()];
        const nlohmann::json* paths = &it.value();
        if (!paths->is_object()) scene.Done();
        // nlohmann::json keeps an object's keys sorted by default, so entries come in the order of
        // their paths, not of the file; a path comes before any longer path that begins with it.
        for (auto p = paths->begin(); p != paths->end(); ++p)
            entries.push_back(ReadLayoutEntry(p.key(), scene[p.key()]));
    }
    return layout;
}

}  // namespace

AdsContent ReadAdsContent(const Content& content) {
    Reader file = FileReader(content, kAdsFile);
    AdsContent a;
    a.adsManager.Read(file["AdsManager"]);
    // A build may carry no settings asset: its ANR gate then says so and starts nothing.
    if (std::optional<Reader> asset = file.Optional("StoreData")) {
        const std::string alias = (*asset)["keystoreAlias"].String();
        asset->Done();
        // Rebuilt as JSON text with this single key: an alias of "demo" gives
        // {"keystoreAlias":"demo"}. Without the section storeData stays unset, and
        // CreateRunWideObjects adds no StoreData resource.
        a.storeData = json{{"keystoreAlias", alias}}.dump();
    }
    Reader network = file["AdNetwork"];
    const auto seconds = [](Reader r) {
        const double value = r.Number();
        // The negated comparison refuses negative numbers and NaN; infinity would pass it, hence
        // the second test. Zero is valid.
        if (!(value >= 0) || !std::isfinite(value)) r.Fail("expected a number of seconds, 0 or more");
        return value;
    };
    a.cap.gapSeconds = seconds(network["fullScreenGapSeconds"]);
    a.cap.quietSeconds = seconds(network["quietSecondsAfterFirstStart"]);
    network.Done();
    file.Done();
    return a;
}

// ---- strings.json ---------------------------------------------------------------------------------------

std::vector<Looks::Language> ReadLanguages(const Content& content) {
    Reader file = FileReader(content, kStringsFile);
    const nlohmann::json* doc = content.File(kStringsFile);
    std::vector<Looks::Language> languages;
    const std::vector<Reader> entries = file["languages"].List(1);
    // Counts by index because the same position is needed twice: in the readers, for checked
    // values, and in the raw document, for the keys of the strings table.
    for (size_t i = 0; i < entries.size(); ++i) {
        Reader entry = entries[i];
        Looks::Language& l = languages.emplace_back();
        l.code = entry["code"].String();
        l.name = entry["name"].String();
        Reader strings = entry["strings"];
        const nlohmann::json& table = (*doc)["languages"][i]["strings"];
        // Anything but an object is passed over here and left to strings.Done(), as iterating it
        // would give no keys to look up.
        if (table.is_object())
            for (auto it = table.begin(); it != table.end(); ++it)
                l.strings.emplace_back(it.key(), strings[it.key()].String());
        strings.Done();
        entry.Done();
        // An "en" entry with even one string fails, as does any other language in first place.
        if (i == 0 && (l.code != "en" || !l.strings.empty()))
            entry.Fail("expected English first, with no strings: the game's texts are English");
    }
    file.Done();
    return languages;
}

// Assembles the whole content; an error in any part throws, so a caller never gets a half-filled
// result. ReadMenu must follow ReadSkins and ReadMissions, whose results it copies.
GameContent ReadGameContent(const Content& content) {
    GameContent c;
    c.ads = ReadAdsContent(content);
    c.missions = ReadMissions(content);
    c.skins = ReadSkins(content);
    c.startup = ReadStartup(content);
    c.menu = ReadMenu(content, c.skins, c.missions);
    c.rewards = ReadRewards(content);
    c.hunting = ReadHunting(content);
    // Runs once the hunting file is read, since skins and coats live in different files. The error
    // is placed at the coats, where the missing entry belongs.
    for (size_t i = 0; i < c.skins.size(); ++i)
        if (!c.hunting.coats.count(c.skins[i].material))
            throw ContentError(std::string(kHuntingFile), "/coats",
                               "expected a coat for the skin material \"" + c.skins[i].material + "\"");
    c.layout = ReadLayout(content);
    c.languages = ReadLanguages(content);
    // Must stay after the other assignments, because MakeLooks is given c as it stands at this
    // point. Copies of the content share this one constant object.
    c.looks = std::make_shared<const Looks>(MakeLooks(c));
    return c;
}

}  // namespace th
