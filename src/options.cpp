#include "options.h"

#include <array>

#include "dialogue.h"
#include "ports.h"

namespace {

enum class Name {
  Help,
  Version,
  Yes,
  DryRun,
  Strict,
  Overwrite,
  Kind,
  ProjectName,
  Server,
  BackendPort,
  NginxPort,
  FrontendPort
};

struct Spec {
  Name name;
  std::string_view longName;  // without the leading "--"
  char shortName;             // 0 when it has none
  bool takesValue;
};

constexpr std::array<Spec, 12> kSpecs = {{
    {Name::Help, "help", 'h', false},
    {Name::Version, "version", 'V', false},
    {Name::Yes, "yes", 'y', false},
    {Name::DryRun, "dry-run", 'n', false},
    {Name::Strict, "strict", 0, false},
    {Name::Overwrite, "overwrite", 0, false},
    {Name::Kind, "kind", 0, true},
    {Name::ProjectName, "name", 0, true},
    {Name::Server, "server", 0, true},
    {Name::BackendPort, "backend-port", 0, true},
    {Name::NginxPort, "nginx-port", 0, true},
    {Name::FrontendPort, "frontend-port", 0, true},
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
std::string quoted(std::string_view argument) { return "\"" + escapeControls(argument) + "\""; }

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
    default:
      break;
  }
}

// A value through the rules of its question; a later option of the same
// name replaces an earlier one.
Failure setValue(Answers& given, const Spec& spec, const std::string& value) {
  const std::string option = "--" + std::string(spec.longName);
  switch (spec.name) {
    case Name::Kind:
      given.Kind = acceptMenuOption(value);
      if (!given.Kind) return rejected(option, value, kMenuRejected);
      break;
    case Name::ProjectName:
      given.ProjectName = acceptProjectName(value);
      if (!given.ProjectName) return rejected(option, value, kNameRejected);
      break;
    case Name::Server:
      given.ServerChoice = acceptServerChoice(value);
      if (!given.ServerChoice) return rejected(option, value, kServerRejected);
      break;
    case Name::BackendPort:
    case Name::NginxPort:
    case Name::FrontendPort: {
      // The default does not matter here: only whether the answer is one.
      if (!acceptPortAnswer(value, 0)) return rejected(option, value, kPortRejected);
      auto& port = spec.name == Name::BackendPort ? given.BackendPort
                   : spec.name == Name::NginxPort ? given.NginxPort
                                                  : given.FrontendPort;
      port = value;
      break;
    }
    default:
      break;
  }
  return std::nullopt;
}

// What --yes cannot take a default for, each on its own line.
Failure missingForYes(const Answers& given) {
  std::string missing;
  if (!given.Kind) missing += line("--yes braucht --kind: die Projektart hat keinen Standardwert.");
  if (!given.ProjectName) missing += line("--yes braucht --name: der Projektname hat keinen Standardwert.");
  if (given.Kind && *given.Kind != ProjectKind::ReactNative && !given.ServerChoice) {
    missing += line("--yes braucht --server: der Server hat keinen Standardwert.");
  }
  if (missing.empty()) return std::nullopt;
  return missing;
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
    const Spec* spec = findLong(body.substr(0, equals));
    if (spec == nullptr) return line("unbekannte Option " + quoted("--" + std::string(body.substr(0, equals))) + ".");
    const std::string option = "--" + std::string(spec->longName);
    if (!spec->takesValue) {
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
    if (auto failure = setValue(options.Given, *spec, value)) return failure;
  }

  if (options.Help || options.Version) return std::nullopt;
  if (options.Yes) {
    if (auto failure = missingForYes(options.Given)) return failure;
  }
  if (options.Given.Kind) return misfitForKind(options.Given, *options.Given.Kind);
  return std::nullopt;
}

bool anyAnswerGiven(const Answers& given) {
  return given.Kind || given.ProjectName || given.ServerChoice || given.BackendPort || given.NginxPort ||
         given.FrontendPort;
}

Failure misfitForKind(const Answers& given, ProjectKind kind) {
  std::string misfits;
  auto misfit = [&](const std::optional<std::string>& answer, std::string_view name, std::string_view why) {
    if (!answer) return;
    misfits += line(std::string(name) + " passt nicht zur Projektart " + std::string(menuLetter(kind)) + ": " +
                    std::string(why));
  };
  if (kind == ProjectKind::ReactNative) {
    misfit(given.ServerChoice, "--server", "ein React-Native-Projekt hat keinen Server.");
    misfit(given.BackendPort, "--backend-port", "ein React-Native-Projekt fragt keine Ports.");
  }
  if (kind != ProjectKind::Medium) {
    misfit(given.NginxPort, "--nginx-port", "nur ein mittleres Projekt hat nginx.");
    misfit(given.FrontendPort, "--frontend-port", "nur ein mittleres Projekt hat ein Frontend.");
  }
  if (misfits.empty()) return std::nullopt;
  return misfits;
}

bool asksAnyQuestion(const Answers& given, ProjectKind kind, bool takeDefaults) {
  if (!given.ProjectName) return true;
  if (kind == ProjectKind::ReactNative) return false;
  if (!given.ServerChoice) return true;
  if (takeDefaults) return false;
  if (!given.BackendPort) return true;
  return kind == ProjectKind::Medium && (!given.NginxPort || !given.FrontendPort);
}
