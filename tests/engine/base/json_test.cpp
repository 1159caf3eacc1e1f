/*
 * Checks the JSON helpers: parsing with errors that name source and position, vectors and colours
 * as plain arrays, a nesting limit, clipped messages and file reading. Failures come back as an
 * empty result plus text in a caller's string, so the tests look at both. Several inputs are huge
 * on purpose, to show that neither stack use nor message length grows with them.
 */
#include "engine/base/json.h"

#include <gtest/gtest.h>

#include <string>

namespace Kelvara {
namespace {

TEST(Json, ParseErrorsNameTheSourceAndPlace) {
    std::string error;
    EXPECT_FALSE(Json::Parse("{\n  \"a\": 1,\n  \"b\" 2\n}", "levels.json", &error));
    // rfind with start 0 finds a match only at the very beginning, so this is a "starts with" test
    // that leaves the exact column open.
    EXPECT_EQ(error.rfind("levels.json: line 3, column ", 0), 0u) << error;
    EXPECT_TRUE(Json::Parse("[1, 2]", "x", &error).has_value());
}

TEST(Json, ValueTypesAsArrays) {
    EXPECT_EQ(Json::FromVec3({0.1f, 0.2f, 0.3f}).dump(), "[0.1,0.2,0.3]");
    EXPECT_EQ(Json::ToVec3(Json::Value::parse("[1, 2.5, -3]")), Vec3(1, 2.5f, -3));
    EXPECT_EQ(Json::ToRgba(Json::Value::parse("[1, 0, 0, 0.5]")), Rgba(1, 0, 0, 0.5f));
    // Wrong length, wrong element type, wrong container, and a number that fits a double but not a
    // float: 1e39 is above the float maximum of about 3.4e38.
    for (const char* bad :
         {"[1, 2]", "[1, 2, 3, 4]", "[1, \"2\", 3]", "{\"x\": 1}", "3", "[1e39, 0, 0]"})
        EXPECT_EQ(Json::ToVec3(Json::Value::parse(bad)), std::nullopt) << bad;
    EXPECT_EQ(Json::FormatFloat(0.1f), "0.1");
    EXPECT_EQ(Json::FormatFloat(2.0), "2");
}

TEST(Json, NestingIsBoundedWithoutRecursion) {
    std::string error;
    const std::string ok = std::string(Json::kMaxDepth, '[') + std::string(Json::kMaxDepth, ']');
    EXPECT_TRUE(Json::Parse(ok, "x", &error).has_value()) << error;
    // The reported column is the same for 101, 60000 and a million brackets: it marks where the
    // limit is passed, not where the text ends.
    for (int depth : {Json::kMaxDepth + 1, 60000, 1000000}) {
        const std::string deep =
            "{\"a\": " + std::string(size_t(depth), '[') + std::string(size_t(depth), ']') + "}";
        EXPECT_FALSE(Json::Parse(deep, "x.json", &error));
        EXPECT_EQ(error, "x.json: line 1, column " + std::to_string(7 + Json::kMaxDepth) +
                             ": nested deeper than 100 levels");
        EXPECT_FALSE(Json::ParseSorted(deep, "x.json"));
    }
    // Brackets inside strings are text, not nesting.
    EXPECT_TRUE(Json::Parse("[\"" + std::string(500, '[') + "\\\"\"]", "x").has_value());
}

// Clip counts bytes but cuts only between characters. In the 80-byte case the first two-byte
// letter would straddle the limit, so 79 bytes are kept, and the note gives the full 83.
TEST(Json, MessagesQuoteAtMostAShortPiece) {
    EXPECT_EQ(Json::Clip("short"), "short");
    const std::string cut = Json::Clip(std::string(1000000, '7'));
    EXPECT_LT(cut.size(), 120u);
    EXPECT_EQ(cut.rfind(std::string(80, '7') + "... (1000000 bytes)", 0), 0u);
    // Not in the middle of a character.
    EXPECT_EQ(Json::Clip(std::string(79, 'a') + "\xc3\xa9\xc3\xa9", 80),
              std::string(79, 'a') + "... (83 bytes)");
    std::string error;
    // The faulty token is a million digits long, so an error that quoted it whole would fail the
    // size check.
    EXPECT_FALSE(Json::Parse("[" + std::string(1000000, '1') + "x]", "x", &error));
    EXPECT_LT(error.size(), 300u);
}

TEST(Json, ReadTextSaysWhy) {
    std::string why;
    EXPECT_FALSE(Json::ReadText("/no/such/file", &why));
    EXPECT_EQ(why, "No such file or directory");
    EXPECT_FALSE(Json::ReadText("/", &why));
    EXPECT_EQ(why, "is a directory");
    std::string error;
    EXPECT_FALSE(Json::ReadFile("/no/such/file", &error));
    EXPECT_EQ(error, "/no/such/file: cannot be read (No such file or directory)");
}

}  // namespace
}  // namespace Kelvara
