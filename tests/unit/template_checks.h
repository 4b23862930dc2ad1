#pragma once
/// What the template tests look at in a text: its lines, its placeholders,
/// its JSON read strictly, the shape of a Dockerfile and the nginx site that
/// a Dockerfile's echo chain writes.

#include <gtest/gtest.h>

#include <cstddef>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "config.h"
#include "template_engine.h"

namespace template_checks {

using nlohmann::ordered_json;

inline std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      return lines;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

inline std::size_t count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

inline std::size_t leadingTabs(std::string_view line) {
  std::size_t n = 0;
  while (n < line.size() && line[n] == '\t') ++n;
  return n;
}

inline bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

inline std::string render(std::string_view text, std::span<const TemplateField> fields) {
  std::string out;
  EXPECT_EQ(renderTemplate("t", text, fields, out), std::nullopt);
  return out;
}
inline std::string render(std::string_view text, const Config& config) { return render(text, templateFields(config)); }
inline std::string render(std::string_view text, const WorkspacePorts& ports) {
  return render(text, templateFields(ports));
}

/// Every placeholder of a text, in order of appearance.
inline std::vector<std::string> placeholders(std::string_view text) {
  std::vector<std::string> names;
  static const std::regex placeholder(R"(\{\{\.(\w+)\}\})");
  std::string copy(text);
  for (std::sregex_iterator it(copy.begin(), copy.end(), placeholder), end; it != end; ++it) {
    names.push_back((*it)[1]);
  }
  return names;
}

/// A strict reader: no comments, no trailing commas (both refused by the
/// library), and no key twice in one object (checked here).
inline ordered_json parseStrictly(const std::string& text) {
  std::vector<std::set<std::string>> keys;
  ordered_json::parser_callback_t callback = [&](int, ordered_json::parse_event_t event, ordered_json& parsed) {
    if (event == ordered_json::parse_event_t::object_start) keys.emplace_back();
    if (event == ordered_json::parse_event_t::object_end) keys.pop_back();
    if (event == ordered_json::parse_event_t::key && !keys.back().insert(parsed.get<std::string>()).second) {
      throw std::runtime_error("duplicate key " + parsed.get<std::string>());
    }
    return true;
  };
  return ordered_json::parse(text, callback, /*allow_exceptions=*/true, /*ignore_comments=*/false);
}

/// A Dockerfile's lines without their leading tabs, with "#" for a comment
/// line, "" for the empty line between stages, and "RUN echo ..." for the
/// chain that writes the nginx configuration.
inline std::vector<std::string> dockerShape(std::string_view text) {
  std::vector<std::string> shape;
  for (const std::string& line : linesOf(text)) {
    std::string_view rest = std::string_view(line).substr(leadingTabs(line));
    if (startsWith(rest, "# "))
      shape.emplace_back("#");
    else if (startsWith(rest, "RUN echo "))
      shape.emplace_back("RUN echo ...");
    else if (!startsWith(rest, "&& echo "))
      shape.emplace_back(rest);
  }
  return shape;
}

/// The nginx site that the echo chain of a rendered Dockerfile writes, one
/// line of the configuration file per command: the first creates the file,
/// every later one appends, each but the last continues the instruction, and
/// inside the double quotes only a dollar sign or a double quote is escaped.
inline std::vector<std::string> nginxSiteWrittenBy(const std::string& renderedDockerfile) {
  static const std::regex command(
      R"re((\tRUN|\t\t&&) echo "((?:[^"\\]|\\.)*)" (>>?) /etc/nginx/conf\.d/default\.conf( \\)?)re");
  std::vector<std::string> configuration;
  std::size_t continued = 0;
  for (const std::string& line : linesOf(renderedDockerfile)) {
    std::smatch match;
    if (!std::regex_match(line, match, command)) {
      EXPECT_EQ(line.find("default.conf"), std::string::npos) << line;
      continue;
    }
    const bool first = configuration.empty();
    EXPECT_EQ(match[1], first ? "\tRUN" : "\t\t&&") << line;
    EXPECT_EQ(match[3], first ? ">" : ">>") << line;
    if (match[4].matched) ++continued;
    const std::string quoted = match[2];
    std::string unescaped;
    for (std::size_t k = 0; k < quoted.size(); ++k) {
      if (quoted[k] == '\\') {
        EXPECT_TRUE(k + 1 < quoted.size() && (quoted[k + 1] == '$' || quoted[k + 1] == '"')) << line;
        ++k;
        if (k == quoted.size()) break;
      } else {
        EXPECT_NE(quoted[k], '$') << line;
      }
      unescaped += quoted[k];
    }
    configuration.push_back(unescaped);
  }
  EXPECT_EQ(continued + 1, configuration.size()) << "all but the last command continue the instruction";
  return configuration;
}

/// A line that a development server or npm prints, as the editor's terminal
/// shows it (without colours), and whether a frontend task's beginsPattern
/// and endsPattern are to match it.
struct PrintedLine {
  const char* text;
  bool begins, ends;
};

/// For each task of the rendered `tasksJson` whose command is `command`: it
/// is busy from its start, and its background patterns, read as the editor
/// reads them with JavaScript's RegExp (std::regex's ECMAScript grammar
/// follows it), match exactly the lines marked. The number of such tasks.
inline std::size_t checkFrontendTaskPatterns(const std::string& tasksJson, std::string_view command,
                                             std::span<const PrintedLine> lines) {
  const ordered_json tasks = parseStrictly(tasksJson);
  std::size_t checked = 0;
  for (const auto& task : tasks["tasks"]) {
    if (task.value("command", "") != command) continue;
    SCOPED_TRACE(task.at("label").get<std::string>());
    ++checked;
    EXPECT_EQ(task.at("options").at("cwd"), "${workspaceFolder}/frontend");
    const auto& background = task.at("problemMatcher").at("background");
    EXPECT_EQ(background.at("activeOnStart"), true) << "busy from the start until the server is ready";
    const std::regex begins(background.at("beginsPattern").get<std::string>(), std::regex::ECMAScript);
    const std::regex ends(background.at("endsPattern").get<std::string>(), std::regex::ECMAScript);
    for (const PrintedLine& line : lines) {
      EXPECT_EQ(std::regex_search(line.text, begins), line.begins) << line.text;
      EXPECT_EQ(std::regex_search(line.text, ends), line.ends) << line.text;
    }
  }
  return checked;
}

}  // namespace template_checks
