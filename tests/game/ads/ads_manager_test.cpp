// The façade's own helpers.
#include "game/ads/ads_manager.h"

#include <gtest/gtest.h>

#include <string>

namespace th {
namespace {

TEST(AdsManagerTrimmed, RemovesEveryKindOfWhiteSpaceAtBothEndsAndNothingInside) {
    struct Case {
        const char* name;
        std::string in, out;
    };
    // Joined to the escapes at run time, not written into the literals: in "\xA0ca-app" the c and
    // a are hex digits too and would be read as part of the escape.
    const std::string id = "ca-app-pub-1/2";
    // Each row compares the whole result, so a cut too short or too long both show. The last row
    // holds halves of a character: a no-break space is the bytes C2 A0 in UTF-8, so a trim that
    // matched single bytes would eat the lone A0 or C2.
    for (const Case& c : {
             Case{"ASCII spaces and line breaks", " \t\r\n\v\f" + id + "\n ", id},
             Case{"no-break space", "\u00A0" + id + "\u00A0", id},
             Case{"line and paragraph separators", "\u2028" + id + "\u2029", id},
             Case{"next line, ideographic and thin spaces", "\u0085\u3000" + id + "\u2009\u202F", id},
             Case{"mixed, repeated", " \u00A0 \u2028\t" + id + "\r\n\u00A0\u3000", id},
             Case{"white space inside stays", "\u00A0ca-app pub\u00A0/2 ", "ca-app pub\u00A0/2"},
             Case{"only white space", " \u00A0\u2028 ", ""},
             Case{"letters that are not white space stay", "\u00E9" + id + "\u00E9", "\u00E9" + id + "\u00E9"},
             Case{"a zero-width space is not white space", "\u200B" + id, "\u200B" + id},
             Case{"bytes that are not UTF-8 end the trim", "\xA0" + id + "\xC2", "\xA0" + id + "\xC2"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AdsManager::Trimmed(c.in), c.out);
    }
}

}  // namespace
}  // namespace th
