// The command line as a user types it: every answer as an option, checked
// by the rules of its question; each misuse ending with status 64 before
// anything is asked, run or written, with a line that says what the option
// accepts or which option was meant; ports given as options; --yes; a
// taken port given as an option; --help, --version and the plan, also when
// standard output cannot take them.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"
#include "json_edit.h"
#include "textbausteine/option_run_files.h"
#include "utils/option_run_ignore_list.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

const std::string kSeeHelp = "Siehe projektstart --help.\n";

std::string joined(const Args& args) {
  std::string text;
  for (const auto& arg : args) text += "[" + arg + "]";
  return text;
}

// `first` followed by `more`.
Args plus(Args first, const Args& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

// Every regular file below `dir` with its content, by relative path.
// `text` with the whole-line changes of a variant applied.
std::string withChanges(std::string_view text, std::span<const text_variant::LineChange> changes) {
  const text_variant::Outcome outcome = text_variant::applyChanges(text, changes);
  EXPECT_EQ(outcome.mismatched, text_variant::kEveryChangeMatches);
  std::string out(outcome.size, '\0');
  text_variant::applyChanges(text, changes, out.data());
  return out;
}

// `changes` as they meet a rendered file: the one port the image's and the
// Compose file's lines name (the backend's of a small project, nginx's of a
// medium one) filled in.
struct RenderedChanges {
  std::deque<std::string> texts;
  std::vector<text_variant::LineChange> changes;
};
RenderedChanges filledIn(std::span<const text_variant::LineChange> changes, const std::string& port) {
  RenderedChanges out;
  auto fill = [&](std::string_view text) -> std::string_view {
    std::string filled(text);
    for (const std::string placeholder : {"{{.BackendPort}}", "{{.NginxPort}}"}) {
      for (std::size_t at = filled.find(placeholder); at != std::string::npos; at = filled.find(placeholder)) {
        filled.replace(at, placeholder.size(), port);
      }
    }
    return out.texts.emplace_back(std::move(filled));
  };
  for (const text_variant::LineChange& change : changes) {
    out.changes.push_back(
        {.edit = change.edit, .line = fill(change.line), .lines = fill(change.lines), .times = change.times});
  }
  return out;
}

// The files of a run with answer options, from those of the same run with
// typed answers: where the texts of an option run differ, their changes.
std::map<std::string, std::string> asAnOptionRunWritesThem(std::map<std::string, std::string> files) {
  const bool medium = files.contains("frontend/package.json");
  if (auto index = files.find("backend/src/index.ts"); index != files.end()) {
    const bool express = index->second.starts_with("import express");
    if (medium) {
      index->second =
          withChanges(index->second, express ? std::span(textbausteine::kMediumExpressIndexOptionRunChanges)
                                             : std::span(textbausteine::kMediumFastifyIndexOptionRunChanges));
    } else {
      index->second =
          withChanges(index->second, express ? std::span(textbausteine::kSmallExpressIndexOptionRunChanges)
                                             : std::span(textbausteine::kSmallFastifyIndexOptionRunChanges));
    }
  }
  if (auto dockerfile = files.find("Dockerfile"); dockerfile != files.end()) {
    const std::size_t exposed = dockerfile->second.find("\tEXPOSE ") + std::string_view("\tEXPOSE ").size();
    const std::string port = dockerfile->second.substr(exposed, dockerfile->second.find('\n', exposed) - exposed);
    const RenderedChanges image = medium ? filledIn(textbausteine::kMediumDockerfileOptionRunChanges, port)
                                         : filledIn(textbausteine::kSmallDockerfileOptionRunChanges, port);
    const RenderedChanges compose = medium ? filledIn(textbausteine::kMediumComposeOptionRunChanges, port)
                                           : filledIn(textbausteine::kSmallComposeOptionRunChanges, port);
    dockerfile->second = withChanges(dockerfile->second, image.changes);
    files["docker-compose.yml"] = withChanges(files["docker-compose.yml"], compose.changes);
  }
  if (auto gitignore = files.find(".gitignore"); gitignore != files.end()) {
    gitignore->second = withChanges(gitignore->second, utils::kGitignoreOptionRunChanges);
  }
  // The scripts, set in npm's own text, and create-react-app's "dev".
  const auto setScript = [](std::string& text, const std::string& name, const nlohmann::json& value) {
    EXPECT_EQ(setMemberInText(text, {"scripts", name}, &value), std::nullopt);
  };
  if (auto backend = files.find("backend/package.json"); backend != files.end()) {
    setScript(backend->second, "dev", "nodemon src/index.ts");
    setScript(backend->second, "build", "tsc");
    setScript(backend->second, "start", "node dist/index.js");
    setScript(backend->second, "test", "jest");
  }
  if (auto frontend = files.find("frontend/package.json"); frontend != files.end()) {
    setScript(frontend->second, "dev", "BROWSER=None react-scripts start");
  }
  return files;
}

std::map<std::string, std::string> filesIn(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      files[fs::relative(entry.path(), dir).string()] = readFile(entry.path().string());
    }
  }
  return files;
}

std::string exposedPort(const std::string& dir) {
  std::string dockerfile = readFile(dir + "/Dockerfile");
  auto at = dockerfile.find("EXPOSE ");
  if (at == std::string::npos) return "";
  return dockerfile.substr(at + 7, dockerfile.find('\n', at) - at - 7);
}

// What the failure of each answer option says that it accepts.
const std::string kKindAccepted =
    "erlaubt sind a (kleines Webprojekt), b (mittleres Projekt) oder c (React Native Projekt).\n";
const std::string kNameAccepted =
    "erlaubt sind Kleinbuchstaben a-z, Ziffern und Bindestriche, für a und b nicht nur Bindestriche.\n";
const std::string kServerAccepted = "erlaubt sind express oder fastify.\n";
std::string portsAccepted(int defaultPort) {
  return "erlaubt sind die Ports 1 bis 65535, leer für den Standard " + std::to_string(defaultPort) + ".\n";
}
const std::string kOutputFailed = "projektstart: die Ausgabe ließ sich nicht schreiben: write standard output: ";

// Runs the program with `args` and a failing standard output: full
// ("/dev/full") or closed ("&-"), as the shell's redirection says.
RunResult withStandardOutput(const std::string& dir, const std::string& redirection, const Args& args) {
  return run(dir, "", {.shellFirst = "exec >" + redirection, .args = args});
}

// A misused command line: the run stops with status 64 and `err` before
// "Siehe projektstart --help.", having shown `out` (the menu, when it
// chose the kind) and run and written nothing.
struct Misuse {
  Args args;
  std::string input;  // answers for questions that the options leave
  std::string out;    // what is shown before the stop
  std::string err;    // before "Siehe projektstart --help."
};

void expectStopsForUsage(const std::vector<Misuse>& cases) {
  for (const Misuse& c : cases) {
    SCOPED_TRACE(joined(c.args));
    TempDir dir;
    RunResult result = run(dir.path, c.input, {.args = c.args});
    EXPECT_EQ(result.exitStatus, 64);
    EXPECT_EQ(plainText(result.out), plainText(c.out));
    EXPECT_EQ(result.err, c.err + kSeeHelp);
    EXPECT_TRUE(loggedCommands(dir.path).empty());
    EXPECT_TRUE(fs::is_empty(dir.path));
  }
}

TEST(Options, EachMisuseEndsWithStatus64BeforeAnythingIsAskedRunOrWritten) {
  const std::string kindRejected = ": " + kKindAccepted;
  const std::string nameRejected = ": " + kNameAccepted;
  const std::string serverRejected = ": " + kServerAccepted;
  const std::string noServer = "ein React Native Projekt hat keinen Server.\n";
  const std::string noPorts = "ein React Native Projekt fragt keine Ports.\n";
  const std::string noNginx = "nur ein mittleres Projekt hat nginx.\n";
  const std::string noFrontend = "nur ein mittleres Projekt hat ein Frontend.\n";
  const std::string noName = "ein Name nur aus Bindestrichen ergibt keinen Ordner- und Dienstnamen.\n";
  const std::string yesKind = "projektstart: --yes braucht --kind: die Projektart hat keinen Standardwert.\n";
  const std::string yesName = "projektstart: --yes braucht --name: der Projektname hat keinen Standardwert.\n";
  const std::string yesServer = "projektstart: --yes braucht --server: der Server hat keinen Standardwert.\n";
  expectStopsForUsage({
      // values that their question rejects
      {{"--kind", "x"}, "", "", "projektstart: --kind \"x\"" + kindRejected},
      {{"--kind="}, "", "", "projektstart: --kind \"\"" + kindRejected},
      {{"--kind", "ab"}, "", "", "projektstart: --kind \"ab\"" + kindRejected},
      {{"--kind", "a)"}, "", "", "projektstart: --kind \"a)\"" + kindRejected},
      {{"--name", "Shop-App"}, "", "", "projektstart: --name \"Shop-App\"" + nameRejected},
      {{"--name= shop"}, "", "", "projektstart: --name \" shop\"" + nameRejected},
      {{"--name", "shop_app"}, "", "", "projektstart: --name \"shop_app\"" + nameRejected},
      {{"--name", "shop.app"}, "", "", "projektstart: --name \"shop.app\"" + nameRejected},
      {{"--name", ""}, "", "", "projektstart: --name \"\"" + nameRejected},
      {{"--name", "ä"}, "", "", "projektstart: --name \"ä\"" + nameRejected},
      // a control character is shown escaped, so the message stays one line
      {{"--name", "a\nb\x01"}, "", "", R"(projektstart: --name "a\nb\x01")" + nameRejected},
      {{"--colour\tred"}, "", "", "projektstart: unbekannte Option \"--colour\\tred\".\n"},
      {{"--server", "koa"}, "", "", "projektstart: --server \"koa\"" + serverRejected},
      {{"--server=express.js"}, "", "", "projektstart: --server \"express.js\"" + serverRejected},
      {{"--server", ""}, "", "", "projektstart: --server \"\"" + serverRejected},
      {{"--backend-port", "80a"}, "", "", "projektstart: --backend-port \"80a\": " + portsAccepted(8800)},
      {{"--nginx-port=8 800"}, "", "", "projektstart: --nginx-port \"8 800\": " + portsAccepted(80)},
      {{"--frontend-port", "0x50"}, "", "", "projektstart: --frontend-port \"0x50\": " + portsAccepted(3000)},
      {{"--frontend-port", "8800.0"}, "", "", "projektstart: --frontend-port \"8800.0\": " + portsAccepted(3000)},
      {{"--backend-port", "+"}, "", "", "projektstart: --backend-port \"+\": " + portsAccepted(8800)},
      {{"--backend-port", "12345678901234567890"},
       "",
       "",
       "projektstart: --backend-port \"12345678901234567890\": " + portsAccepted(8800)},
      // the first misuse is the one named
      {{"--kind", "d", "--colour"}, "", "", "projektstart: --kind \"d\"" + kindRejected},
      // unknown options, far from every known one (those near one: below)
      {{"--colour"}, "", "", "projektstart: unbekannte Option \"--colour\".\n"},
      {{"-x"}, "", "", "projektstart: unbekannte Option \"-x\".\n"},
      {{"-yq"}, "", "", "projektstart: unbekannte Option \"-q\".\n"},
      // a missing value, with what it may be; a value for a switch
      {{"--kind"}, "", "", "projektstart: --kind braucht einen Wert; " + kKindAccepted},
      {{"--kind", "a", "--name"}, "", "", "projektstart: --name braucht einen Wert; " + kNameAccepted},
      {{"--frontend-port"}, "", "", "projektstart: --frontend-port braucht einen Wert; " + portsAccepted(3000)},
      {{"--yes=no"}, "", "", "projektstart: --yes nimmt keinen Wert.\n"},
      {{"--strict="}, "", "", "projektstart: --strict nimmt keinen Wert.\n"},
      // stray arguments
      // One argument that is no option names the project's folder, by the
      // name rule, and not of hyphens only; a second is one too many.
      {{"Shop"},
       "",
       "",
       "projektstart: Projektordner \"Shop\": erlaubt sind Kleinbuchstaben a-z, Ziffern und Bindestriche, nicht nur "
       "Bindestriche.\n"},
      {{"--kind", "a", "-"},
       "",
       "",
       "projektstart: Projektordner \"-\": erlaubt sind Kleinbuchstaben a-z, Ziffern und Bindestriche, nicht nur "
       "Bindestriche.\n"},
      {{"--", "---"},
       "",
       "",
       "projektstart: Projektordner \"---\": erlaubt sind Kleinbuchstaben a-z, Ziffern und Bindestriche, nicht nur "
       "Bindestriche.\n"},
      {{"shop", "--yes", "shop-2"},
       "",
       "",
       "projektstart: unerwartetes Argument \"shop-2\": projektstart nimmt nur einen Projektordner.\n"},
      // A misfit of the answers given makes no folder.
      {{"shop", "--kind", "c", "--server", "express"},
       "",
       "",
       "projektstart: --server passt nicht zur Projektart c: ein React Native Projekt hat keinen Server.\n"},
      {{""},
       "",
       "",
       "projektstart: Projektordner \"\": erlaubt sind Kleinbuchstaben a-z, Ziffern und Bindestriche, nicht nur "
       "Bindestriche.\n"},
      // answers that the kind does not ask for
      {{"--kind", "c", "--server", "express"},
       "",
       "",
       "projektstart: --server passt nicht zur Projektart c: " + noServer},
      {{"--kind=c", "--backend-port", "8800"},
       "",
       "",
       "projektstart: --backend-port passt nicht zur Projektart c: " + noPorts},
      {{"--kind", "c", "--frontend-port", "1"},
       "",
       "",
       "projektstart: --frontend-port passt nicht zur Projektart c: " + noFrontend},
      {{"--kind", "a", "--nginx-port", "80"},
       "",
       "",
       "projektstart: --nginx-port passt nicht zur Projektart a: " + noNginx},
      {{"--kind", " A ", "--frontend-port", "3000", "--nginx-port=1"},
       "",
       "",
       "projektstart: --nginx-port passt nicht zur Projektart a: " + noNginx +
           "projektstart: --frontend-port passt nicht zur Projektart a: " + noFrontend},
      // a name of hyphens only, which gives the web kinds' files no name
      {{"--kind", "a", "--name=---"}, "", "", "projektstart: --name \"---\" passt nicht zur Projektart a: " + noName},
      {{"--name", "-", "--kind", "b"}, "", "", "projektstart: --name \"-\" passt nicht zur Projektart b: " + noName},
      {{"--name", "--"}, "b\n", kMenu, "projektstart: --name \"--\" passt nicht zur Projektart b: " + noName},
      // ... also when the kind is chosen in the menu: the stop follows it
      {{"--nginx-port", "80"},
       "a\nshop\n",
       kMenu,
       "projektstart: --nginx-port passt nicht zur Projektart a: " + noNginx},
      {{"--server", "fastify"},
       "x\nc\nshop\n",
       kMenu + "Ungültige Eingabe. Bitte wähle eine gültige Option.\n" + kMenu,
       "projektstart: --server passt nicht zur Projektart c: " + noServer},
      // --yes without an answer that has no default
      {{"--yes", "--kind", "a", "--name", "shop"}, "express\n", "", yesServer},
      // (the name has a default for c alone, so before the kind only --kind
      // is named)
      {{"-y"}, "a\nshop\nexpress\n", "", yesKind},
      {{"-yn", "--name", "shop"}, "a\n", "", yesKind},
      {{"-y", "--kind", "a", "--server", "fastify"}, "shop\n", "", yesName},
      {{"-y", "--kind", "b"}, "shop\nexpress\n", "", yesName + yesServer},
  });
}

TEST(Options, AnAnswerGivenAsAnOptionActsAsTheSameAnswerTyped) {
  const std::string menu = kMenu;
  const std::string name = kNamePrompt;
  const std::string server = kServerPrompt;
  const std::string backend = portPrompt("Backend", 8800);
  const std::string nginx = portPrompt("nginx", 80);
  const std::string frontend = portPrompt("Frontend", 3000);
  // Two ports that the probe finds free, held together for a moment so that
  // they differ, then given in the forms a port may take.
  std::string port;
  std::string other;
  {
    HeldPort first;
    HeldPort second;
    port = std::to_string(first.port);
    other = std::to_string(second.port);
  }
  struct Case {
    Args args;
    std::string input;    // answers for the questions that are left
    std::string asked;    // their prompts
    std::string piped;    // all answers typed
    std::string prompts;  // all prompts
  };
  const std::vector<Case> cases = {
      {{"--kind", " A "},
       "shop\nexpress\n\n",
       name + server + backend,
       "a\nshop\nexpress\n\n",
       menu + name + server + backend},
      {{"--kind=b", "--name", "shop-app", "--server", " FASTIFY "},
       "\n\n\n",
       backend + nginx + frontend,
       "b\nshop-app\nfastify\n\n\n\n",
       menu + name + server + backend + nginx + frontend},
      {{"--name=--a--b--", "--kind", "c"}, "", "", "c\n--a--b--\n", menu + name},
      // --yes with c needs no name: the app's folder name is fixed
      {{"--yes", "--kind", "c"}, "", "", "c\nshop\n", menu + name},
      {{"--kind", "a", "--name", "x", "--server", "Express", "--backend-port", "+" + port},
       "",
       "",
       "a\nx\nexpress\n+" + port + "\n",
       menu + name + server + backend},
      {{"--nginx-port=", "--frontend-port", "0" + port, "--kind", "b"},
       "shop\nexpress\n\n",
       name + server + backend,
       "b\nshop\nexpress\n\n\n0" + port + "\n",
       menu + name + server + backend + nginx + frontend},
      {{"--server", "express", "--backend-port", " " + port + " "},
       "b\nshop\n\n\n",
       menu + name + nginx + frontend,
       "b\nshop\nexpress\n " + port + " \n\n\n",
       menu + name + server + backend + nginx + frontend},
      {{"-y", "--kind", "b", "--name", "s", "--server", "express"},
       "",
       "",
       "b\ns\nexpress\n\n\n\n",
       menu + name + server + backend + nginx + frontend},
      {{"--kind", "c", "--kind", "a", "--name", "x", "--server", "fastify", "--yes"},
       "",
       "",
       "a\nx\nfastify\n\n",
       menu + name + server + backend},
      {{"--yes", "--kind", "b", "--name", "shop", "--server", "fastify", "--frontend-port", port},
       "",
       "",
       "b\nshop\nfastify\n\n\n" + port + "\n",
       menu + name + server + backend + nginx + frontend},
      // two ports given, each its own
      {{"--kind", "b", "--name", "shop", "--server", "fastify", "--backend-port", port, "--frontend-port", other},
       "\n",
       nginx,
       "b\nshop\nfastify\n" + port + "\n\n" + other + "\n",
       menu + name + server + backend + nginx + frontend},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args));
    TempDir given;
    TempDir typed;
    // With the packages and the frontend tool a run without arguments
    // takes: the newest, and create-react-app's.
    Args args = c.args;
    args.emplace_back("--latest");
    if (c.piped[0] == 'b') args.insert(args.end(), {"--frontend", "cra"});
    // One command at a time, as the dialogue's run takes them.
    args.insert(args.end(), {"--jobs", "1"});
    RunResult byOptions = run(given.path, c.input, {.args = args});
    RunResult byAnswers = run(typed.path, c.piped);
    ASSERT_EQ(byAnswers.exitStatus, 0);
    EXPECT_EQ(byOptions.exitStatus, 0);
    EXPECT_EQ(byOptions.err, "");
    ASSERT_EQ(plainText(byAnswers.out).substr(0, c.prompts.size()), c.prompts);
    // Only the run with answer options ends with the next steps.
    EXPECT_EQ(beforeNextSteps(plainText(byOptions.out)), c.asked + plainText(byAnswers.out).substr(c.prompts.size()));
    EXPECT_NE(plainText(byOptions.out).find(kNextStepsHeading), std::string::npos);
    EXPECT_EQ(plainText(byAnswers.out).find(kNextStepsHeading), std::string::npos);
    EXPECT_EQ(loggedCommands(given.path), loggedCommands(typed.path));
    EXPECT_FALSE(loggedCommands(given.path).empty());
    // Answers given as options leave the state file for projektstart
    // update behind, unless the project holds no file of the program's own
    // (c); typed answers never do.
    auto givenFiles = filesIn(given.path);
    EXPECT_EQ(givenFiles.erase(".projektstart.json"), c.piped[0] == 'c' ? 0U : 1U);
    // The same files, but for the texts of a run with options.
    EXPECT_EQ(givenFiles, asAnOptionRunWritesThem(filesIn(typed.path)));
    EXPECT_FALSE(exists(typed.path + "/.projektstart.json"));
  }
}

TEST(Options, APortGivenAsAnOptionLiesIn1To65535AndServesOneServiceOnly) {
  const std::string rule = "; jeder Dienst braucht einen eigenen Port.\n";
  const Args medium = {"--kind", "b", "--name", "shop", "--server", "express"};
  const Args mediumYes = {"-y", "--kind", "b", "--name", "shop", "--server", "express"};
  expectStopsForUsage({
      // outside the range, for each port option and kind
      {{"--backend-port", "99999"}, "", "", "projektstart: --backend-port \"99999\": " + portsAccepted(8800)},
      {{"--backend-port", "-1"}, "", "", "projektstart: --backend-port \"-1\": " + portsAccepted(8800)},
      {{"--kind", "a", "--backend-port", "0"}, "", "", "projektstart: --backend-port \"0\": " + portsAccepted(8800)},
      {{"--kind", "a", "--backend-port", "65536"},
       "",
       "",
       "projektstart: --backend-port \"65536\": " + portsAccepted(8800)},
      {{"--kind=b", "--nginx-port=0"}, "", "", "projektstart: --nginx-port \"0\": " + portsAccepted(80)},
      {{"--kind=b", "--nginx-port", " -80 "}, "", "", "projektstart: --nginx-port \" -80 \": " + portsAccepted(80)},
      {{"--frontend-port", "65536"}, "", "", "projektstart: --frontend-port \"65536\": " + portsAccepted(3000)},
      {{"--frontend-port", "+0"}, "", "", "projektstart: --frontend-port \"+0\": " + portsAccepted(3000)},
      {{"--frontend-port", "-0"}, "", "", "projektstart: --frontend-port \"-0\": " + portsAccepted(3000)},
      {{"--backend-port", "9223372036854775807"},
       "",
       "",
       "projektstart: --backend-port \"9223372036854775807\": " + portsAccepted(8800)},
      // outside the range is named before the option that c does not take
      {{"--kind", "c", "--backend-port", "0"}, "", "", "projektstart: --backend-port \"0\": " + portsAccepted(8800)},
      // one port for two services of a medium project
      {plus(medium, {"--backend-port", "8800", "--frontend-port", "8800"}), "", "",
       "projektstart: --backend-port und --frontend-port nennen beide Port 8800" + rule},
      {plus(medium, {"--backend-port", "+4000", "--nginx-port", "04000"}), "", "",
       "projektstart: --backend-port und --nginx-port nennen beide Port 4000" + rule},
      {plus(medium, {"--backend-port=9000", "--nginx-port=9000", "--frontend-port=9000"}), "", "",
       "projektstart: --backend-port und --nginx-port nennen beide Port 9000" + rule +
           "projektstart: --backend-port und --frontend-port nennen beide Port 9000" + rule},
      // ... and a port given for one that another takes as its default
      // without asking: under --yes, or by an empty value
      {plus(mediumYes, {"--backend-port", "80"}), "", "",
       "projektstart: --backend-port nennt Port 80, den Standardport von nginx (--nginx-port)" + rule},
      {plus(mediumYes, {"--nginx-port", "3000"}), "", "",
       "projektstart: --nginx-port nennt Port 3000, den Standardport von Frontend (--frontend-port)" + rule},
      {plus(mediumYes, {"--frontend-port", "8800", "--nginx-port", "8080"}), "", "",
       "projektstart: --frontend-port nennt Port 8800, den Standardport von Backend (--backend-port)" + rule},
      {plus(medium, {"--backend-port", "3000", "--frontend-port="}), "", "",
       "projektstart: --backend-port nennt Port 3000, den Standardport von Frontend (--frontend-port)" + rule},
      // ... also when the menu chooses the kind: the stop follows it
      {{"--backend-port", "4000", "--frontend-port", "4000"},
       "b\nshop\n",
       kMenu,
       "projektstart: --backend-port und --frontend-port nennen beide Port 4000" + rule},
  });
}

TEST(Options, PortsThatServeOneServiceEachOrThatTheDialogueAsksForAreTaken) {
  HeldPort held;  // a port in use: kept with a warning, as before
  const std::string taken = std::to_string(held.port);
  const std::string port = std::to_string(freePort());
  const Args small = {"-n", "-y", "--kind", "a", "--name", "shop", "--server", "express"};
  const Args medium = {"-n", "--kind", "b", "--name", "shop", "--server", "express"};
  struct Case {
    Args args;
    std::string input;
    std::string backend;  // the ports the plan's files are made with
    std::string nginx;
  };
  const std::vector<Case> cases = {
      // the ends of the range (the probe may refuse them: a warning, no stop)
      {plus(small, {"--backend-port", "1"}), "", "1", ""},
      {plus(small, {"--backend-port", "65535"}), "", "65535", ""},
      {plus(small, {"--backend-port", taken}), "", taken, ""},
      // a small project has no nginx whose default 80 the backend could take
      {plus(small, {"--backend-port", "80"}), "", "80", ""},
      // the dialogue asks for nginx and keeps its rules: the same port again
      {plus(medium, {"--backend-port", port}), port + "\n\n", port, port},
      {plus(medium, {"--backend-port", "80"}), "\n\n", "80", "80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args) + " " + c.input);
    TempDir dir;
    RunResult result = run(dir.path, c.input, {.args = c.args});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err.find("erlaubt"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("eigenen Port"), std::string::npos) << result.err;
    EXPECT_NE(plainText(result.out).find("Plan (nichts wird ausgeführt"), std::string::npos) << plainText(result.out);
    EXPECT_TRUE(fs::is_empty(dir.path));
  }
}

TEST(Options, AnUnknownOptionNearAKnownOneNamesIt) {
  expectStopsForUsage({
      {{"--sever", "express"}, "", "", "projektstart: unbekannte Option \"--sever\". Meintest du --server?\n"},
      {{"--Kind", "a"}, "", "", "projektstart: unbekannte Option \"--Kind\". Meintest du --kind?\n"},
      {{"--nmae=shop"}, "", "", "projektstart: unbekannte Option \"--nmae\". Meintest du --name?\n"},
      {{"--backendport", "9000"},
       "",
       "",
       "projektstart: unbekannte Option \"--backendport\". Meintest du --backend-port?\n"},
      {{"--frontend-prot=1"},
       "",
       "",
       "projektstart: unbekannte Option \"--frontend-prot\". Meintest du --frontend-port?\n"},
      {{"--overwirte"}, "", "", "projektstart: unbekannte Option \"--overwirte\". Meintest du --overwrite?\n"},
      {{"--ye"}, "", "", "projektstart: unbekannte Option \"--ye\". Meintest du --yes?\n"},
      {{"--dry"}, "", "", "projektstart: unbekannte Option \"--dry\". Meintest du --dry-run?\n"},
      {{"--vers"}, "", "", "projektstart: unbekannte Option \"--vers\". Meintest du --version?\n"},
      // a long option with one hyphen reads as short switches
      {{"-kind", "a"}, "", "", "projektstart: unbekannte Option \"-k\". Meintest du --kind?\n"},
      {{"-strict"}, "", "", "projektstart: unbekannte Option \"-s\". Meintest du --strict?\n"},
      // nothing near enough, or more than one start: no guess
      {{"--colour"}, "", "", "projektstart: unbekannte Option \"--colour\".\n"},
      {{"--port", "80"}, "", "", "projektstart: unbekannte Option \"--port\".\n"},
      {{"--s"}, "", "", "projektstart: unbekannte Option \"--s\".\n"},
      {{"--n"}, "", "", "projektstart: unbekannte Option \"--n\".\n"},
      {{"-q"}, "", "", "projektstart: unbekannte Option \"-q\".\n"},
  });
}

// "update" is the one word before the options: a first argument near it is
// named as the options near one are; elsewhere it is only a stray argument.
// A first argument near "update", or "update" in another place, is most
// likely the update meant: it is no project folder unless after "--".
TEST(Options, AFirstArgumentNearUpdateNamesIt) {
  const auto meant = [](const std::string& word) {
    return "projektstart: Meintest du projektstart update? update steht als erstes Argument; ein Projektordner "
           "namens \"" +
           word + "\": projektstart -- " + word + "\n";
  };
  expectStopsForUsage({
      {{"updte"}, "", "", meant("updte")},
      {{"Update", "--check"}, "", "", meant("Update")},
      {{"udpate"}, "", "", meant("udpate")},
      {{"updates", "--yes"}, "", "", meant("updates")},
      {{"upd"}, "", "", meant("upd")},
      {{"--yes", "update"}, "", "", meant("update")},
      {{"update", "updte"},
       "",
       "",
       "projektstart: unerwartetes Argument \"updte\": projektstart update nimmt nur Optionen.\n"},
  });
}

TEST(Options, YesWithKindCNeedsNoNameAndRunsTheOneCommand) {
  const std::vector<std::vector<std::string>> command = {
      {"npx", "@react-native-community/cli@21.1.2", "init", "MyReactNativeApp", "--version", "0.87.1"}};
  for (const Args& args : {Args{"--yes", "--kind", "c"}, Args{"-y", "--kind=c", "--name", "any-name"}}) {
    SCOPED_TRACE(joined(args));
    TempDir dir;
    RunResult result = run(dir.path, "", {.args = args});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(beforeNextSteps(plainText(result.out)), kReactNativeStart);
    EXPECT_NE(plainText(result.out).find("(cd MyReactNativeApp && npm start)"), std::string::npos);
    EXPECT_EQ(loggedCommands(dir.path), command);
  }
}

TEST(Options, OutputThatCannotBeWrittenEndsWithStatus74AndALineOnStandardError) {
  const std::vector<std::pair<std::string, std::string>> outputs = {{"/dev/full", "No space left on device\n"},
                                                                    {"&-", "Bad file descriptor\n"}};
  for (const Args& args : {Args{"--help"}, Args{"-V"}, Args{"-n", "-y", "--kind", "c"},
                           Args{"--dry-run", "-y", "--kind", "b", "--name", "shop", "--server", "express"}}) {
    for (const auto& [redirection, reason] : outputs) {
      SCOPED_TRACE(joined(args) + " >" + redirection);
      TempDir dir;
      RunResult result = withStandardOutput(dir.path, redirection, args);
      EXPECT_EQ(result.exitStatus, 74);
      EXPECT_EQ(result.err, kOutputFailed + reason);
      EXPECT_TRUE(loggedCommands(dir.path).empty());
      EXPECT_TRUE(fs::is_empty(dir.path));
    }
  }
  // The dialogue's own texts are still written as they always were: a
  // failure to write them is ignored.
  TempDir dir;
  RunResult result = withStandardOutput(dir.path, "/dev/full", {"--kind", "c", "--name", "app"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(loggedCommands(dir.path).size(), 1u);
}

TEST(Options, ATakenPortGivenAsAnOptionIsProbedLikeATypedOne) {
  HeldPort held;
  const std::string port = std::to_string(held.port);
  const std::string taken = "Port " + port + " ist bereits belegt.\n";
  const std::string asked = kMenu + kNamePrompt + kServerPrompt;
  const std::string kept =
      "projektstart: Warnung: Port " + port + " (--backend-port) ist bereits belegt; er wird trotzdem verwendet.\n";
  struct Case {
    Args args;
    std::string input;
    std::string head;  // the transcript up to the generator's start
    std::string err;
    std::string exposed;
  };
  const std::vector<Case> cases = {
      // a run that asks anyway asks whether to keep it
      {{"--backend-port", port}, "a\nshop\nexpress\nj\n", asked + taken + kConfirm, "", port},
      {{"--backend-port", port}, "a\nshop\nexpress\n J \n", asked + taken + kConfirm, "", port},
      {{"--backend-port", port},
       "a\nshop\nexpress\nja\nj\n",
       asked + taken + kConfirm + "Ungültige Eingabe. Bitte gib 'j' oder 'n' ein.\n" + kConfirm,
       "",
       port},
      {{"--backend-port", port},
       "a\nshop\nexpress\nn\n\n",
       asked + taken + kConfirm + portPrompt("Backend", 8800),
       "",
       "8800"},
      // with --yes, or with every answer given, it is kept with a warning
      {{"-y", "--kind", "a", "--name", "shop", "--server", "express", "--backend-port", port}, "n\n", "", kept, port},
      {{"--kind", "a", "--name", "shop", "--server", "express", "--backend-port=" + port}, "n\n", "", kept, port},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args) + " " + c.input);
    TempDir dir;
    RunResult result = run(dir.path, c.input, {.args = c.args});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(plainText(result.out).substr(0, c.head.size() + kSmallStart.size()), c.head + kSmallStart);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(exposedPort(dir.path), c.exposed);
  }

  // The frontend port of a medium project, kept under --yes.
  TempDir dir;
  RunResult result = run(dir.path, "",
                         {.args = {"--yes", "--kind", "b", "--name", "shop", "--server", "express", "--frontend", "cra",
                                   "--frontend-port", port}});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "projektstart: Warnung: Port " + port +
                            " (--frontend-port) ist bereits belegt; er wird trotzdem verwendet.\n");
  EXPECT_EQ(readFile(dir.path + "/frontend/.env.development"), "PORT=" + port + "\n");
}

TEST(Options, HelpAndVersionAskNothingAndChangeNothing) {
  std::string help;
  for (const Args& args : {Args{"--help"}, Args{"-h"}, Args{"--kind", "a", "--help"}, Args{"-yh"},
                           Args{"--help", "--version"}, Args{"--kind", "c", "--server", "express", "-h"}}) {
    SCOPED_TRACE(joined(args));
    TempDir dir;
    RunResult result = run(dir.path, "a\nshop\nexpress\n\n", {.args = args});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    if (help.empty()) help = plainText(result.out);
    EXPECT_EQ(plainText(result.out), help);
    EXPECT_TRUE(loggedCommands(dir.path).empty());
    EXPECT_TRUE(fs::is_empty(dir.path));
  }
  EXPECT_EQ(help.rfind("Aufruf: projektstart [ORDNER] [OPTION]...\n", 0), 0u) << help;
  EXPECT_EQ(help.find("Hauptmenü"), std::string::npos);
  for (const char* part :
       {"--kind a|b|c", "--name NAME", "--server express|fastify", "--backend-port N", "Standard 8800",
        "--nginx-port N", "Standard 80)", "--frontend-port N", "Standard 3000", "-y, --yes", "-n, --dry-run",
        "--overwrite", "--strict", "-h, --help", "-V, --version", "\n  0   ", "\n  1   ", "\n  2   ", "\n  3   ",
        "\n  64  ", "\n  74  ",
        // where the German manual is, for each way of installing
        "Debian-Paket", "LANG=de_DE.UTF-8 man projektstart\n", "man -L de projektstart\n", "aus den Quellen",
        "MANPATH=", "npm install -g     man projektstart.de\n", "npx, npm create", "man -l projektstart.de.1"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }

  for (const Args& args : {Args{"--version"}, Args{"-V"}, Args{"-V", "--name", "shop"}}) {
    SCOPED_TRACE(joined(args));
    TempDir dir;
    RunResult result = run(dir.path, "a\n", {.args = args});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(plainText(result.out), "projektstart " PROJEKTSTART_VERSION "\n");
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(fs::is_empty(dir.path));
  }
}

}  // namespace
}  // namespace e2e
