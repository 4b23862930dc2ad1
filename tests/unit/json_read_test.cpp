/*
 * Feeds literal JSON texts to decodeJsonObject and checks either the decoded document or the
 * failure text. Accepted input goes through decodeOrFail, which turns an unexpected failure into a
 * test failure and hands back the document; refused input is decoded directly so the message can
 * be read. The cases pin down numbers held as doubles, reasons with byte offsets, the object at
 * the top level, replacement of ill-formed text, duplicate keys, white space and the depth limit,
 * which is tested from both sides.
 */
#include "json_read.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support.h"

namespace {

using nlohmann::json;

// EXPECT and not ASSERT, because ASSERT needs a function that returns void. The message
// dereferences the failure, which is only evaluated when there is one. After an unexpected failure
// the caller still gets a document and goes on with it.
json decodeOrFail(const std::string& text) {
  json document;
  Failure failure = decodeJsonObject(text, document);
  EXPECT_FALSE(failure) << *failure;
  return document;
}

// The object counts as the first level, so depth 3 gives {"a":[[]]}, one object and two arrays.
// The depth must be at least 2: with 1 the key has no value, and with 0 the subtraction wraps
// around.
std::string nested(std::size_t depth) {
  return "{\"a\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

TEST(JsonRead, HoldsEveryNumberAsADouble) {
  struct Case {
    const char* literal;
    double expected;
  };
  // An integer type would lose the sign of "-0" and could not hold the twenty-digit literal.
  // 9007199254740993 is 2^53 + 1, which lies halfway between two doubles and rounds to the even
  // one, 2^53.
  const std::vector<Case> cases = {
      {"0", 0.0},
      {"-0", -0.0},
      {"-0.0", -0.0},
      {"3000", 3000.0},
      {"-17", -17.0},
      {"1.0", 1.0},
      {"1e3", 1000.0},
      {"1E+3", 1000.0},
      {"0.1", 0.1},
      {"1e21", 1e21},
      {"1e-7", 1e-7},
      // More digits than a 64-bit integer holds, and more than a double holds.
      {"12345678901234567890", 12345678901234567890.0},
      {"123456789012345678901234567890", 123456789012345678901234567890.0},
      {"-9223372036854775809", -9223372036854775809.0},
      {"9007199254740993", 9007199254740992.0},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"5e-324", 5e-324},
      // Too small for a double is zero, not an error.
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.literal);
    json document = decodeOrFail(std::string("{\"n\":") + c.literal + "}");
    const json& n = document["n"];
    // Asserted before the value is read, since reading a double from something that is not a
    // number throws.
    ASSERT_TRUE(n.is_number_float()) << n.type_name();
    // Compares the bits because 0.0 == -0.0 is true, and an ordinary comparison would let a lost
    // sign pass.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(n.get<double>()), std::bit_cast<std::uint64_t>(c.expected))
        << n.get<double>();
  }
}

TEST(JsonRead, RefusesWithReasonAndInputOffset) {
  struct Case {
    std::string input;
    const char* reason;
    std::size_t offset;
  };
  // Offsets count from 0 and point at the byte where reading stopped making sense; a number out of
  // range is reported at its first digit or sign. Texts with a NUL byte are given with their
  // length, as a plain literal would end there. In the row with \xff the x is byte 7; counting the
  // three-byte replacement instead would give 9. The last row has kMaxJsonDepth brackets from
  // offset 5 on, so the one too many is at kMaxJsonDepth + 4.
  const std::vector<Case> cases = {
      {"", "unexpected end of input", 0},
      {" \t\r\n", "unexpected end of input", 4},
      {"\xEF\xBB\xBF{}", "byte-order mark", 0},
      {"{} x", "expected end of input", 3},
      {"{}{}", "expected end of input", 2},
      {"{}\n\f", "expected end of input", 3},
      {std::string("{}\0", 3), "invalid NUL byte", 2},
      {std::string("{\"a\":1}\0{}", 10), "invalid NUL byte", 7},
      {std::string("{\"a\":\"\0\"}", 9), "control character U+0000", 6},
      {"\v{}", "invalid literal", 0},
      {"{\"a\":1e400}", "beyond the range of a double", 5},
      {"{\"a\":-1e400}", "beyond the range of a double", 5},
      {"{\"a\":1" + std::string(400, '0') + "}", "beyond the range of a double", 5},
      {"{\"a\":\"x\x01\"}", "control character U+0001", 7},
      {"{\"a\":\"\n\"}", "control character U+000A", 6},
      {"{\"a\":\"\t\"}", "control character U+0009", 6},
      {"{\"a\":1,}", "expected string literal", 7},
      {"{\"a\" 1}", "expected ':'", 5},
      {"{\"a\":01}", "expected '}'", 6},
      {"{\"a\":+1}", "invalid literal", 5},
      {"{\"a\":.5}", "invalid literal", 5},
      {"{\"a\":1.}", "invalid number", 7},
      {"{\"a\":NaN}", "invalid literal", 5},
      {"{'a':1}", "invalid literal", 1},
      {"{/*x*/}", "invalid literal", 1},
      {R"({"a":"\x"})", "invalid string", 7},
      {R"({"a":"abc)", "invalid string", 9},
      // Offsets count the input's bytes, not what the decoder made of them.
      {"{\"\xff\":1 x}", "expected '}'", 7},
      {"{\"a\":10 x}", "expected '}'", 8},
      {"{\"a\":10 }x", "expected end of input", 9},
      {nested(kMaxJsonDepth + 1), "exceeded max depth", kMaxJsonDepth + 4},
  };
  for (const Case& c : cases) {
    // Cut to 40 characters because the inputs with 400 zeros and with deep nesting would swamp the
    // output.
    SCOPED_TRACE(testing::PrintToString(c.input.substr(0, 40)));
    json document;
    Failure failure = decodeJsonObject(c.input, document);
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find(c.reason), std::string::npos) << *failure;
    std::string at = " at offset " + std::to_string(c.offset);
    // The offset must close the message. The words before the number belong to the comparison, so
    // an offset of 15 does not pass for an expected 5.
    EXPECT_TRUE(failure->ends_with(at)) << *failure;
  }
}

TEST(JsonRead, TopLevelMustBeAnObject) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"[]", "array"}, {" [{}] ", "array"}, {"null", "null"},    {"\"text\"", "string"},
      {"1", "number"}, {"-0", "number"},    {"true", "boolean"}, {"false", "boolean"},
  };
  // Scalars and arrays are valid JSON texts in themselves, so they need this refusal of their own.
  // The message is compared whole: it names the type found and carries no offset.
  for (const auto& [input, type] : cases) {
    SCOPED_TRACE(input);
    json document;
    Failure failure = decodeJsonObject(input, document);
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, std::string("top-level value must be an object, not ") + type);
  }
}

TEST(JsonRead, ReplacesEachByteOfIllFormedUtf8InStrings) {
  // One replacement for each bad byte, not one for a whole broken sequence: \xe2\x82 becomes two.
  // A well-formed U+FFFD in the input stays as it is.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"\xff", "\uFFFD"},
      {"a\x80z", "a\uFFFDz"},
      {"\xe2\x82", "\uFFFD\uFFFD"},                      // cut short
      {"\xe2\x82z", "\uFFFD\uFFFDz"},                    // cut short inside
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},            // a surrogate
      {"\xc0\xaf", "\uFFFD\uFFFD"},                      // overlong
      {"\xe0\x80\xaf", "\uFFFD\uFFFD\uFFFD"},            // overlong
      {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xf0\x9f\x98", "\uFFFD\uFFFD\uFFFD"},
      {"\xf5\x80", "\uFFFD\uFFFD"},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbd", "é€😀\uFFFD"},  // well formed: kept
      {"\x7f", "\x7f"},
  };
  for (const auto& [raw, decoded] : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(raw)));
    // The same bytes are put in as a value and as a key, giving {"v":"RAW","RAW":1}. For the
    // sequences cut short this also shows that the closing quote is not taken as one of the bytes
    // still due.
    json document = decodeOrFail(support::concat(R"({"v":")", raw, R"(",")", raw, "\":1}"));
    EXPECT_EQ(document["v"].get<std::string>(), decoded);
    EXPECT_TRUE(document.contains(decoded)) << "in a key";
  }
}

TEST(JsonRead, DecodesEscapesAndLoneSurrogatesAsReplacement) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {R"(\u00e9)", "é"},
      {R"(\u20AC)", "€"},
      {R"(\ud83d\ude00)", "😀"},
      {R"(\uD83D\uDE00)", "😀"},
      {R"(\ud800)", "\uFFFD"},
      {R"(\udc00)", "\uFFFD"},
      {R"(\ude00\ud83d)", "\uFFFD\uFFFD"},
      {R"(\ud800\ud800)", "\uFFFD\uFFFD"},
      {R"(\ud800\u0041)", "\uFFFDA"},
      {R"(\ud800\ud83d\ude00)", "\uFFFD😀"},
      {R"(\ud800x)", "\uFFFDx"},
      {R"(\u0000)", std::string(1, '\0')},
      {R"(\"\\\/\b\f\n\r\t)", "\"\\/\b\f\n\r\t"},
  };
  for (const auto& [escaped, decoded] : cases) {
    SCOPED_TRACE(escaped);
    json document = decodeOrFail(support::concat(R"({"v":")", escaped, "\"}"));
    EXPECT_EQ(document["v"].get<std::string>(), decoded);
  }
}

TEST(JsonRead, LastOfDuplicateKeysWins) {
  // The later value replaces the earlier one whole, even when the type changes. The two objects
  // under "b" are not merged: nothing of the first remains, and its own duplicate x must be
  // handled while it is read.
  json document = decodeOrFail(R"({"a":1,"b":{"x":{"deep":true},"x":[2]},"a":"last","b":{"x":[3],"y":null}})");
  EXPECT_EQ(document.size(), 2u);
  EXPECT_EQ(document["a"], "last");
  ASSERT_TRUE(document["b"].is_object());
  EXPECT_EQ(document["b"].size(), 2u);
  // Written as 3.0 because the reader holds numbers as doubles, here inside an array too.
  EXPECT_EQ(document["b"]["x"], json::array({3.0}));
  EXPECT_TRUE(document["b"]["y"].is_null());
}

TEST(JsonRead, AcceptsTheFourWhiteSpaceCharactersAroundTokens) {
  // All four characters, blank, tab, carriage return and line feed, occur before, between and
  // after the tokens, also inside an empty object.
  json document = decodeOrFail(" \t\r\n{ \"a\" :\t[ 1 ,\r\n2 ] ,\"b\":{ } }\n\t\r ");
  EXPECT_EQ(document["a"], json::array({1.0, 2.0}));
  EXPECT_EQ(document["b"], json::object());
}

TEST(JsonRead, AcceptsNestingUpToTheLimit) {
  json document = decodeOrFail(nested(kMaxJsonDepth));
  // Begins at 2 for the object and the array directly under "a". The walk then goes one array
  // inward at a time until it meets the empty one, so it adds kMaxJsonDepth - 2 and ends at the
  // limit. One level more is refused in the table of failures above.
  std::size_t depth = 2;
  for (const json* inner = &document["a"]; !inner->empty(); inner = &(*inner)[0]) {
    ASSERT_TRUE(inner->is_array());
    ++depth;
  }
  EXPECT_EQ(depth, kMaxJsonDepth);
}

}  // namespace
