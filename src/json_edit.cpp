#include "json_edit.h"

#include <optional>

namespace {

using nlohmann::json;

// The spans of one member of an object in the text.
struct Member {
  std::string name;
  std::size_t keyStart = 0;
  std::size_t valueStart = 0;
  std::size_t valueEnd = 0;
};

struct Object {
  std::size_t open = 0;   // the "{"
  std::size_t close = 0;  // the "}"
  std::vector<Member> members;
};

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text(text) {}

  [[nodiscard]] std::size_t space(std::size_t at) const {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
    return at;
  }

  // Past the string that opens at `at`.
  [[nodiscard]] std::size_t pastString(std::size_t at) const {
    for (++at; at < text.size(); ++at) {
      if (text[at] == '\\') {
        ++at;
      } else if (text[at] == '"') {
        return at + 1;
      }
    }
    return text.size();
  }

  // Past the value that starts at `at`: containers by counting brackets,
  // since the document decoded already.
  [[nodiscard]] std::size_t pastValue(std::size_t at) const {
    if (at >= text.size()) return at;
    if (text[at] == '"') return pastString(at);
    if (text[at] == '{' || text[at] == '[') {
      std::size_t depth = 0;
      while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
          at = pastString(at);
          continue;
        }
        if (c == '{' || c == '[') ++depth;
        if ((c == '}' || c == ']') && --depth == 0) return at + 1;
        ++at;
      }
      return at;
    }
    while (at < text.size() && std::string_view(",}] \t\r\n").find(text[at]) == std::string_view::npos) {
      ++at;
    }
    return at;
  }

  // The object that opens at `at`, or nothing when no object opens there.
  [[nodiscard]] std::optional<Object> object(std::size_t at) const {
    if (at >= text.size() || text[at] != '{') return std::nullopt;
    Object found{.open = at, .close = 0, .members = {}};
    at = space(at + 1);
    while (at < text.size() && text[at] == '"') {
      Member member;
      member.keyStart = at;
      const std::size_t keyEnd = pastString(at);
      const json key = json::parse(text.substr(at, keyEnd - at), nullptr, /*allow_exceptions=*/false);
      if (!key.is_string()) return std::nullopt;
      member.name = key.get<std::string>();
      at = space(keyEnd);
      if (at >= text.size() || text[at] != ':') return std::nullopt;
      member.valueStart = space(at + 1);
      member.valueEnd = pastValue(member.valueStart);
      found.members.push_back(std::move(member));
      at = space(found.members.back().valueEnd);
      if (at < text.size() && text[at] == ',') at = space(at + 1);
    }
    if (at >= text.size() || text[at] != '}') return std::nullopt;
    found.close = at;
    return found;
  }

 private:
  std::string_view text;
};

std::string shown(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// The white space that a line begins with, of the line that holds `at`.
std::string indentOfLine(std::string_view text, std::size_t at) {
  const std::size_t lineStart = text.rfind('\n', at) == std::string_view::npos ? 0 : text.rfind('\n', at) + 1;
  std::size_t end = lineStart;
  while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) ++end;
  return std::string(text.substr(lineStart, end - lineStart));
}

// `member` as the new last member of `object`.
void insertMember(std::string& text, const Object& object, const std::string& member) {
  const std::string lineEnd = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  const bool laidOut = text.find('\n') != std::string::npos;
  if (object.members.empty()) {
    const std::string outer = indentOfLine(text, object.open);
    const std::string inner = laidOut ? lineEnd + outer + "  " + member + lineEnd + outer : member;
    text.replace(object.open + 1, object.close - object.open - 1, inner);
    return;
  }
  const Member& last = object.members.back();
  const std::size_t lineStart = text.rfind('\n', last.keyStart);
  const bool ownLine = lineStart != std::string::npos && lineStart > object.open &&
                       text.find_first_not_of(" \t", lineStart + 1) == last.keyStart;
  const std::string separator = ownLine ? "," + lineEnd + indentOfLine(text, last.keyStart) : ", ";
  text.insert(last.valueEnd, separator + member);
}

void removeMember(std::string& text, const Object& object, std::size_t index) {
  const Member& member = object.members[index];
  if (object.members.size() == 1) {
    text.erase(object.open + 1, object.close - object.open - 1);
  } else if (index > 0) {
    const std::size_t from = object.members[index - 1].valueEnd;
    text.erase(from, member.valueEnd - from);
  } else {
    const std::size_t to = object.members[1].keyStart;
    text.erase(member.keyStart, to - member.keyStart);
  }
}

}  // namespace

Failure setMemberInText(std::string& text, const std::vector<std::string>& names, const json* value) {
  if (names.empty()) return std::string("kein Eintrag genannt");
  const Scanner scanner(text);
  std::size_t at = scanner.space(0);
  for (std::size_t level = 0; level < names.size(); ++level) {
    const std::optional<Object> object = scanner.object(at);
    if (!object) return std::string("der Weg zu ") + names[level] + " ist kein Objekt";
    const Member* found = nullptr;
    std::size_t index = 0;
    // Of a name twice, the last counts, as the reader takes it.
    for (std::size_t i = 0; i < object->members.size(); ++i) {
      if (object->members[i].name == names[level]) {
        found = &object->members[i];
        index = i;
      }
    }
    const bool last = level + 1 == names.size();
    if (found == nullptr) {
      if (value == nullptr) return std::nullopt;
      json nested = *value;
      for (std::size_t inner = names.size() - 1; inner > level; --inner) nested = json{{names[inner], nested}};
      insertMember(text, *object, shown(json(names[level])) + ": " + shown(nested));
      return std::nullopt;
    }
    if (last) {
      if (value == nullptr) {
        removeMember(text, *object, index);
      } else {
        text.replace(found->valueStart, found->valueEnd - found->valueStart, shown(*value));
      }
      return std::nullopt;
    }
    at = found->valueStart;
  }
  return std::nullopt;
}
