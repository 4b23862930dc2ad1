#include "state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sha256.h"

namespace {

using nlohmann::json;

ProjectState smallState() {
  ProjectState state;
  state.Version = "0.1.0";
  state.Chosen.Kind = ProjectKind::SmallWeb;
  state.Chosen.Settings.DirName = "shop-app";
  state.Chosen.Settings.ServerChoice = "express";
  state.Chosen.Settings.BackendPort = 8800;
  state.Files["Dockerfile"] = {.Text = "FROM x\nRUN y"};
  return state;
}

ProjectState mediumState() {
  ProjectState state;
  state.Version = "1.20.3";
  state.Chosen.Kind = ProjectKind::Medium;
  Config& settings = state.Chosen.Settings;
  settings.DirName = "a-b";
  settings.ServerChoice = "fastify";
  settings.BackendPort = 1;
  settings.NginxPort = 65535;
  settings.FrontendPort = 8080;
  settings.Frontend = "vite";
  state.Files["backend/src/index.ts"] = {.Text = "tabs\tand \"quotes\" and \\ and `${x}`\n\ttwo\n"};
  state.Files["crlf.txt"] = {.Text = "a\r\nb\r\n"};
  state.Files["empty"] = {.Text = ""};
  state.Files["no final line end"] = {.Text = "x\ny"};
  state.Files["umlaut ä/ü.txt"] = {.Text = "Größe\u2028\x01\x7f\n"};
  state.Files["binary"] = {.Text = std::string("\xff\xfe\0raw\n\x80", 8)};
  state.Files["frontend/package.json"] = {
      .Text = "{\n  \"port\": 1\n}",
      .Entries = json{{"/port", 1}, {"/proxy", "http://localhost:1"}, {"/scripts/start", "s"}}};
  return state;
}

void expectSameState(const ProjectState& a, const ProjectState& b) {
  EXPECT_EQ(a.Version, b.Version);
  EXPECT_EQ(a.Chosen.Kind, b.Chosen.Kind);
  EXPECT_EQ(a.Chosen.Settings.DirName, b.Chosen.Settings.DirName);
  EXPECT_EQ(a.Chosen.Settings.ServerChoice, b.Chosen.Settings.ServerChoice);
  EXPECT_EQ(a.Chosen.Settings.BackendPort, b.Chosen.Settings.BackendPort);
  EXPECT_EQ(a.Chosen.Settings.NginxPort, b.Chosen.Settings.NginxPort);
  EXPECT_EQ(a.Chosen.Settings.FrontendPort, b.Chosen.Settings.FrontendPort);
  EXPECT_EQ(a.Chosen.Settings.Frontend, b.Chosen.Settings.Frontend);
  ASSERT_EQ(a.Files.size(), b.Files.size());
  for (const auto& [path, file] : a.Files) {
    auto other = b.Files.find(path);
    ASSERT_NE(other, b.Files.end()) << path;
    EXPECT_EQ(file.Text, other->second.Text) << path;
    EXPECT_EQ(file.Entries, other->second.Entries) << path;
  }
}

TEST(StateFile, IsSortedIndentedJsonWithEachTextAsItsLines) {
  const std::string hash = sha256Hex("FROM x\nRUN y");
  EXPECT_EQ(stateText(smallState()),
            "{\n"
            "  \"answers\": {\n"
            "    \"backend-port\": 8800,\n"
            "    \"kind\": \"a\",\n"
            "    \"name\": \"shop-app\",\n"
            "    \"package-manager\": \"npm\",\n"
            "    \"server\": \"express\"\n"
            "  },\n"
            "  \"files\": {\n"
            "    \"Dockerfile\": {\n"
            "      \"sha256\": \"" +
                hash +
                "\",\n"
                "      \"text\": [\n"
                "        \"FROM x\\n\",\n"
                "        \"RUN y\"\n"
                "      ]\n"
                "    }\n"
                "  },\n"
                "  \"format\": 1,\n"
                "  \"hinweis\": \"Von projektstart geschrieben: Grundlage für \\\"projektstart update\\\". Mit "
                "einchecken, nicht von Hand ändern.\",\n"
                "  \"version\": \"0.1.0\"\n"
                "}\n");
}

TEST(StateFile, ReadsBackEveryByteAndAnswer) {
  for (const ProjectState& state : {smallState(), mediumState()}) {
    const std::string text = stateText(state);
    ProjectState read;
    ASSERT_EQ(readStateText(text, read), std::nullopt) << text;
    expectSameState(state, read);
    // Written again, it is the same file: nothing moves in a commit.
    EXPECT_EQ(stateText(read), text);
  }
}

TEST(StateFile, KeepsBytesThatAreNotUtf8AsBase64AndTheRestAsLines) {
  const json document = json::parse(stateText(mediumState()));
  const json& files = document["files"];
  EXPECT_EQ(files["binary"]["base64"], "//4AcmF3CoA=");
  EXPECT_FALSE(files["binary"].contains("text"));
  EXPECT_EQ(files["crlf.txt"]["text"], json::array({"a\r\n", "b\r\n"}));
  EXPECT_EQ(files["empty"]["text"], json::array());
  EXPECT_EQ(files["frontend/package.json"]["entries"]["/proxy"], "http://localhost:1");
}

TEST(StateFile, AMediumProjectsFrontendToolIsRecordedAndCreateReactAppWithoutIt) {
  ProjectState state = mediumState();
  const std::string text = stateText(state);
  EXPECT_NE(text.find(R"("frontend": "vite",)"), std::string::npos) << text;
  struct Case {
    std::string text;
    Failure failure;
    std::string_view frontend;
  };
  const auto replaced = [&](std::string_view from, std::string_view to) {
    std::string out = text;
    out.replace(out.find(from), from.size(), to);
    return out;
  };
  const std::vector<Case> cases = {
      {text, std::nullopt, "vite"},
      {replaced(R"("frontend": "vite",)", ""), std::nullopt, "cra"},
      {replaced(R"("frontend": "vite")", R"("frontend": "svelte")"),
       std::string(R"("answers": unbekanntes Frontend "svelte")"), ""},
  };
  for (const Case& c : cases) {
    ProjectState read;
    EXPECT_EQ(readStateText(c.text, read), c.failure) << c.text;
    if (!c.failure) {
      EXPECT_EQ(read.Chosen.Settings.Frontend, c.frontend);
    }
  }
}

TEST(StateFile, AStateOfANewerProgramStillGivesItsVersion) {
  ProjectState read;
  EXPECT_NE(readStateText(R"({"version": "9.0.0", "format": 7})", read), std::nullopt);
  EXPECT_EQ(read.Version, "9.0.0");
}

TEST(StateFile, ADamagedStateIsRefusedWithWhatIsWrong) {
  const std::string good = stateText(smallState());
  auto replaced = [&](std::string_view from, std::string_view to) {
    std::string text = good;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  struct Case {
    std::string text;
    std::string_view failure;
  };
  const std::vector<Case> cases = {
      {"", "kein gültiges JSON"},
      {"<<<<<<< HEAD\n" + good, "kein gültiges JSON"},
      {"[]", "kein JSON-Objekt"},
      {replaced("\"version\"", "\"versio\""), "\"version\" fehlt oder ist kein Text"},
      {replaced("\"format\": 1", "\"format\": 2"), "unbekanntes Format 2"},
      {replaced(R"("kind": "a")", R"("kind": "d")"), R"("answers": unbekannte Projektart "d")"},
      {replaced(R"("kind": "a")", R"("kind": "A")"), R"("answers": unbekannte Projektart "A")"},
      {replaced("\"shop-app\"", "\"Shop App\""), "\"answers\": ungültiger Name \"Shop App\""},
      {replaced("\"express\"", "\"koa\""), R"("answers": unbekannter Server "koa")"},
      {replaced("8800", "\"8800\""), R"("answers": "backend-port" fehlt oder ist keine ganze Zahl)"},
      {replaced("RUN y", "RUN z"), R"("files"."Dockerfile": "sha256" passt nicht zu den Bytes)"},
      {replaced("\"text\"", "\"txt\""), R"("files"."Dockerfile": weder "text" noch "base64")"},
      {replaced("\"sha256\"", "\"sha1\""), R"("files"."Dockerfile": "sha256" fehlt oder ist kein Text)"},
      {replaced("\"Dockerfile\"", "\"../Dockerfile\""), R"("files": "../Dockerfile" ist kein Pfad im Projekt)"},
      {replaced("\"Dockerfile\"", "\"/etc/Dockerfile\""), R"("files": "/etc/Dockerfile" ist kein Pfad im Projekt)"},
      {replaced("\"Dockerfile\"", "\"a/../../Dockerfile\""),
       R"("files": "a/../../Dockerfile" ist kein Pfad im Projekt)"},
      {replaced("\"Dockerfile\"", "\"./Dockerfile\""), R"("files": "./Dockerfile" ist kein Pfad im Projekt)"},
      {replaced("\"Dockerfile\"", "\"\""), R"("files": "" ist kein Pfad im Projekt)"},
      {replaced("\"Dockerfile\"", "\"a//Dockerfile\""), R"("files": "a//Dockerfile" ist kein Pfad im Projekt)"},
      {replaced("\"Dockerfile\"", R"("Docker\u0085file")"),
       R"("files": "Docker\xc2\x85file" ist kein Pfad im Projekt)"},
      {replaced("\"Dockerfile\"", R"("Docker\u007ffile")"), R"("files": "Docker\x7ffile" ist kein Pfad im Projekt)"},
      {replaced("8800", "0"), R"("answers": "backend-port" ist kein Port von 1 bis 65535)"},
      {replaced("8800", "65536"), R"("answers": "backend-port" ist kein Port von 1 bis 65535)"},
      {replaced("\"0.1.0\"", "\"1..2\""), R"("version": "1..2" ist keine Fassung von projektstart)"},
      {replaced("\"0.1.0\"", "\"v1\""), R"("version": "v1" ist keine Fassung von projektstart)"},
      {replaced("\"format\"", R"("version": "0.1.0", "format")"), R"("version" steht zweimal im selben Objekt)"},
  };
  for (const Case& c : cases) {
    ProjectState read;
    EXPECT_EQ(readStateText(c.text, read), std::string(c.failure)) << c.text;
  }
}

TEST(StateFile, AMediumStateRefusesOnePortForTwoServicesAndAnEntryThatIsNoPointer) {
  ProjectState state;
  state.Version = "0.1.0";
  state.Chosen.Kind = ProjectKind::Medium;
  Config& settings = state.Chosen.Settings;
  settings.DirName = "shop";
  settings.ServerChoice = "express";
  settings.BackendPort = 8800;
  settings.NginxPort = 80;
  settings.FrontendPort = 8800;
  settings.Frontend = "vite";
  ProjectState read;
  EXPECT_EQ(readStateText(stateText(state), read), std::string(R"("answers": ein Port für zwei Dienste)"));
  settings.FrontendPort = 3000;
  state.Files["frontend/package.json"] = {.Text = "{}", .Entries = json{{"/a~2", 1}}};
  EXPECT_EQ(readStateText(stateText(state), read),
            std::string(R"("files"."frontend/package.json": "entries": "/a~2" ist kein JSON-Zeiger)"));
}

TEST(StateFile, OfTwoFaultsInTheAnswersTheEarlierAnswerIsNamedAndTheSharedPortOnceAllPortsAreRead) {
  ProjectState state;
  state.Version = "0.1.0";
  state.Chosen.Kind = ProjectKind::Medium;
  state.Chosen.Settings = {.DirName = "shop",
                           .ServerChoice = "express",
                           .BackendPort = 8800,
                           .NginxPort = 80,
                           .FrontendPort = 3000,
                           .NginxProxyDefaultConf = "",
                           .Frontend = "cra"};
  const std::string good = stateText(state);
  struct Case {
    std::vector<std::pair<std::string_view, std::string_view>> edits;
    std::string_view failure;
  };
  const std::vector<Case> cases = {
      {{{R"("kind": "b")", R"("kind": "d")"}, {R"("name": "shop")", R"("name": "Shop")"}},
       R"("answers": unbekannte Projektart "d")"},
      {{{R"("name": "shop")", R"("name": "Shop")"}, {R"("server": "express")", R"("server": "koa")"}},
       R"("answers": ungültiger Name "Shop")"},
      {{{R"("server": "express")", R"("server": "koa")"}, {R"("backend-port": 8800)", R"("backend-port": 0)"}},
       R"("answers": unbekannter Server "koa")"},
      // The shared port is seen once the last port is read: after a fault
      // in a port, before one in the frontend tool.
      {{{R"("nginx-port": 80)", R"("nginx-port": 8800)"}, {R"("frontend-port": 3000)", R"("frontend-port": 0)"}},
       R"("answers": "frontend-port" ist kein Port von 1 bis 65535)"},
      {{{R"("nginx-port": 80)", R"("nginx-port": 8800)"}, {R"("frontend": "cra")", R"("frontend": "svelte")"}},
       R"("answers": ein Port für zwei Dienste)"},
      {{{R"("frontend": "cra")", R"("frontend": "svelte")"}}, R"("answers": unbekanntes Frontend "svelte")"},
  };
  for (const Case& c : cases) {
    std::string text = good;
    for (const auto& [from, to] : c.edits) {
      const std::size_t at = text.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      text.replace(at, from.size(), to);
    }
    ProjectState read;
    EXPECT_EQ(readStateText(text, read), std::string(c.failure)) << text;
  }
}

TEST(StateFile, VersionsCompareNumberByNumber) {
  struct Case {
    std::string_view a;
    std::string_view b;
    int order;
  };
  const std::vector<Case> cases = {
      {"0.1.0", "0.1.0", 0}, {"0.1.0", "0.2.0", -1}, {"0.10.0", "0.9.0", 1},  {"1.0", "1.0.0", 0},
      {"1.0.1", "1.0", 1},   {"2", "10", -1},        {"1.0.0", "0.99.99", 1}, {"", "0", 0},
  };
  for (const Case& c : cases) {
    const int order = compareVersions(c.a, c.b);
    EXPECT_EQ((order > 0) - (order < 0), c.order) << c.a << " vs " << c.b;
  }
}

}  // namespace
