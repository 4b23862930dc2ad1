// The answers table as its readers show it: which answers each kind takes,
// in the state file and in a misuse; what --help says of each answer; the
// rule that an option's value goes through; and the name's own rules.

#include "answers.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "dialogue.h"
#include "state.h"
#include "usage.h"

namespace {

// Every field of `config`, as the templates see it, by name.
std::string fieldsOf(const Config& config) {
  std::string text;
  for (const TemplateField& field : templateFields(config)) {
    text += std::string(field.name) + "=";
    if (const auto* number = std::get_if<std::int64_t>(&field.value)) {
      text += std::to_string(*number);
    } else {
      text += std::get<std::string_view>(field.value);
    }
    text += ";";
  }
  text += "Manager=" + config.Manager + ";";
  return text;
}

TEST(AnswerTable, EachKindTakesItsAnswersInTheStateFileAndInAMisuse) {
  Config every;
  every.DirName = "shop";
  every.ServerChoice = "fastify";
  every.BackendPort = 9001;
  every.NginxPort = 9002;
  every.FrontendPort = 9003;
  every.Frontend = "vite";
  every.Manager = "yarn";
  Answers given;
  given.ProjectName = "shop";
  given.ServerChoice = "fastify";
  given.BackendPort = "9001";
  given.NginxPort = "9002";
  given.FrontendPort = "9003";
  given.Frontend = "vite";
  given.Manager = "yarn";
  struct Case {
    ProjectKind kind;
    std::set<std::string> options;  // those that the kind takes
    Config kept;                    // what of `every` a state of the kind keeps
  };
  Config small = every;
  small.NginxPort = 0;
  small.FrontendPort = 0;
  small.Frontend = "";
  Config native;
  native.DirName = "shop";
  native.Manager = "yarn";
  const std::vector<Case> cases = {
      {ProjectKind::SmallWeb, {"--kind", "--name", "--server", "--backend-port", "--package-manager"}, small},
      {ProjectKind::Medium,
       {"--kind", "--name", "--server", "--backend-port", "--nginx-port", "--frontend-port", "--frontend",
        "--package-manager"},
       every},
      {ProjectKind::ReactNative, {"--kind", "--name", "--package-manager"}, native},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(menuLetter(c.kind));
    ProjectState state;
    state.Version = "0.1.0";
    state.Chosen = {.Kind = c.kind, .Settings = every};
    const std::string text = stateText(state);
    // The state file keeps the answers that the kind takes, each under its
    // option's name.
    const nlohmann::json document = nlohmann::json::parse(text);
    std::set<std::string> keys;
    for (const auto& [key, value] : document["answers"].items()) keys.insert("--" + key);
    EXPECT_EQ(keys, c.options);
    ProjectState read;
    ASSERT_EQ(readStateText(text, read), std::nullopt) << text;
    EXPECT_EQ(read.Chosen.Kind, c.kind);
    EXPECT_EQ(fieldsOf(read.Chosen.Settings), fieldsOf(c.kept));
    // A misuse names each answer given that the kind does not take, and no
    // other.
    const std::string misfits = misfitForKind(given, c.kind).value_or("");
    for (const AnswerRow& row : kQuestionRows) {
      const std::string named = "projektstart: " + std::string(row.option) + " passt nicht zur Projektart";
      EXPECT_EQ(misfits.find(named) == std::string::npos, c.options.contains(std::string(row.option))) << row.option;
    }
  }
}

// The kinds of `kinds` by their menu letters, as --help names them: "a und b".
std::string letters(Kinds kinds) {
  std::string text;
  for (const ProjectKind kind : {ProjectKind::SmallWeb, ProjectKind::Medium, ProjectKind::ReactNative}) {
    if ((kinds & kindBit(kind)) == 0) continue;
    if (!text.empty()) text += " und ";
    text += menuLetter(kind);
  }
  return text;
}

TEST(AnswerTable, HelpShowsEachAnswerInTheTablesOrderWithItsWordsKindsAndDefault) {
  const std::string help(helpText());
  std::size_t at = help.find("Antworten (");
  ASSERT_NE(at, std::string::npos);
  for (const AnswerRow& row : kAnswerRows) {
    SCOPED_TRACE(row.option);
    const std::size_t found = help.find(row.help, at);
    ASSERT_NE(found, std::string::npos) << help;
    EXPECT_EQ(help.substr(at, found - at).find("      --"), std::string::npos) << "no other answer before it";
    at = found + row.help.size();
    // Appended piece by piece: g++ 12 at -O3 wrongly warns of an overlap
    // (-Wrestrict) in a literal + a string.
    std::string shown = "      ";
    shown.append(row.option).append(" ");
    for (std::size_t i = 0; i < row.words.size(); ++i) shown.append(i == 0 ? "" : "|").append(row.words[i]);
    EXPECT_TRUE(row.help.starts_with(shown)) << row.help;
    if (row.kinds != kEveryKind) {
      std::string kinds = "(";
      kinds.append(letters(row.kinds));
      EXPECT_TRUE(row.help.find(kinds + ")") != std::string_view::npos ||
                  row.help.find(kinds + ";") != std::string_view::npos)
          << row.help;
    }
    if (row.rule == Rule::Port) {
      EXPECT_NE(row.help.find("; Standard " + std::to_string(row.defaultPort) + ")"), std::string_view::npos);
    }
    // What holds for every port follows the last one, and only that.
    EXPECT_EQ(help.compare(at, 20, "Ein Port als Option ") == 0, row.option == "--frontend-port");
  }
}

TEST(AnswerTable, AnOptionsValuePassesTheRuleOfItsRow) {
  struct Case {
    std::string_view option;
    std::string_view value;
    std::optional<std::string> kept;  // the answer kept, nothing when rejected
  };
  const std::vector<Case> cases = {
      {"--kind", " B ", "b"},
      {"--kind", "C", "c"},
      {"--kind", "d", std::nullopt},
      {"--kind", "a)", std::nullopt},
      {"--name", "-a-", "-a-"},
      {"--name", "shop-2", "shop-2"},
      {"--name", "Shop", std::nullopt},
      {"--name", " shop", std::nullopt},
      {"--name", "", std::nullopt},
      {"--server", " FASTIFY ", "fastify"},
      {"--server", "Express", "express"},
      {"--server", "koa", std::nullopt},
      {"--backend-port", "+9000", "+9000"},
      {"--backend-port", " ", " "},
      {"--backend-port", "65535", "65535"},
      {"--backend-port", "65536", std::nullopt},
      {"--nginx-port", "1", "1"},
      {"--nginx-port", "0", std::nullopt},
      {"--frontend-port", "-1", std::nullopt},
      {"--frontend-port", "0x50", std::nullopt},
      {"--frontend", "Vite", "vite"},
      {"--frontend", " cra", "cra"},
      {"--frontend", "svelte", std::nullopt},
      {"--port", "1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " \"" + std::string(c.value) + "\"");
    Answers given;
    EXPECT_EQ(giveAnswer(given, c.option, c.value), c.kept.has_value());
    const AnswerRow* row = answerRow(c.option);
    EXPECT_EQ(answersQuestion(c.option), row != nullptr);
    if (row == nullptr) continue;
    // The kind's row keeps a kind, the others the text as given.
    const std::optional<std::string> kept =
        row->rule == Rule::Kind ? (given.Kind ? std::optional(std::string(menuLetter(*given.Kind))) : std::nullopt)
                                : given.*row->given;
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(anyAnswerGiven(given), c.kept.has_value());
  }
}

TEST(ProjectName, AcceptsLowerCaseDigitsAndHyphensOnly) {
  struct Case {
    const char* name;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"shop-app", true},  {"app2", true},       {"123", true},         {"-", true},
      {"--a--b--", true},  {"Shop-App", false},  {"shop_app", false},   {"shop app", false},
      {"shop.app", false}, {" shop-app", false}, {"shop-app ", false},  {"", false},
      {"shop/app", false}, {"ä", false},         {"shop-app\r", false}, {"a\nb", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isValidProjectName(c.name), c.valid) << '"' << c.name << '"';
}

TEST(ProjectName, TheFolderNameShortensHyphenRunsAndStripsTheEnds) {
  struct Case {
    const char* in;
    const char* out;
  };
  const std::vector<Case> cases = {
      {"shop-app", "shop-app"},  {"--a--b--", "a-b"},
      {"a---b", "a-b"},          {"---", ""},
      {"Shop App!", "shop-app"}, {"über_cool.app", "ber-cool-app"},  // ü lower-cases to ü, which is no name character
      {"A__B", "a-b"},           {"x-", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitizeDirName(c.in), c.out) << c.in;
}

}  // namespace
