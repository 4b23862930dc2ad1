#include "options.h"

#include <algorithm>
#include <array>
#include <vector>

#include "answers.h"
#include "console.h"

namespace {

// The switches: options that take no value, each setting its flag. The
// options that give an answer come from the answers table.
struct Switch {
  bool Options::*flag;
  std::string_view longName;  // without the leading "--"
  char shortName;             // 0 when it has none
};

constexpr std::array<Switch, 12> kSwitches = {{
    {&Options::Help, "help", 'h'},
    {&Options::Version, "version", 'V'},
    {&Options::Yes, "yes", 'y'},
    {&Options::DryRun, "dry-run", 'n'},
    {&Options::Strict, "strict", 0},
    {&Options::Overwrite, "overwrite", 0},
    {&Options::Git, "git", 0},
    {&Options::Latest, "latest", 0},
    {&Options::Verbose, "verbose", 0},
    {&Options::Quiet, "quiet", 0},
    {&Options::Check, "check", 0},
    {&Options::Adopt, "adopt", 0},
}};

const Switch* findLong(std::string_view longName) {
  for (const Switch& known : kSwitches) {
    if (known.longName == longName) return &known;
  }
  return nullptr;
}

const Switch* findShort(char shortName) {
  for (const Switch& known : kSwitches) {
    if (known.shortName != 0 && known.shortName == shortName) return &known;
  }
  return nullptr;
}

// An argument as a failure line shows it: in quotes, a control character
// as an escape, so that the line stays one line.
std::string quoted(std::string_view argument) {
  // Appended piece by piece: GCC 12 wrongly warns of an overlap (-Wrestrict)
  // in "\"" + a string + "\"" when it optimises.
  std::string text = "\"";
  text += escapeControls(argument);
  text += '"';
  return text;
}

std::string line(std::string_view text) {
  std::string out = "projektstart: ";
  out += text;
  out += '\n';
  return out;
}

// What an option that answers a question takes, as its failures say it.
std::string accepted(std::string_view option) { return "erlaubt sind " + acceptedValues(option) + "."; }

std::optional<std::string_view> nearestWord(std::string_view typed, const std::vector<std::string_view>& names);

// A value that the option's question rejects, with what it accepts, and
// for the package manager the one it was probably meant to be.
std::string rejected(std::string_view option, std::string_view value) {
  std::string text = std::string(option) + " " + quoted(value) + ": " + accepted(option);
  const AnswerRow* row = answerRow(option);
  if (row != nullptr && row->text == &Config::Manager) {
    if (auto meant = nearestWord(value, {row->words.begin(), row->words.end()})) {
      text += " Meintest du " + std::string(*meant) + "?";
    }
  }
  return line(text);
}

// The edit distance of `a` and `b` with adjacent transpositions (optimal
// string alignment): "sevrer" is one step from "server".
std::size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// The one option with a value that answers no question.
constexpr std::string_view kJobs = "jobs";

// Every long option without its "--", in the order of --help.
std::vector<std::string_view> longNames() {
  std::vector<std::string_view> names;
  names.reserve(kAnswerRows.size() + kSwitches.size() + 1);
  for (const AnswerRow& row : kAnswerRows) names.push_back(row.option.substr(2));
  for (const Switch& known : kSwitches) names.push_back(known.longName);
  names.push_back(kJobs);
  return names;
}

// What --jobs accepts, as its failures say it.
std::string jobsAccepted() { return "erlaubt ist eine Zahl von 1 bis " + std::to_string(kMaxJobs) + "."; }

// The number of --jobs: digits alone, 1 to kMaxJobs.
bool readJobs(std::string_view value, std::size_t& jobs) {
  if (value.empty() || value.size() > 2) return false;
  std::size_t number = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<std::size_t>(c - '0');
  }
  if (number < 1 || number > kMaxJobs) return false;
  jobs = number;
  return true;
}

// The word of `names` nearest to `typed`, when it is near enough to be a
// slip: a few letters off, in another case, or the start of exactly one
// word. Nothing for a word that is merely unknown.
std::optional<std::string_view> nearestWord(std::string_view typed, const std::vector<std::string_view>& names) {
  const std::string lower = lowerCase(typed);
  if (lower.size() < 2) return std::nullopt;
  std::optional<std::string_view> nearest;
  std::size_t best = 0;
  for (std::string_view name : names) {
    const std::size_t distance = editDistance(lower, name);
    // One slip in a short name, one in three letters in a longer one.
    const std::size_t allowed = std::max<std::size_t>(1, name.size() / 3);
    if (distance <= allowed && (!nearest || distance < best)) {
      nearest = name;
      best = distance;
    }
  }
  if (nearest) return nearest;
  std::size_t starts = 0;
  for (std::string_view name : names) {
    if (name.substr(0, lower.size()) == lower) {
      nearest = name;
      ++starts;
    }
  }
  if (starts == 1) return nearest;
  return std::nullopt;
}

// The known long option nearest to `typed` (without "--").
std::optional<std::string_view> nearestOption(std::string_view typed) { return nearestWord(typed, longNames()); }

// The one word that may come before the options.
constexpr std::string_view kUpdateWord = "update";

// An argument that is no option, and "update" where it stands first and was
// probably meant to be that.
std::string strayArgument(std::string_view argument, bool first,
                          std::string_view takes = "projektstart update nimmt nur Optionen") {
  std::string text = "unerwartetes Argument " + quoted(argument) + ": " + std::string(takes) + ".";
  if (first && nearestWord(argument, {kUpdateWord})) text += " Meintest du " + std::string(kUpdateWord) + "?";
  return line(text);
}

// The argument that is no option as the project's folder: the first one,
// outside an update, a name that tidies to a folder's name. "update" after
// the first place is most likely the update misplaced, and is a folder only
// after "--".
Failure takeFolder(const std::string& argument, Options& options, bool optionsEnded, bool first) {
  if (options.Update) return strayArgument(argument, first);
  if (options.Folder) return strayArgument(argument, first, "projektstart nimmt nur einen Projektordner");
  if (!optionsEnded && (argument == kUpdateWord || (first && nearestWord(argument, {kUpdateWord})))) {
    return line("Meintest du projektstart update? update steht als erstes Argument; ein Projektordner namens " +
                quoted(argument) + ": projektstart -- " + escapeControls(argument));
  }
  if (!isValidProjectName(argument) || sanitizeDirName(argument).empty()) {
    return line("Projektordner " + quoted(argument) +
                ": erlaubt sind Kleinbuchstaben a-z, Ziffern und Bindestriche, nicht nur Bindestriche.");
  }
  options.Folder = argument;
  return std::nullopt;
}

// An unknown option, and the known one it was probably meant to be.
std::string unknownOption(std::string_view shown, std::string_view typed) {
  std::string text = "unbekannte Option " + quoted(shown) + ".";
  if (auto meant = nearestOption(typed)) text += " Meintest du --" + std::string(*meant) + "?";
  return line(text);
}

// What only the update takes, and what it takes only when adopting.
Failure misfitForCommand(const Options& options) {
  if (!options.Update && (options.Check || options.Adopt)) {
    return line(std::string(options.Check ? "--check" : "--adopt") + " gilt nur für projektstart update.");
  }
  if (options.Update && !options.Adopt && anyAnswerGiven(options.Given)) {
    return line("update nimmt Antworten nur mit --adopt; sonst stehen sie in .projektstart.json.");
  }
  // An update writes no repository, and replaces a changed file only when
  // adopting; it would otherwise take these and do nothing with them.
  if (options.Update && options.Git) return line("--git gilt nicht für projektstart update.");
  // An update installs nothing.
  if (options.Update && options.Latest) return line("--latest gilt nicht für projektstart update.");
  if (options.Update && (options.Verbose || options.Quiet || options.Jobs != 0)) {
    const std::string_view option = options.Verbose ? "--verbose" : options.Quiet ? "--quiet" : "--jobs";
    return line(std::string(option) + " gilt nicht für projektstart update.");
  }
  if (options.Verbose && options.Quiet) return line("--verbose und --quiet schließen einander aus.");
  if (options.Update && !options.Adopt && options.Overwrite) {
    return line("--overwrite gilt für projektstart update nur mit --adopt; geänderte Dateien werden zusammengeführt.");
  }
  return std::nullopt;
}

}  // namespace

Failure parseOptions(std::span<const std::string> arguments, Options& options) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (i == 0 && argument == kUpdateWord) {
      options.Update = true;
      continue;
    }
    if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
      if (auto failure = takeFolder(argument, options, optionsEnded, i == 0)) return failure;
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument[1] != '-') {
      // One or more short switches together.
      for (char shortName : std::string_view(argument).substr(1)) {
        const Switch* found = findShort(shortName);
        // "-kind" is most likely --kind with one hyphen lost.
        if (found == nullptr) return unknownOption(std::string{'-', shortName}, argument.substr(1));
        options.*found->flag = true;
      }
      continue;
    }
    std::string_view body = std::string_view(argument).substr(2);
    const auto equals = body.find('=');
    const std::string option = "--" + std::string(body.substr(0, equals));
    const Switch* found = findLong(body.substr(0, equals));
    if (body.substr(0, equals) == kJobs) {
      std::string value;
      if (equals != std::string_view::npos) {
        value = std::string(body.substr(equals + 1));
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        return line(option + " braucht einen Wert; " + jobsAccepted());
      }
      if (!readJobs(value, options.Jobs)) return line(option + " " + quoted(value) + ": " + jobsAccepted());
      continue;
    }
    if (found == nullptr && !answersQuestion(option)) return unknownOption(option, body.substr(0, equals));
    if (found != nullptr) {
      if (equals != std::string_view::npos) return line(option + " nimmt keinen Wert.");
      options.*found->flag = true;
      continue;
    }
    std::string value;
    if (equals != std::string_view::npos) {
      value = std::string(body.substr(equals + 1));
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      return line(option + " braucht einen Wert; " + accepted(option));
    }
    // A later option of the same name replaces an earlier one.
    if (!giveAnswer(options.Given, option, value)) return rejected(option, value);
  }
  // The folder names the project unless --name does.
  if (options.Folder && !options.Given.ProjectName) options.Given.ProjectName = options.Folder;
  return misfitForCommand(options);
}
