/*
 * Runs edits through setMemberInText and compares the whole resulting text, so a byte changed
 * outside the edited member fails the row. Each row names a path of members and gives either a
 * value to set or nothing to remove. The call edits its text in place and reports trouble through
 * the returned Failure; a row that must fail also expects its text back as it was.
 */
#include "json_edit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

struct EditCase {
  std::string name;
  std::string text;
  std::vector<std::string> names;
  std::optional<json> value;  // nothing: remove
  std::string result;         // the text afterwards
  bool fails = false;
};

TEST(JsonEdit, SetsOrRemovesOneMemberAndLeavesEveryOtherByte) {
  // Removing a member takes one comma and its line along: without "port", the lines "a": 1, and
  // "z": 2 keep the single comma between them. The last member takes the comma before it instead,
  // and an object left empty closes up to {}.
  const std::vector<EditCase> cases = {
      {"a value replaced, the numbers around it as written",
       "{\n    \"n\": 1.50,\n    \"port\": 3000,\n    \"big\": 12345678901234567890123\n}\n",
       {"port"},
       json(4000),
       "{\n    \"n\": 1.50,\n    \"port\": 4000,\n    \"big\": 12345678901234567890123\n}\n"},
      {"a new member after the last, indented as it is",
       "{\r\n\t\"a\": 1\r\n}",
       {"proxy"},
       json("http://x"),
       "{\r\n\t\"a\": 1,\r\n\t\"proxy\": \"http://x\"\r\n}"},
      {"a new member in a text on one line", "{\"a\":1}", {"b"}, json(2), R"({"a":1, "b": 2})"},
      {"a new member in an empty object",
       "{\n  \"scripts\": {}\n}",
       {"scripts", "start"},
       json("s"),
       "{\n  \"scripts\": {\n    \"start\": \"s\"\n  }\n}"},
      {"objects missing on the way are made",
       "{\n  \"a\": 1\n}",
       {"scripts", "start"},
       json("s"),
       "{\n  \"a\": 1,\n  \"scripts\": {\"start\":\"s\"}\n}"},
      {"a member in a nested object",
       R"({"scripts": {"build": "b", "start": "old"}})",
       {"scripts", "start"},
       json("new"),
       R"({"scripts": {"build": "b", "start": "new"}})"},
      {"the middle member removed",
       "{\n  \"a\": 1,\n  \"port\": 3000,\n  \"z\": 2\n}",
       {"port"},
       std::nullopt,
       "{\n  \"a\": 1,\n  \"z\": 2\n}"},
      {"the first member removed", "{\n  \"port\": 3000,\n  \"z\": 2\n}", {"port"}, std::nullopt, "{\n  \"z\": 2\n}"},
      {"the last member removed", "{\n  \"a\": 1,\n  \"port\": 3000\n}", {"port"}, std::nullopt, "{\n  \"a\": 1\n}"},
      {"the only member removed", "{\n  \"port\": 3000\n}", {"port"}, std::nullopt, "{}"},
      {"removing what is not there changes nothing",
       R"({"a": [1, {"port": 2}]})",
       {"port"},
       std::nullopt,
       R"({"a": [1, {"port": 2}]})"},
      {"a key with escapes is found by its name",
       R"({"p\u006frt": 1, "s": "}\"{"})",
       {"port"},
       json(2),
       R"({"p\u006frt": 2, "s": "}\"{"})"},
      {"a string on the way is no object",
       R"({"scripts": "x"})",
       {"scripts", "start"},
       json("s"),
       R"({"scripts": "x"})",
       true},
  };
  for (const EditCase& c : cases) {
    std::string text = c.text;
    // A null pointer asks for removal. Otherwise the pointer leads into the case itself, which
    // outlives the call.
    const json* value = c.value ? &*c.value : nullptr;
    const Failure failure = setMemberInText(text, c.names, value);
    EXPECT_EQ(failure.has_value(), c.fails) << c.name;
    EXPECT_EQ(text, c.result) << c.name;
    if (!c.fails) {
      // With exceptions off, parse returns a discarded value for malformed text, so a broken edit
      // is reported with its row's name.
      EXPECT_FALSE(json::parse(text, nullptr, false).is_discarded()) << c.name << ": " << text;
    }
  }
}

}  // namespace
