#include "state.h"

#include <array>
#include <charconv>
#include <cstdint>

#include "json_read.h"
#include "merge.h"
#include "paths.h"
#include "sha256.h"

namespace {

using nlohmann::json;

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

json fileMember(const RecordedFile& file) {
  json out = json::object();
  out["sha256"] = sha256Hex(file.Text);
  if (isValidUtf8(file.Text)) {
    out["text"] = json::array();
    for (std::string_view line : splitLines(file.Text)) out["text"].push_back(std::string(line));
  } else {
    out["base64"] = toBase64(file.Text);
  }
  if (file.Entries) out["entries"] = *file.Entries;
  return out;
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

Failure readPort(const json& object, std::string_view key, std::int64_t& out) {
  const json* value = member(object, key);
  if (value == nullptr || !value->is_number_integer()) return inQuotes(key) + " fehlt oder ist keine ganze Zahl";
  out = value->get<std::int64_t>();
  return std::nullopt;
}

Failure readAnswers(const json& answers, Choice& choice) {
  if (!answers.is_object()) return std::string("\"answers\" ist kein Objekt");
  std::string kind;
  if (auto failure = readText(answers, "kind", kind)) return "\"answers\": " + *failure;
  const auto parsed = acceptMenuOption(kind);
  if (!parsed || kind != menuLetter(*parsed)) return "\"answers\": unbekannte Projektart " + inQuotes(kind);
  choice.Kind = *parsed;
  Config& settings = choice.Settings;
  Failure failure = readText(answers, "name", settings.DirName);
  // The texts reach the templates unescaped: only what the dialogue accepts.
  if (!failure && (!isValidProjectName(settings.DirName) || sanitizeDirName(settings.DirName) != settings.DirName)) {
    failure = "ungültiger Name " + inQuotes(settings.DirName);
  }
  if (!failure && choice.Kind != ProjectKind::ReactNative) {
    failure = readText(answers, "server", settings.ServerChoice);
    if (!failure && settings.ServerChoice != "express" && settings.ServerChoice != "fastify") {
      failure = "unbekannter Server " + inQuotes(settings.ServerChoice);
    }
    if (!failure) failure = readPort(answers, "backend-port", settings.BackendPort);
  }
  if (!failure && choice.Kind == ProjectKind::Medium) {
    failure = readPort(answers, "nginx-port", settings.NginxPort);
    if (!failure) failure = readPort(answers, "frontend-port", settings.FrontendPort);
    // A state from before the frontend tool was a question has the one
    // there was.
    settings.Frontend = "cra";
    if (!failure && member(answers, "frontend") != nullptr) failure = readText(answers, "frontend", settings.Frontend);
    if (!failure && settings.Frontend != "cra" && settings.Frontend != "vite") {
      failure = "unbekanntes Frontend " + inQuotes(settings.Frontend);
    }
  }
  if (failure) return "\"answers\": " + *failure;
  return std::nullopt;
}

Failure readFile(const json& entry, RecordedFile& file) {
  if (!entry.is_object()) return std::string("ist kein Objekt");
  if (const json* text = member(entry, "text")) {
    if (!text->is_array()) return std::string("\"text\" ist keine Liste");
    for (const json& line : *text) {
      if (!line.is_string()) return std::string("\"text\" hält etwas anderes als Texte");
      file.Text += line.get<std::string>();
    }
  } else if (const json* base64 = member(entry, "base64")) {
    if (!base64->is_string() || !fromBase64(base64->get<std::string>(), file.Text)) {
      return std::string("\"base64\" ist kein base64-Text");
    }
  } else {
    return std::string(R"(weder "text" noch "base64")");
  }
  std::string hash;
  if (auto failure = readText(entry, "sha256", hash)) return failure;
  if (hash != sha256Hex(file.Text)) return std::string("\"sha256\" passt nicht zu den Bytes");
  if (const json* entries = member(entry, "entries")) {
    if (!entries->is_object()) return std::string("\"entries\" ist kein Objekt");
    for (const auto& [pointer, value] : entries->items()) {
      if (pointer.empty() || pointer[0] != '/') return "\"entries\": " + inQuotes(pointer) + " ist kein JSON-Zeiger";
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
  const Config& settings = state.Answers.Settings;
  answers["kind"] = menuLetter(state.Answers.Kind);
  answers["name"] = settings.DirName;
  if (state.Answers.Kind != ProjectKind::ReactNative) {
    answers["server"] = settings.ServerChoice;
    answers["backend-port"] = settings.BackendPort;
  }
  if (state.Answers.Kind == ProjectKind::Medium) {
    answers["nginx-port"] = settings.NginxPort;
    answers["frontend-port"] = settings.FrontendPort;
    answers["frontend"] = settings.Frontend;
  }
  document["answers"] = answers;

  json files = json::object();
  for (const auto& [path, file] : state.Files) files[path] = fileMember(file);
  document["files"] = files;
  // Every text in it is valid UTF-8: the bytes of a file that is not are
  // kept as base64, and the answers passed the dialogue's rules.
  return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

Failure readStateText(std::string_view text, ProjectState& state) {
  json document = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) return std::string("kein gültiges JSON");
  if (!document.is_object()) return std::string("kein JSON-Objekt");
  if (auto failure = readText(document, "version", state.Version)) return failure;
  const json* format = member(document, "format");
  if (format == nullptr || !format->is_number_integer()) return std::string("\"format\" fehlt");
  if (format->get<std::int64_t>() != kFormat) {
    return "unbekanntes Format " + std::to_string(format->get<std::int64_t>());
  }
  const json* answers = member(document, "answers");
  if (answers == nullptr) return std::string("\"answers\" fehlt");
  if (auto failure = readAnswers(*answers, state.Answers)) return failure;
  const json* files = member(document, "files");
  if (files == nullptr || !files->is_object()) return std::string("\"files\" fehlt oder ist kein Objekt");
  for (const auto& [path, entry] : files->items()) {
    // An update writes and removes at these paths: only below the project.
    if (path.empty() || path[0] == '/' || cleanPath(path) != path || path == ".." || path.starts_with("../")) {
      return "\"files\": " + inQuotes(path) + " ist kein Pfad im Projekt";
    }
    RecordedFile file;
    if (auto failure = readFile(entry, file)) return "\"files\"." + inQuotes(path) + ": " + *failure;
    state.Files.emplace(path, std::move(file));
  }
  return std::nullopt;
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
