// The block of next steps: its exact lines for each kind, the chosen ports
// and name in them, each line a whole shell command as it is printed, and
// only the commands whose project parts are there; the account of failed
// steps as it is printed.

#include "run_summary.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct BlockCase {
  const char* name;
  ProjectKind kind;
  Config config;
  std::string text;
};

// The settings the dialogue gathers; a port the kind does not ask for is 0.
Config settings(const std::string& name, const std::string& server, std::int64_t backend = 0, std::int64_t nginx = 0,
                std::int64_t frontend = 0) {
  Config config;
  config.DirName = name;
  config.ServerChoice = server;
  config.BackendPort = backend;
  config.NginxPort = nginx;
  config.FrontendPort = frontend;
  return config;
}

// The same with the frontend made by create-vite, whose "dev" script starts
// its development server.
Config viteSettings(const std::string& name, const std::string& server, std::int64_t backend, std::int64_t nginx,
                    std::int64_t frontend) {
  Config config = settings(name, server, backend, nginx, frontend);
  config.Frontend = "vite";
  return config;
}

const std::vector<BlockCase>& blockCases() {
  static const std::vector<BlockCase> cases = {
      {"small, express, port 9000", ProjectKind::SmallWeb, settings("webshop", "express", 9000),
       "\n"
       "Nächste Schritte im Projektordner:\n"
       "  (cd backend && npm run dev)                            # Backend in der Entwicklung: http://localhost:9000\n"
       "  docker build -t webshop .                              # Image bauen\n"
       "  docker run --init --rm -p 127.0.0.1:9000:9000 webshop  # Image starten: http://localhost:9000\n"
       "  docker network create Backend                          # einmal: das Netz, an dem Traefik die Container "
       "findet\n"
       "  docker compose up -d                                   # mit Compose hinter Traefik starten\n"
       "  code .                                                 # im Editor öffnen\n"},
      {"medium, fastify, ports of its own", ProjectKind::Medium, settings("my-app", "fastify", 9100, 8080, 3300),
       "\n"
       "Nächste Schritte im Projektordner:\n"
       "  (cd backend && npm run dev)                           # Backend in der Entwicklung: "
       "http://localhost:9100/api/hello\n"
       "  (cd frontend && npm run dev)                          # Frontend-Entwicklungsserver: http://localhost:3300\n"
       "  docker build -t my-app .                              # Image bauen\n"
       "  docker run --init --rm -p 127.0.0.1:8080:8080 my-app  # Image starten: http://localhost:8080\n"
       "  docker network create Backend                         # einmal: das Netz, an dem Traefik die Container "
       "findet\n"
       "  docker compose up -d                                  # mit Compose hinter Traefik starten\n"
       "  code .                                                # im Editor öffnen\n"},
      {"medium with a Vite frontend, express", ProjectKind::Medium, viteSettings("shop", "express", 8800, 80, 3000),
       "\n"
       "Nächste Schritte im Projektordner:\n"
       "  (cd backend && npm run dev)                     # Backend in der Entwicklung: "
       "http://localhost:8800/api/hello\n"
       "  (cd frontend && npm run dev)                    # Frontend-Entwicklungsserver: http://localhost:3000\n"
       "  docker build -t shop .                          # Image bauen\n"
       "  docker run --init --rm -p 127.0.0.1:80:80 shop  # Image starten: http://localhost:80\n"
       "  docker network create Backend                   # einmal: das Netz, an dem Traefik die Container "
       "findet\n"
       "  docker compose up -d                            # mit Compose hinter Traefik starten\n"
       "  code .                                          # im Editor öffnen\n"},
      {"React Native", ProjectKind::ReactNative, settings("app", ""),
       "\n"
       "Nächste Schritte im Projektordner:\n"
       "  (cd MyReactNativeApp && npm start)  # Metro, der Bundler der App: http://localhost:8081\n"
       "  code MyReactNativeApp               # im Editor öffnen\n"},
  };
  return cases;
}

TEST(NextSteps, EachKindGetsItsCommandsWithItsNameAndPorts) {
  for (const BlockCase& each : blockCases()) {
    EXPECT_EQ(nextStepsText(each.kind, each.config), each.text) << each.name;
  }
}

TEST(NextSteps, TheServerDoesNotChangeTheCommands) {
  for (ProjectKind kind : {ProjectKind::SmallWeb, ProjectKind::Medium}) {
    const Config express = settings("x", "express", 1, 2, 3);
    Config fastify = express;
    fastify.ServerChoice = "fastify";
    EXPECT_EQ(nextStepsText(kind, express), nextStepsText(kind, fastify));
  }
}

// True when sh reads `line` as one whole command without running it.
bool shellReadsIt(const std::string& line) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::execl("/bin/sh", "sh", "-n", "-c", line.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(NextSteps, EachPrintedLineIsAWholeShellCommandWithItsPurposeAsAComment) {
  for (const BlockCase& each : blockCases()) {
    std::istringstream lines(nextStepsText(each.kind, each.config));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "") << each.name;
    std::getline(lines, line);
    EXPECT_EQ(line, "Nächste Schritte im Projektordner:") << each.name;
    const std::vector<NextStep> steps = nextSteps(each.kind, each.config);
    std::size_t count = 0;
    while (std::getline(lines, line)) {
      ASSERT_LT(count, steps.size()) << each.name;
      EXPECT_EQ(line.substr(0, 2 + steps[count].Command.size()), "  " + steps[count].Command) << each.name;
      EXPECT_TRUE(line.ends_with("# " + steps[count].Purpose)) << line;
      EXPECT_TRUE(shellReadsIt(line)) << line;
      ++count;
    }
    EXPECT_EQ(count, steps.size()) << each.name;
  }
  EXPECT_FALSE(shellReadsIt("(cd backend && npx nodemon")) << "the check itself tells a broken line";
}

// A command that needs what is not there (a frontend the tool did not make,
// a Dockerfile a failed run did not write) is left out, and the others keep
// one column; with nothing left there is no block.
TEST(NextSteps, OnlyWhatIsThereGetsItsCommand) {
  struct Case {
    const char* name;
    ProjectKind kind;
    Config config;
    std::set<std::string> there;
    std::string text;
  };
  const std::vector<Case> cases = {
      // The image holds the frontend, too.
      {"medium without its frontend",
       ProjectKind::Medium,
       viteSettings("shop", "express", 8800, 80, 3000),
       {"backend/src/index.ts", "backend/package.json", "Dockerfile", "docker-compose.yml"},
       "\n"
       "Nächste Schritte im Projektordner:\n"
       "  (cd backend && npm run dev)  # Backend in der Entwicklung: http://localhost:8800/api/hello\n"
       "  code .                       # im Editor öffnen\n"},
      {"medium without its Compose file",
       ProjectKind::Medium,
       settings("shop", "express", 8800, 80, 3000),
       {"backend/src/index.ts", "backend/package.json", "frontend/package.json", "Dockerfile"},
       "\n"
       "Nächste Schritte im Projektordner:\n"
       "  (cd backend && npm run dev)                     # Backend in der Entwicklung: "
       "http://localhost:8800/api/hello\n"
       "  (cd frontend && npm run dev)                    # Frontend-Entwicklungsserver: http://localhost:3000\n"
       "  docker build -t shop .                          # Image bauen\n"
       "  docker run --init --rm -p 127.0.0.1:80:80 shop  # Image starten: http://localhost:80\n"
       "  code .                                          # im Editor öffnen\n"},
      {"small with its backend source alone",
       ProjectKind::SmallWeb,
       settings("webshop", "express", 9000),
       {"backend/src/index.ts", "backend/package.json"},
       "\n"
       "Nächste Schritte im Projektordner:\n"
       "  (cd backend && npm run dev)  # Backend in der Entwicklung: http://localhost:9000\n"
       "  code .                       # im Editor öffnen\n"},
      {"React Native without its app", ProjectKind::ReactNative, settings("app", ""), {}, ""},
      {"React Native with its folder alone",
       ProjectKind::ReactNative,
       settings("app", ""),
       {"MyReactNativeApp"},
       "\n"
       "Nächste Schritte im Projektordner:\n"
       "  code MyReactNativeApp  # im Editor öffnen\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> asked;
    const std::string text = nextStepsText(c.kind, c.config, [&](const std::string& path) {
      asked.push_back(path);
      return c.there.contains(path);
    });
    EXPECT_EQ(text, c.text);
    EXPECT_FALSE(asked.empty());
  }
}

TEST(FailedSteps, EachFailedStepIsALineInQuotesWithWhatWentWrong) {
  EXPECT_EQ(failedStepsText({}), "");
  const std::vector<FailedStep> failures = {
      {"Befehl in backend: npm init -y", "exit status 1"},
      {"Datei bearbeitet: frontend/package.json (proxy)", "frontend/package.json fehlt"},
  };
  EXPECT_EQ(failedStepsText(failures),
            "\n"
            "Fehlgeschlagene Schritte:\n"
            "  „Befehl in backend: npm init -y“: exit status 1\n"
            "  „Datei bearbeitet: frontend/package.json (proxy)“: frontend/package.json fehlt\n");
}

}  // namespace

// A project laid down in a folder of its own begins with the cd into it,
// one that begins with a hyphen by its path, so that cd takes no option.
TEST(NextSteps, AFolderOfItsOwnComesFirst) {
  const Config config = settings("shop", "express", 8800);
  struct Case {
    std::string folder;
    std::string first;
  };
  for (const Case& c : std::vector<Case>{{"shop", "  cd shop "}, {"-x", "  cd ./-x "}}) {
    const std::string text = nextStepsText(ProjectKind::SmallWeb, config, {}, c.folder);
    const std::string heading = "\nNächste Schritte im Projektordner:\n";
    ASSERT_TRUE(text.starts_with(heading)) << text;
    EXPECT_TRUE(text.substr(heading.size()).starts_with(c.first)) << text;
    EXPECT_NE(text.find("# in den Projektordner\n  (cd backend && npm run dev)"), std::string::npos) << text;
  }
  EXPECT_EQ(nextStepsText(ProjectKind::SmallWeb, config, {}, ""), nextStepsText(ProjectKind::SmallWeb, config));
}
