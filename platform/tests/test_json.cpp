// Reading outside JSON never throws: deep nesting, broken text and values of
// the wrong type are answered with a refusal or the caller's default.
#include <gtest/gtest.h>

#include <string>

#include "platform/json.h"

namespace {

TEST(Json, RefusesNestingPastTheLimitWithoutThrowing) {
  for (int depth : {65, 2000, 200000}) {
    const std::string text = std::string(depth, '[') + std::string(depth, ']');
    Json::Value v(123);
    std::string why;
    EXPECT_FALSE(pf::json::Parse(text, v, &why)) << depth;
    EXPECT_TRUE(v.isNull());
    EXPECT_NE(why.find("nested"), std::string::npos) << why;
  }
  // Brackets inside strings do not count; a limit of 64 takes 64 levels.
  Json::Value v;
  EXPECT_TRUE(pf::json::Parse("{\"a\":\"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"}", v));
  EXPECT_TRUE(pf::json::Parse(std::string(64, '[') + std::string(64, ']'), v));
}

TEST(Json, BrokenTextIsRefusedWithAReason) {
  for (const char* text : {"", "{", "{\"a\":}", "[1,2", "nul", "\"\\u12\""}) {
    Json::Value v;
    std::string why;
    EXPECT_FALSE(pf::json::Parse(text, v, &why)) << text;
    EXPECT_FALSE(why.empty()) << text;
  }
}

TEST(Json, AccessorsAnswerTheDefaultForWrongTypes) {
  Json::Value v;
  ASSERT_TRUE(pf::json::Parse(
      R"({"i":7,"s":"12.5","t":"abc","d":2.75,"b":true,"big":1e300,"neg":-3,"arr":[1,"x"],"o":{"k":"v"}})", v));
  EXPECT_EQ(pf::json::Int(v, "i"), 7);
  EXPECT_EQ(pf::json::Int(v, "s"), 12);
  EXPECT_EQ(pf::json::Int(v, "t", -1), -1);
  EXPECT_EQ(pf::json::Int(v, "d"), 2);
  EXPECT_EQ(pf::json::Int(v, "big", -1), -1);
  EXPECT_EQ(pf::json::UInt(v, "neg", 9), 9u);
  EXPECT_EQ(pf::json::Int(v, "arr", 4), 4);
  EXPECT_EQ(pf::json::Int(v, "o", 4), 4);
  EXPECT_DOUBLE_EQ(pf::json::Double(v, "s"), 12.5);
  EXPECT_TRUE(pf::json::Bool(v, "b"));
  EXPECT_EQ(pf::json::String(v, "i"), "7");
  EXPECT_EQ(pf::json::String(v, "arr", "-"), "-");
  EXPECT_EQ(pf::json::String(pf::json::Member(v, "o"), "k"), "v");
  // Members of things that are no objects, elements of things that are no
  // arrays: null, never an exception.
  const Json::Value& arr = pf::json::Member(v, "arr");
  EXPECT_TRUE(pf::json::Member(arr, "k").isNull());
  EXPECT_TRUE(pf::json::Member(pf::json::Member(v, "t"), "k").isNull());
  EXPECT_TRUE(pf::json::Element(v, 0).isNull());
  EXPECT_EQ(pf::json::AsString(pf::json::Element(arr, 1)), "x");
  EXPECT_TRUE(pf::json::Element(arr, 5).isNull());
  EXPECT_TRUE(pf::json::ArrayMember(v, "o").isArray());
  EXPECT_EQ(pf::json::ArrayMember(v, "o").size(), 0u);
  EXPECT_FALSE(pf::json::HasMember(arr, "k"));
}

}  // namespace
