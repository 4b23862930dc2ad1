// The command line as a user types it: every answer as an option, checked
// by the rules of its question; each misuse ending with status 64 before
// anything is asked, run or written; --yes; a taken port given as an
// option; --help and --version.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

#include "harness.h"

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

// Every regular file below `dir` with its content, by relative path.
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

TEST(Options, EachMisuseEndsWithStatus64BeforeAnythingIsAskedRunOrWritten) {
  const std::string kindRejected = ": " + kMenuRejected;
  const std::string nameRejected = ": " + kNameRejected;
  const std::string serverRejected = ": " + kServerRejected;
  const std::string portRejected = ": " + kPortRejected;
  const std::string noServer = "ein React-Native-Projekt hat keinen Server.\n";
  const std::string noPorts = "ein React-Native-Projekt fragt keine Ports.\n";
  const std::string noNginx = "nur ein mittleres Projekt hat nginx.\n";
  const std::string noFrontend = "nur ein mittleres Projekt hat ein Frontend.\n";
  const std::string yesKind = "projektstart: --yes braucht --kind: die Projektart hat keinen Standardwert.\n";
  const std::string yesName = "projektstart: --yes braucht --name: der Projektname hat keinen Standardwert.\n";
  const std::string yesServer = "projektstart: --yes braucht --server: der Server hat keinen Standardwert.\n";
  struct Case {
    Args args;
    std::string input;  // answers for questions that the options leave
    std::string out;    // what is shown before the stop
    std::string err;    // before "Siehe projektstart --help."
  };
  const std::vector<Case> cases = {
      // values that their question rejects
      {{"--kind", "x"}, "", "", "projektstart: --kind \"x\"" + kindRejected},
      {{"--kind="}, "", "", "projektstart: --kind \"\"" + kindRejected},
      {{"--kind", "ab"}, "", "", "projektstart: --kind \"ab\"" + kindRejected},
      {{"--kind", "a)"}, "", "", "projektstart: --kind \"a)\"" + kindRejected},
      {{"--name", "Shop-App"}, "", "", "projektstart: --name \"Shop-App\"" + nameRejected},
      {{"--name= shop"}, "", "", "projektstart: --name \" shop\"" + nameRejected},
      {{"--name", "shop_app"}, "", "", "projektstart: --name \"shop_app\"" + nameRejected},
      {{"--name", "shop.app"}, "", "", "projektstart: --name \"shop.app\"" + nameRejected},
      {{"--name=---"}, "", "", "projektstart: --name \"---\"" + nameRejected},
      {{"--name", ""}, "", "", "projektstart: --name \"\"" + nameRejected},
      {{"--name", "ä"}, "", "", "projektstart: --name \"ä\"" + nameRejected},
      // a control character is shown escaped, so the message stays one line
      {{"--name", "a\nb\x01"}, "", "", R"(projektstart: --name "a\nb\x01")" + nameRejected},
      {{"--colour\tred"}, "", "", "projektstart: unbekannte Option \"--colour\\tred\".\n"},
      {{"--server", "koa"}, "", "", "projektstart: --server \"koa\"" + serverRejected},
      {{"--server=express.js"}, "", "", "projektstart: --server \"express.js\"" + serverRejected},
      {{"--server", ""}, "", "", "projektstart: --server \"\"" + serverRejected},
      {{"--backend-port", "80a"}, "", "", "projektstart: --backend-port \"80a\"" + portRejected},
      {{"--nginx-port=8 800"}, "", "", "projektstart: --nginx-port \"8 800\"" + portRejected},
      {{"--frontend-port", "0x50"}, "", "", "projektstart: --frontend-port \"0x50\"" + portRejected},
      {{"--frontend-port", "8800.0"}, "", "", "projektstart: --frontend-port \"8800.0\"" + portRejected},
      {{"--backend-port", "+"}, "", "", "projektstart: --backend-port \"+\"" + portRejected},
      {{"--backend-port", "12345678901234567890"},
       "",
       "",
       "projektstart: --backend-port \"12345678901234567890\"" + portRejected},
      // the first misuse is the one named
      {{"--kind", "d", "--colour"}, "", "", "projektstart: --kind \"d\"" + kindRejected},
      // unknown options
      {{"--colour"}, "", "", "projektstart: unbekannte Option \"--colour\".\n"},
      {{"--Kind", "a"}, "", "", "projektstart: unbekannte Option \"--Kind\".\n"},
      {{"--dry"}, "", "", "projektstart: unbekannte Option \"--dry\".\n"},
      {{"-x"}, "", "", "projektstart: unbekannte Option \"-x\".\n"},
      {{"-yq"}, "", "", "projektstart: unbekannte Option \"-q\".\n"},
      // a missing value, a value for a switch
      {{"--kind"}, "", "", "projektstart: --kind braucht einen Wert.\n"},
      {{"--kind", "a", "--name"}, "", "", "projektstart: --name braucht einen Wert.\n"},
      {{"--frontend-port"}, "", "", "projektstart: --frontend-port braucht einen Wert.\n"},
      {{"--yes=no"}, "", "", "projektstart: --yes nimmt keinen Wert.\n"},
      {{"--strict="}, "", "", "projektstart: --strict nimmt keinen Wert.\n"},
      // stray arguments
      {{"shop"}, "", "", "projektstart: unerwartetes Argument \"shop\".\n"},
      {{"--kind", "a", "-"}, "", "", "projektstart: unerwartetes Argument \"-\".\n"},
      {{"--", "--yes"}, "", "", "projektstart: unerwartetes Argument \"--yes\".\n"},
      {{""}, "", "", "projektstart: unerwartetes Argument \"\".\n"},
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
      {{"-y"}, "a\nshop\nexpress\n", "", yesKind + yesName},
      {{"-y", "--kind", "c"}, "shop\n", "", yesName},
      {{"-yn", "--name", "shop"}, "a\n", "", yesKind},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args));
    TempDir dir;
    RunResult result = run(dir.path, c.input, {.args = c.args});
    EXPECT_EQ(result.exitStatus, 64);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err + kSeeHelp);
    EXPECT_TRUE(loggedCommands(dir.path).empty());
    EXPECT_TRUE(fs::is_empty(dir.path));
  }
}

TEST(Options, AnAnswerGivenAsAnOptionActsAsTheSameAnswerTyped) {
  const std::string menu = kMenu;
  const std::string name = kNamePrompt;
  const std::string server = kServerPrompt;
  const std::string backend = portPrompt("Backend", 8800);
  const std::string nginx = portPrompt("nginx", 80);
  const std::string frontend = portPrompt("Frontend", 3000);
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
      {{"--kind", "a", "--name", "x", "--server", "Express", "--backend-port", "+0"},
       "",
       "",
       "a\nx\nexpress\n+0\n",
       menu + name + server + backend},
      {{"--nginx-port=", "--frontend-port", "00", "--kind", "b"},
       "shop\nexpress\n\n",
       name + server + backend,
       "b\nshop\nexpress\n\n\n00\n",
       menu + name + server + backend + nginx + frontend},
      {{"--server", "express", "--backend-port", " 0 "},
       "b\nshop\n\n\n",
       menu + name + nginx + frontend,
       "b\nshop\nexpress\n 0 \n\n\n",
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
      {{"--yes", "--kind", "b", "--name", "shop", "--server", "fastify", "--frontend-port", "0"},
       "",
       "",
       "b\nshop\nfastify\n\n\n0\n",
       menu + name + server + backend + nginx + frontend},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args));
    TempDir given;
    TempDir typed;
    RunResult byOptions = run(given.path, c.input, {.args = c.args});
    RunResult byAnswers = run(typed.path, c.piped);
    ASSERT_EQ(byAnswers.exitStatus, 0);
    EXPECT_EQ(byOptions.exitStatus, 0);
    EXPECT_EQ(byOptions.err, "");
    ASSERT_EQ(byAnswers.out.substr(0, c.prompts.size()), c.prompts);
    EXPECT_EQ(byOptions.out, c.asked + byAnswers.out.substr(c.prompts.size()));
    EXPECT_EQ(loggedCommands(given.path), loggedCommands(typed.path));
    EXPECT_FALSE(loggedCommands(given.path).empty());
    EXPECT_EQ(filesIn(given.path), filesIn(typed.path));
  }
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
    EXPECT_EQ(result.out.substr(0, c.head.size() + kSmallStart.size()), c.head + kSmallStart);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(exposedPort(dir.path), c.exposed);
  }

  // The frontend port of a medium project, kept under --yes.
  TempDir dir;
  RunResult result =
      run(dir.path, "",
          {.args = {"--yes", "--kind", "b", "--name", "shop", "--server", "express", "--frontend-port", port}});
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
    if (help.empty()) help = result.out;
    EXPECT_EQ(result.out, help);
    EXPECT_TRUE(loggedCommands(dir.path).empty());
    EXPECT_TRUE(fs::is_empty(dir.path));
  }
  EXPECT_EQ(help.rfind("Aufruf: projektstart [OPTION]...\n", 0), 0u) << help;
  EXPECT_EQ(help.find("Hauptmenü"), std::string::npos);
  for (const char* part : {"--kind a|b|c",     "--name NAME",       "--server express|fastify",
                           "--backend-port N", "Standard 8800",     "--nginx-port N",
                           "Standard 80)",     "--frontend-port N", "Standard 3000",
                           "-y, --yes",        "-n, --dry-run",     "--overwrite",
                           "--strict",         "-h, --help",        "-V, --version",
                           "\n  0   ",         "\n  1   ",          "\n  2   ",
                           "\n  3   ",         "\n  64  ",          "man projektstart\n"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }

  for (const Args& args : {Args{"--version"}, Args{"-V"}, Args{"-V", "--name", "shop"}}) {
    SCOPED_TRACE(joined(args));
    TempDir dir;
    RunResult result = run(dir.path, "a\n", {.args = args});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "projektstart " PROJEKTSTART_VERSION "\n");
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(fs::is_empty(dir.path));
  }
}

}  // namespace
}  // namespace e2e
