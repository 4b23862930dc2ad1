#include "answers.h"

#include <algorithm>

#include "console.h"

// The table's shape that its readers rely on.
static_assert(kKindRow.rule == Rule::Kind, "the kind comes first");
static_assert(kKindRow.words.size() == static_cast<std::size_t>(ProjectKind::ReactNative) + 1,
              "the menu has one letter for each kind of project");

bool isLastPort(const AnswerRow& row, Kinds kinds) {
  if (row.rule != Rule::Port) return false;
  const auto later = std::span(kAnswerRows).subspan(static_cast<std::size_t>(&row - kAnswerRows.data()) + 1);
  return std::none_of(later.begin(), later.end(),
                      [kinds](const AnswerRow& next) { return next.rule == Rule::Port && (next.kinds & kinds) != 0; });
}

const AnswerRow* answerRow(std::string_view option) {
  for (const AnswerRow& row : kAnswerRows) {
    if (row.option == option) return &row;
  }
  return nullptr;
}

std::string_view menuLetter(ProjectKind kind) { return kKindRow.words[static_cast<std::size_t>(kind)]; }

std::optional<ProjectKind> acceptMenuOption(std::string_view answer) {
  const std::string letter = lowerTrim(answer);
  const auto found = std::find(kKindRow.words.begin(), kKindRow.words.end(), letter);
  if (found == kKindRow.words.end()) return std::nullopt;
  return static_cast<ProjectKind>(found - kKindRow.words.begin());
}

bool isNameCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

bool isValidProjectName(std::string_view projectName) {
  if (projectName.empty()) return false;
  return std::all_of(projectName.begin(), projectName.end(), isNameCharacter);
}

std::string sanitizeDirName(std::string_view dirName) {
  std::string lower = lowerCase(dirName);
  // Every run of other characters and every run of hyphens becomes one
  // hyphen; hyphens at either end go.
  std::string out;
  bool pendingHyphen = false;
  for (char c : lower) {
    if (c != '-' && isNameCharacter(c)) {
      if (pendingHyphen && !out.empty()) out += '-';
      pendingHyphen = false;
      out += c;
    } else {
      pendingHyphen = true;
    }
  }
  return out;
}

bool nameFits(const AnswerRow& row, std::string_view name, ProjectKind kind) {
  return !sanitizeDirName(name).empty() || (row.hyphensOnly & kindBit(kind)) != 0;
}

std::optional<std::string> acceptAnswer(const AnswerRow& row, std::string_view answer,
                                        std::optional<ProjectKind> kind) {
  switch (row.rule) {
    case Rule::ProjectName:
      if (isValidProjectName(answer) && (!kind || nameFits(row, answer, *kind))) return std::string(answer);
      break;
    case Rule::Kind:
    case Rule::Word: {
      std::string word = lowerTrim(answer);
      if (std::find(row.words.begin(), row.words.end(), word) != row.words.end()) return word;
      break;
    }
    case Rule::Port:
      // The default does not matter here: only whether the answer is one.
      if (acceptPortAnswer(answer, 0)) return std::string(answer);
      break;
  }
  return std::nullopt;
}

bool isGiven(const Answers& given, const AnswerRow& row) {
  if (row.rule == Rule::Kind) return given.Kind.has_value();
  return (given.*row.given).has_value();
}

bool answersQuestion(std::string_view option) { return answerRow(option) != nullptr; }

std::string acceptedValues(std::string_view option) {
  const AnswerRow* row = answerRow(option);
  if (row == nullptr) return {};
  std::string text(row->accepted);
  if (row->rule == Rule::Port) {
    text += ' ';
    text += std::to_string(row->defaultPort);
  }
  return text;
}

namespace {

// The rule of `row` on a value given as an option: that of a typed
// answer, and a port must be one a service can listen on.
std::optional<std::string> acceptGiven(const AnswerRow& row, std::string_view value) {
  auto answer = acceptAnswer(row, value);
  if (!answer || row.rule != Rule::Port || trimSpace(*answer).empty()) return answer;
  const std::int64_t port = *acceptPortAnswer(*answer, row.defaultPort);
  if (port < kLowestPort || port > kHighestPort) return std::nullopt;
  return answer;
}

}  // namespace

bool giveAnswer(Answers& given, std::string_view option, std::string_view value) {
  const AnswerRow* row = answerRow(option);
  if (row == nullptr) return false;
  if (row->rule == Rule::Kind) {
    given.Kind = acceptMenuOption(value);
    return given.Kind.has_value();
  }
  auto& answer = given.*row->given;
  answer = acceptGiven(*row, value);
  return answer.has_value();
}

bool anyAnswerGiven(const Answers& given) {
  return std::any_of(kAnswerRows.begin(), kAnswerRows.end(),
                     [&given](const AnswerRow& row) { return isGiven(given, row); });
}
