#include "state.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <set>
#include <vector>

#include "answers.h"
#include "console.h"
#include "diff.h"
#include "disk.h"
#include "json_read.h"
#include "link_free.h"
#include "paths.h"
#include "sha256.h"
#include "usage.h"

namespace {

using nlohmann::json;

const std::string kStatePath(kStateFileName);

// The layout of the state file itself; a reader refuses a later one.
constexpr int kFormat = 1;

// For the person who opens the file.
constexpr std::string_view kNote =
    "Von projektstart geschrieben: Grundlage für \"projektstart update\". Mit einchecken, nicht von Hand ändern.";

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = utf8SequenceLength(bytes, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string toBase64(std::string_view bytes) {
  std::string out;
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - at);
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      group = (group << 8) | (i < n ? static_cast<unsigned char>(bytes[at + i]) : 0U);
    }
    for (std::size_t i = 0; i < 4; ++i) out += i <= n ? kBase64[(group >> (18 - 6 * i)) & 0x3f] : '=';
  }
  return out;
}

bool fromBase64(std::string_view text, std::string& bytes) {
  if (text.size() % 4 != 0) return false;
  for (std::size_t at = 0; at < text.size(); at += 4) {
    std::uint32_t group = 0;
    std::size_t padding = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const char c = text[at + i];
      std::size_t value = 0;
      if (c == '=' && at + 4 == text.size() && i >= 2) {
        ++padding;
      } else if (padding > 0 || (value = kBase64.find(c)) == std::string_view::npos) {
        return false;
      }
      group = (group << 6) | static_cast<std::uint32_t>(value);
    }
    for (std::size_t i = 0; i < 3 - padding; ++i) bytes += static_cast<char>((group >> (16 - 8 * i)) & 0xff);
  }
  return true;
}

json bytesMember(std::string_view bytes) {
  json out = json::object();
  out["sha256"] = sha256Hex(bytes);
  if (isValidUtf8(bytes)) {
    out["text"] = json::array();
    for (std::string_view line : splitLines(bytes)) out["text"].push_back(std::string(line));
  } else {
    out["base64"] = toBase64(bytes);
  }
  return out;
}

json fileMember(const RecordedFile& file) {
  json out = bytesMember(file.Text);
  if (file.Entries) out["entries"] = *file.Entries;
  if (file.Merge) {
    out["merge"] = bytesMember(file.Merge->To);
    out["merge"]["yours-sha256"] = file.Merge->YoursSha256;
  }
  return out;
}

// A key of "files": a clean path below the project root, with nothing a
// terminal would obey.
bool isCleanRelativePath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  for (std::size_t at = 0; at < path.size(); ++at) {
    const auto byte = static_cast<unsigned char>(path[at]);
    if (byte < 0x20 || byte == 0x7f) return false;
    // U+0080 to U+009F, the C1 controls, in UTF-8.
    if (byte == 0xc2 && at + 1 < path.size() && static_cast<unsigned char>(path[at + 1]) <= 0x9f) return false;
  }
  if (!isValidUtf8(path)) return false;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

// The failure of a document that nests deeper than the manifest reader
// takes, or that names a member twice in one object; looked at before
// parsing for the depth, since handling such a document recurses.
Failure nestingTooDeep(std::string_view text) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (inString) {
      if (c == '\\') {
        ++at;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return "tiefer verschachtelt als " + std::to_string(kMaxJsonDepth) + " Ebenen";
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

std::string inQuotes(std::string_view name) {
  // Appended piece by piece: GCC 12 wrongly warns of an overlap (-Wrestrict)
  // in "\"" + a string + "\"" when it optimises.
  std::string text = "\"";
  text += name;
  text += '"';
  return text;
}

// The member `key` of `object` when it is there with the wanted type.
const json* member(const json& object, std::string_view key) {
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

Failure readText(const json& object, std::string_view key, std::string& out) {
  const json* value = member(object, key);
  if (value == nullptr || !value->is_string()) return inQuotes(key) + " fehlt oder ist kein Text";
  out = value->get<std::string>();
  return std::nullopt;
}

// A port as the options take it: 1 to 65535.
Failure readPort(const json& object, std::string_view key, std::int64_t& out) {
  const json* value = member(object, key);
  if (value == nullptr || !value->is_number_integer()) return inQuotes(key) + " fehlt oder ist keine ganze Zahl";
  out = value->get<std::int64_t>();
  if (out < kLowestPort || out > kHighestPort) return inQuotes(key) + " ist kein Port von 1 bis 65535";
  return std::nullopt;
}

// The answer of `row` under "answers" into `choice`, held to what the
// options take: a word exactly as the dialogue keeps it, a name as it
// tidies it (the texts reach the templates unescaped), a port from 1 to
// 65535. A word with a default may be missing, as in a state from before
// it was an answer.
Failure readAnswer(const json& answers, const AnswerRow& row, Choice& choice) {
  if (row.rule == Rule::Port) return readPort(answers, row.stateKey, choice.Settings.*row.port);
  std::string text(row.defaultWord);
  if (row.defaultWord.empty() || member(answers, row.stateKey) != nullptr) {
    if (auto failure = readText(answers, row.stateKey, text)) return failure;
  }
  const auto word = std::find(row.words.begin(), row.words.end(), text);
  switch (row.rule) {
    case Rule::Kind:
      if (word == row.words.end()) break;
      choice.Kind = static_cast<ProjectKind>(word - row.words.begin());
      return std::nullopt;
    case Rule::Word:
      if (word == row.words.end()) break;
      choice.Settings.*row.text = text;
      return std::nullopt;
    case Rule::ProjectName:
      if (!isValidProjectName(text) || sanitizeDirName(text) != text) break;
      choice.Settings.*row.text = text;
      return std::nullopt;
    case Rule::Port:
      break;
  }
  return std::string(row.refused) + " " + inQuotes(text);
}

// The answers of the kind they name, in the table's order; once the
// kind's ports are read, no two of its services may share one.
Failure readAnswers(const json& answers, Choice& choice) {
  if (!answers.is_object()) return std::string("\"answers\" ist kein Objekt");
  std::set<std::int64_t> ports;
  bool shared = false;
  for (const AnswerRow& row : kAnswerRows) {
    if (!takes(row, choice.Kind)) continue;
    if (auto failure = readAnswer(answers, row, choice)) return "\"answers\": " + *failure;
    if (row.rule != Rule::Port) continue;
    shared = !ports.insert(choice.Settings.*row.port).second || shared;
    if (shared && isLastPort(row, kindBit(choice.Kind))) return std::string("\"answers\": ein Port für zwei Dienste");
  }
  return std::nullopt;
}

// The bytes of a member with "text" or "base64" and their "sha256".
Failure readBytes(const json& entry, std::string& bytes) {
  if (!entry.is_object()) return std::string("ist kein Objekt");
  if (const json* text = member(entry, "text")) {
    if (!text->is_array()) return std::string("\"text\" ist keine Liste");
    for (const json& line : *text) {
      if (!line.is_string()) return std::string("\"text\" hält etwas anderes als Texte");
      bytes += line.get<std::string>();
    }
  } else if (const json* base64 = member(entry, "base64")) {
    if (!base64->is_string() || !fromBase64(base64->get<std::string>(), bytes)) {
      return std::string("\"base64\" ist kein base64-Text");
    }
  } else {
    return std::string(R"(weder "text" noch "base64")");
  }
  std::string hash;
  if (auto failure = readText(entry, "sha256", hash)) return failure;
  if (hash != sha256Hex(bytes)) return std::string("\"sha256\" passt nicht zu den Bytes");
  return std::nullopt;
}

bool isSha256Hex(std::string_view text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

Failure readFile(const json& entry, RecordedFile& file) {
  if (auto failure = readBytes(entry, file.Text)) return failure;
  if (const json* merge = member(entry, "merge")) {
    OwedMerge owed;
    if (auto failure = readBytes(*merge, owed.To)) return "\"merge\": " + *failure;
    if (auto failure = readText(*merge, "yours-sha256", owed.YoursSha256)) return "\"merge\": " + *failure;
    if (!isSha256Hex(owed.YoursSha256)) return std::string(R"("merge": "yours-sha256" ist kein SHA-256)");
    file.Merge = std::move(owed);
  }
  if (const json* entries = member(entry, "entries")) {
    if (!entries->is_object()) return std::string("\"entries\" ist kein Objekt");
    for (const auto& [pointer, value] : entries->items()) {
      bool isPointer = !pointer.empty();
      try {
        (void)json::json_pointer(pointer);
      } catch (const json::exception&) {
        isPointer = false;
      }
      if (!isPointer) return "\"entries\": " + inQuotes(escapeControls(pointer)) + " ist kein JSON-Zeiger";
    }
    file.Entries = *entries;
  }
  return std::nullopt;
}

}  // namespace

std::string stateText(const ProjectState& state) {
  json document = json::object();
  document["format"] = kFormat;
  document["hinweis"] = kNote;
  document["version"] = state.Version;

  json answers = json::object();
  const ProjectKind kind = state.Chosen.Kind;
  const Config& settings = state.Chosen.Settings;
  for (const AnswerRow& row : kAnswerRows) {
    if (!takes(row, kind)) continue;
    json& answer = answers[std::string(row.stateKey)];
    switch (row.rule) {
      case Rule::Kind:
        answer = menuLetter(kind);
        break;
      case Rule::Port:
        answer = settings.*row.port;
        break;
      case Rule::ProjectName:
      case Rule::Word:
        answer = settings.*row.text;
        break;
    }
  }
  document["answers"] = answers;
  if (!state.Untaken.empty()) document["untaken"] = state.Untaken;

  json files = json::object();
  for (const auto& [path, file] : state.Files) files[path] = fileMember(file);
  document["files"] = files;
  // Every text in it is valid UTF-8: the bytes of a file that is not are
  // kept as base64, and the answers passed the dialogue's rules.
  return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

Failure readStateText(std::string_view text, ProjectState& state) {
  if (auto failure = nestingTooDeep(text)) return failure;
  // Of a key twice in one object the parser would keep the last in silence.
  std::vector<std::set<std::string>> keys;
  std::optional<std::string> twice;
  const json::parser_callback_t noteKeys = [&keys, &twice](int /*depth*/, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::object_start) keys.emplace_back();
    if (event == json::parse_event_t::object_end && !keys.empty()) keys.pop_back();
    if (event == json::parse_event_t::key && !keys.empty() && !keys.back().insert(parsed.get<std::string>()).second &&
        !twice) {
      twice = parsed.get<std::string>();
    }
    return true;
  };
  json document = json::parse(text.begin(), text.end(), noteKeys, /*allow_exceptions=*/false);
  if (document.is_discarded()) return std::string("kein gültiges JSON");
  if (!document.is_object()) return std::string("kein JSON-Objekt");
  if (twice) return inQuotes(escapeControls(*twice)) + " steht zweimal im selben Objekt";
  if (auto failure = readText(document, "version", state.Version)) return failure;
  if (!isProgramVersion(state.Version)) {
    const std::string shown = escapeControls(state.Version);
    state.Version.clear();
    return "\"version\": " + inQuotes(shown) + " ist keine Fassung von projektstart";
  }
  const json* format = member(document, "format");
  if (format == nullptr || !format->is_number_integer()) return std::string("\"format\" fehlt");
  if (format->get<std::int64_t>() != kFormat) {
    return "unbekanntes Format " + std::to_string(format->get<std::int64_t>());
  }
  const json* answers = member(document, "answers");
  if (answers == nullptr) return std::string("\"answers\" fehlt");
  if (auto failure = readAnswers(*answers, state.Chosen)) return failure;
  const json* files = member(document, "files");
  if (files == nullptr || !files->is_object()) return std::string("\"files\" fehlt oder ist kein Objekt");
  for (const auto& [path, entry] : files->items()) {
    // An update writes and removes at these paths: only below the project.
    if (!isCleanRelativePath(path)) {
      return "\"files\": " + inQuotes(escapeControls(path)) + " ist kein Pfad im Projekt";
    }
    RecordedFile file;
    if (auto failure = readFile(entry, file)) return "\"files\"." + inQuotes(path) + ": " + *failure;
    state.Files.emplace(path, std::move(file));
  }
  if (const json* untaken = member(document, "untaken")) {
    if (!untaken->is_array()) return std::string("\"untaken\" ist keine Liste");
    for (const json& condition : *untaken) {
      if (!condition.is_string()) return std::string("\"untaken\" hält etwas anderes als Texte");
      state.Untaken.insert(condition.get<std::string>());
    }
  }
  return std::nullopt;
}

bool isProgramVersion(std::string_view version) {
  if (version.empty() || version.size() > 64 || version.front() == '.' || version.back() == '.') return false;
  if (version.find("..") != std::string_view::npos) return false;
  return version.find_first_not_of("0123456789.") == std::string_view::npos;
}

int compareVersions(std::string_view a, std::string_view b) {
  auto nextPart = [](std::string_view& rest) {
    const std::size_t dot = rest.find('.');
    std::string_view part = rest.substr(0, dot);
    rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
    return part.empty() ? std::string_view("0") : part;
  };
  auto number = [](std::string_view part, std::uint64_t& value) {
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    return error == std::errc() && end == part.data() + part.size();
  };
  while (!a.empty() || !b.empty()) {
    const std::string_view partA = nextPart(a);
    const std::string_view partB = nextPart(b);
    std::uint64_t numberA = 0;
    std::uint64_t numberB = 0;
    if (number(partA, numberA) && number(partB, numberB)) {
      if (numberA != numberB) return numberA < numberB ? -1 : 1;
    } else if (partA != partB) {
      return partA < partB ? -1 : 1;
    }
  }
  return 0;
}

Failure writeStateFile(const ProjectState& state) {
  if (auto link = linkOnTheWay(kStatePath)) return link;
  const std::string text = stateText(state);
  std::string there;
  if (!isMissing(kStatePath) && !readWholeFile(kStatePath, there) && there == text) return std::nullopt;
  return replaceFileWhole(kStatePath, text);
}

Failure writeRunState(const Choice& choice, const std::vector<RenderedFile>& written, const ConditionTexts& untaken) {
  ProjectState next;
  next.Version = std::string(programVersion());
  next.Chosen = choice;
  next.Untaken = untaken;
  // A run again in a project of the same answers: what it left alone keeps
  // its record.
  std::string text;
  ProjectState earlier;
  if (!readWholeFile(kStatePath, text) && !readStateText(text, earlier) && earlier.Chosen.Kind == choice.Kind &&
      stateText({.Chosen = earlier.Chosen}) == stateText({.Chosen = choice})) {
    next.Files = std::move(earlier.Files);
  }
  for (const RenderedFile& file : written) {
    next.Files[file.Path] = RecordedFile{.Text = file.Text, .Entries = file.Entries};
  }
  return writeStateFile(next);
}
