/*
 * Checks the JSON helpers behind the command line's output. jsonString must escape quotes,
 * backslashes and control bytes, and keep valid UTF-8 as it is. It must put one replacement
 * sequence in place of each byte of a broken sequence. JsonObject must write its fields in the
 * order they were added.
 */
#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "cli/json.h"

namespace vuzad {
namespace {

// A file name may hold any bytes; the JSON line must stay valid whatever they are.
TEST(CliJson, StringsAreEscapedAndInvalidUtf8Replaced) {
    struct Case {
        std::string bytes;
        std::string json;
    };
    const Case cases[] = {
        {"plain.txt", "\"plain.txt\""},
        {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
        {"line\nbreak\ttab\x01", "\"line\\nbreak\\ttab\\u0001\""},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\x92", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\x92\""},
        {"bad\xFFname", "\"bad\xEF\xBF\xBDname\""},
        {"cut\xE2\x82", "\"cut\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"overlong\xC0\xAF", "\"overlong\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"surrogate\xED\xA0\x80", "\"surrogate\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    // The input bytes go into the failure message, so a mismatch shows which case broke.
    for (const Case& tc : cases) EXPECT_EQ(jsonString(tc.bytes), tc.json) << tc.bytes;
}

TEST(CliJson, ObjectsKeepTheirFieldsInOrder) {
    JsonObject object;
    object.add("path", "a").add("bytes", uint64_t{18446744073709551615u}).add("ok", true).addReal("x", 0.5L);
    object.addNumbers("counts", {1, -2}).addObjects("rows", {JsonObject().add("n", 1)});
    EXPECT_EQ(object.text(),
              "{\"path\":\"a\",\"bytes\":18446744073709551615,\"ok\":true,\"x\":0.5,\"counts\":[1,-2],"
              "\"rows\":[{\"n\":1}]}");
    // A NaN real has no JSON number form, so the field is expected as null.
    EXPECT_EQ(JsonObject().addReal("nan", std::numeric_limits<long double>::quiet_NaN()).text(), "{\"nan\":null}");
}

}  // namespace
}  // namespace vuzad
