/*
 * Checks the exact bytes that encodeWrittenForm and writtenNumber produce: number format, escapes,
 * layout, key order and the values that have no text. Most documents start as JSON text, pass
 * through decodeJsonObject and are written out; others are built in memory to hold values such as
 * NaN or broken UTF-8. Many expected texts are also read and written a second time, since the
 * written form has to reproduce itself.
 */
#include "json_written_form.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "json_read.h"
#include "support.h"

namespace {

using nlohmann::json;

// The streamed message is evaluated only when the check fails, so *failure is read only when there
// is one.
std::string written(const json& document) {
  std::string text;
  Failure failure = encodeWrittenForm(document, text);
  EXPECT_FALSE(failure) << *failure;
  return text;
}

// A failed decode is reported, but the test goes on with whatever the document then holds.
json decoded(const std::string& text) {
  json document;
  Failure failure = decodeJsonObject(text, document);
  EXPECT_FALSE(failure) << *failure;
  return document;
}

// Reading the written form and writing it again must not change a byte.
void expectStable(const std::string& text) { EXPECT_EQ(written(decoded(text)), text); }

TEST(JsonWrittenForm, NumbersAreShortestWithTheExponentRule) {
  // The exponent form starts at 1e21 and below 1e-6, and nextafter supplies the last double on the
  // plain side or the first on the other. Digits stop as soon as they identify the double: near
  // 1e15 doubles lie 0.125 apart, so 1e15 + 0.3 is stored as 1e15 + 0.25, and the ending .2
  // already reads back to it.
  const std::vector<std::pair<double, const char*>> cases = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1.0, "1"},
      {-1.0, "-1"},
      {3000.0, "3000"},
      {0.1, "0.1"},
      {-2.25, "-2.25"},
      {1.0 / 3.0, "0.3333333333333333"},
      {123456789.125, "123456789.125"},
      {1e15 + 0.3, "1000000000000000.2"},
      {12345678901234567890.0, "12345678901234567000"},
      {9007199254740993.0, "9007199254740992"},
      {1e20, "100000000000000000000"},
      {std::nextafter(1e21, 0.0), "999999999999999900000"},
      {1e21, "1e+21"},
      {-1e21, "-1e+21"},
      {2.5e25, "2.5e+25"},
      {1e100, "1e+100"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {1e-6, "0.000001"},
      {-1.5e-6, "-0.0000015"},
      {0.000123, "0.000123"},
      {std::nextafter(1e-6, 0.0), "9.999999999999997e-7"},
      {1e-7, "1e-7"},
      {-1e-7, "-1e-7"},
      {1.5e-7, "1.5e-7"},
      {1.25e-100, "1.25e-100"},
      {5e-324, "5e-324"},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(text);
    std::string got = writtenNumber(value);
    EXPECT_EQ(got, text);
    double back = std::strtod(got.c_str(), nullptr);
    EXPECT_EQ(back, value);
    // The comparison above holds 0.0 and -0.0 equal, so a lost minus sign shows only here.
    EXPECT_EQ(std::signbit(back), std::signbit(value));
  }
}

TEST(JsonWrittenForm, IntegersKeepAllTheirDigits) {
  // Integers must not pass through a double on their way out: the largest int64 ends in 807, but
  // the nearest double ends in 808.
  const std::vector<std::pair<json, const char*>> cases = {
      {json(std::int64_t{0}), "0"},
      {json(std::int64_t{-1}), "-1"},
      {json(std::numeric_limits<std::int64_t>::max()), "9223372036854775807"},
      {json(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {json(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
  };
  for (const auto& [value, text] : cases) {
    // The inner braces form a pair that begins with a string, so nlohmann::json builds an object
    // with the one member n and not an array.
    EXPECT_EQ(written(json{{"n", value}}), std::string("{\n  \"n\": ") + text + "\n}");
  }
}

TEST(JsonWrittenForm, EscapesOnlyWhatTheTableNames) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\"", R"(\")"},
      {"\\", R"(\\)"},
      {"\n\r\t\b\f", R"(\n\r\t\b\f)"},
      {std::string(1, '\0'), R"(\u0000)"},
      {"\x01\x0b\x1f", R"(\u0001\u000b\u001f)"},
      {"<a href=\"x\">&amp;</a>", R"(\u003ca href=\"x\"\u003e\u0026amp;\u003c/a\u003e)"},
      {"\u2028\u2029", R"(\u2028\u2029)"},
      {"\u2027\u202a", "\u2027\u202a"},
      {"/ \x7f ' ` ~", "/ \x7f ' ` ~"},
      {"é € 😀 \uFFFD", "é € 😀 \uFFFD"},
  };
  for (const auto& [raw, escaped] : cases) {
    SCOPED_TRACE(testing::PrintToString(raw));
    // The same string serves as key and as value, so both places are held to the same escapes.
    std::string expected = support::concat("{\n  \"", escaped, "\": \"", escaped, "\"\n}");
    EXPECT_EQ(written(json{{raw, raw}}), expected);
    expectStable(expected);
  }
}

TEST(JsonWrittenForm, IllFormedUtf8IsWrittenAsOneReplacementPerByte) {
  // The value holds two ill-formed runs: the first two bytes of a cut-off three-byte sequence, and
  // a surrogate encoded in three bytes. They give two and three replacements, with the z between
  // them kept.
  std::string text = written(json{{"k\xff", "a\xe2\x82z\xed\xa0\x80"}});
  EXPECT_EQ(text, "{\n  \"k\uFFFD\": \"a\uFFFD\uFFFDz\uFFFD\uFFFD\uFFFD\"\n}");
  expectStable(text);
}

TEST(JsonWrittenForm, LaysOutContainersTwoSpacesPerLevel) {
  // An empty container stays on one line whatever blanks the input had inside it; any other puts
  // each element on a line of its own.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"{}", "{}"},
      {" { \n\t} ", "{}"},
      {R"({"a":{ },"b":[ ]})", "{\n  \"a\": {},\n  \"b\": []\n}"},
      {R"({"a":[1,"x",null,true,false]})",
       "{\n  \"a\": [\n    1,\n    \"x\",\n    null,\n    true,\n    false\n  ]\n}"},
      {R"({"a":[[],[[]],{"b":[{}]}]})",
       "{\n"
       "  \"a\": [\n"
       "    [],\n"
       "    [\n"
       "      []\n"
       "    ],\n"
       "    {\n"
       "      \"b\": [\n"
       "        {}\n"
       "      ]\n"
       "    }\n"
       "  ]\n"
       "}"},
  };
  for (const auto& [input, expected] : cases) {
    SCOPED_TRACE(input);
    EXPECT_EQ(written(decoded(input)), expected);
    expectStable(expected);
  }
}

TEST(JsonWrittenForm, SortsKeysByTheirBytesAtEveryDepth) {
  // Upper case sorts before lower case, "a" before the longer "aa", and "é" last because its first
  // UTF-8 byte, 0xC3, is above the 0x7E of "~". The empty key comes first, and arrays keep their
  // order.
  std::string input = R"({"b":1,"é":2,"a":{"z":[{"y":0,"x":0}],"Z":0,"":0},"B":3,"~":4,"aa":5,"A":6})";
  std::string expected =
      "{\n"
      "  \"A\": 6,\n"
      "  \"B\": 3,\n"
      "  \"a\": {\n"
      "    \"\": 0,\n"
      "    \"Z\": 0,\n"
      "    \"z\": [\n"
      "      {\n"
      "        \"x\": 0,\n"
      "        \"y\": 0\n"
      "      }\n"
      "    ]\n"
      "  },\n"
      "  \"aa\": 5,\n"
      "  \"b\": 1,\n"
      "  \"~\": 4,\n"
      "  \"é\": 2\n"
      "}";
  EXPECT_EQ(written(decoded(input)), expected);
  expectStable(expected);
}

TEST(JsonWrittenForm, FailsOnlyOnValuesThatHaveNoJsonText) {
  const std::vector<json> cases = {
      json{{"n", std::nan("")}},
      json{{"n", json::array({std::numeric_limits<double>::infinity()})}},
      json{{"n", -std::numeric_limits<double>::infinity()}},
      json{{"n", json::binary(std::vector<std::uint8_t>{1, 2})}},
      json{{"n", json(json::value_t::discarded)}},
  };
  for (const json& document : cases) {
    // The text starts with known content to show that a failed call leaves the caller's string
    // alone, even when the bad value sits inside an array.
    std::string text = "untouched";
    Failure failure = encodeWrittenForm(document, text);
    // This has to be an ASSERT, because the next line dereferences the failure.
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("no text for"), std::string::npos) << *failure;
    EXPECT_EQ(text, "untouched");
  }
}

// Writing keeps its own stack: the deepest document the reader accepts
// neither overflows the stack nor loses its layout.
TEST(JsonWrittenForm, WritesTheDeepestReadableDocument) {
  // The outer object takes one of the kMaxJsonDepth levels, which leaves the rest to the arrays.
  std::size_t arrays = kMaxJsonDepth - 1;
  json document = decoded("{\"a\":" + std::string(arrays, '[') + std::string(arrays, ']') + "}");

  std::string expected = "{\n  \"a\": ";
  // With three arrays this opens two, indenting what follows by 4 and then 6 spaces. The innermost
  // is written as [], and the loop after it closes the two at 4 and 2 spaces.
  for (std::size_t level = 1; level < arrays; ++level) expected.append("[\n").append(2 * (level + 1), ' ');
  expected += "[]";
  for (std::size_t level = arrays - 1; level >= 1; --level) expected.append("\n").append(2 * level, ' ').append("]");
  expected += "\n}";

  std::string text = written(document);
  EXPECT_EQ(text.size(), expected.size());
  // EXPECT_EQ would print both texts on a mismatch, and their length grows with the square of the
  // depth.
  EXPECT_TRUE(text == expected);
}

TEST(JsonWrittenForm, WrittenFormReadsBackToTheSameBytes) {
  std::string input = std::string("\t{\"z\":-0,\"n\":[1.0,1e3,12345678901234567890,1e21,1e-7,0.1e1,-1.5E-7],") +
                      R"("s":"\u00e9\ud83d\ude00\ud800<>&\u2028\/\u001F\"","o":{"b":{},"a":[[{}]]},"o":{"c":null}})" +
                      "\r\n";
  std::string text = written(decoded(input));
  EXPECT_EQ(text,
            "{\n"
            "  \"n\": [\n"
            "    1,\n"
            "    1000,\n"
            "    12345678901234567000,\n"
            "    1e+21,\n"
            "    1e-7,\n"
            "    1,\n"
            "    -1.5e-7\n"
            "  ],\n"
            "  \"o\": {\n"
            "    \"c\": null\n"
            "  },\n"
            "  \"s\": \"é😀\uFFFD\\u003c\\u003e\\u0026\\u2028/\\u001f\\\"\",\n"
            "  \"z\": -0\n"
            "}");
  expectStable(text);
}

}  // namespace
