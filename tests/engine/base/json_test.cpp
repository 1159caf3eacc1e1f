#include "engine/base/json.h"

#include <gtest/gtest.h>

#include <string>

namespace Kelvara {
namespace {

TEST(Json, ParseErrorsNameTheSourceAndPlace) {
    std::string error;
    EXPECT_FALSE(Json::Parse("{\n  \"a\": 1,\n  \"b\" 2\n}", "levels.json", &error));
    EXPECT_EQ(error.rfind("levels.json: line 3, column ", 0), 0u) << error;
    EXPECT_TRUE(Json::Parse("[1, 2]", "x", &error).has_value());
}

TEST(Json, ValueTypesAsArrays) {
    EXPECT_EQ(Json::FromVec3({0.1f, 0.2f, 0.3f}).dump(), "[0.1,0.2,0.3]");
    EXPECT_EQ(Json::ToVec3(Json::Value::parse("[1, 2.5, -3]")), Vec3(1, 2.5f, -3));
    EXPECT_EQ(Json::ToRgba(Json::Value::parse("[1, 0, 0, 0.5]")), Rgba(1, 0, 0, 0.5f));
    for (const char* bad :
         {"[1, 2]", "[1, 2, 3, 4]", "[1, \"2\", 3]", "{\"x\": 1}", "3", "[1e39, 0, 0]"})
        EXPECT_EQ(Json::ToVec3(Json::Value::parse(bad)), std::nullopt) << bad;
    EXPECT_EQ(Json::FormatFloat(0.1f), "0.1");
    EXPECT_EQ(Json::FormatFloat(2.0), "2");
}

}  // namespace
}  // namespace Kelvara
