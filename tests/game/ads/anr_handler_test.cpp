// The not-responding gate's settings asset is read through the checked content reader: a good asset
// gives its alias; one that is not JSON, not an object, lacks the alias, holds it as another type
// or holds a field nothing takes gives none and logs where in it and what was expected.
#include "game/ads/anr_handler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/store/preference_store.h"

namespace th {
namespace {

TEST(StoreData, IsReadCheckedAndABadOneSaysWhereAndWhat) {
    struct Case {
        const char* resource;  // none: the build carries no asset
        std::optional<std::string> alias;
        std::string error;  // the start of the one error logged; empty: none
    };
    const Case cases[] = {
        {R"({"keystoreAlias":"tigerhunt-play"})", "tigerhunt-play", ""},
        {nullptr, std::nullopt, ""},
        {R"({"keystoreAlias":"tigerhunt-play","keystorePassword":"x"})", std::nullopt,
         "StoreData: /keystorePassword: expected no such field: nothing here takes it"},
        {R"({"keystoreAlias":5})", std::nullopt, "StoreData: /keystoreAlias: expected a string, got 5"},
        {R"({})", std::nullopt, "StoreData: /keystoreAlias: expected a value, found none"},
        {R"(["tigerhunt-play"])", std::nullopt, R"(StoreData: /: expected an object, got ["tigerhunt-play"])"},
        {R"({"keystoreAlias":)", std::nullopt, "StoreData: /: expected valid JSON: "},
    };
    for (const Case& c : cases) {
        Device device;
        PreferenceStore store;
        Engine engine(device, store, 1);
        std::vector<std::string> errors;
        engine.SetEventSink([&](const EngineEvent& e) {
            if (e.kind == "error") errors.emplace_back(e.text);
        });
        if (c.resource) engine.AddResource("StoreData", c.resource);
        const std::optional<AdsManager_Velmar::StoreData> read = AdsManager_Velmar::LoadStoreData(engine);
        const std::string what = c.resource ? c.resource : "(no asset)";
        EXPECT_EQ(read ? std::optional<std::string>(read->keystoreAlias) : std::nullopt, c.alias) << what;
        if (c.error.empty()) {
            EXPECT_THAT(errors, ::testing::IsEmpty()) << what;
        } else {
            ASSERT_EQ(errors.size(), 1u) << what;
            EXPECT_THAT(errors[0], ::testing::StartsWith(c.error)) << what;
        }
    }
}

}  // namespace
}  // namespace th
