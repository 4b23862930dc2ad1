#include "options.h"

#include <array>

#include "dialogue.h"

namespace {

// The switches: options that take no value. The options that answer a
// question come from the dialogue.
enum class Name { Help, Version, Yes, DryRun, Strict, Overwrite };

struct Spec {
  Name name;
  std::string_view longName;  // without the leading "--"
  char shortName;             // 0 when it has none
};

constexpr std::array<Spec, 6> kSpecs = {{
    {Name::Help, "help", 'h'},
    {Name::Version, "version", 'V'},
    {Name::Yes, "yes", 'y'},
    {Name::DryRun, "dry-run", 'n'},
    {Name::Strict, "strict", 0},
    {Name::Overwrite, "overwrite", 0},
}};

const Spec* findLong(std::string_view longName) {
  for (const Spec& spec : kSpecs) {
    if (spec.longName == longName) return &spec;
  }
  return nullptr;
}

const Spec* findShort(char shortName) {
  for (const Spec& spec : kSpecs) {
    if (spec.shortName != 0 && spec.shortName == shortName) return &spec;
  }
  return nullptr;
}

// An argument as a failure line shows it: in quotes, a control character
// as an escape, so that the line stays one line.
std::string quoted(std::string_view argument) {
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string out = "\"";
  for (char c : argument) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string line(std::string_view text) {
  std::string out = "projektstart: ";
  out += text;
  out += '\n';
  return out;
}

// The question's own message for a value it rejects, after the option and
// the value.
std::string rejected(std::string_view option, std::string_view value, std::string_view message) {
  std::string out = "projektstart: ";
  out += option;
  out += ' ';
  out += quoted(value);
  out += ": ";
  out += message;
  return out;
}

void setFlag(Options& options, Name name) {
  switch (name) {
    case Name::Help:
      options.Help = true;
      break;
    case Name::Version:
      options.Version = true;
      break;
    case Name::Yes:
      options.Yes = true;
      break;
    case Name::DryRun:
      options.DryRun = true;
      break;
    case Name::Strict:
      options.Strict = true;
      break;
    case Name::Overwrite:
      options.Overwrite = true;
      break;
  }
}

}  // namespace

Failure parseOptions(std::span<const std::string> arguments, Options& options) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
      return line("unerwartetes Argument " + quoted(argument) + ".");
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument[1] != '-') {
      // One or more short switches together.
      for (char shortName : std::string_view(argument).substr(1)) {
        const Spec* spec = findShort(shortName);
        if (spec == nullptr) return line("unbekannte Option " + quoted("-" + std::string(1, shortName)) + ".");
        setFlag(options, spec->name);
      }
      continue;
    }
    std::string_view body = std::string_view(argument).substr(2);
    const auto equals = body.find('=');
    const std::string option = "--" + std::string(body.substr(0, equals));
    const Spec* spec = findLong(body.substr(0, equals));
    if (spec == nullptr && !answersQuestion(option)) return line("unbekannte Option " + quoted(option) + ".");
    if (spec != nullptr) {
      if (equals != std::string_view::npos) return line(option + " nimmt keinen Wert.");
      setFlag(options, spec->name);
      continue;
    }
    std::string value;
    if (equals != std::string_view::npos) {
      value = std::string(body.substr(equals + 1));
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      return line(option + " braucht einen Wert.");
    }
    // A later option of the same name replaces an earlier one.
    if (auto message = giveAnswer(options.Given, option, value)) return rejected(option, value, *message);
  }
  return std::nullopt;
}
