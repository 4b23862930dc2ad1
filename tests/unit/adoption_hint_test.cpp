// The adoption command read off a project's files: each answer from the line
// the program wrote it into, a placeholder or nothing where no line tells,
// and the first line that tells where several might; a line of any length
// is read in one pass.

#include "adoption_hint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support.h"

namespace {

using support::WorkingFolder;
using Files = std::map<std::string, std::string>;

const std::string kSmallIndex =
    "import express from 'express';\n"
    "\tconst Port = NODE_ENV === \"production\" ? (parseInt(process.env.PORT || '') || 8801) : 8801;\n";
const std::string kCompose = "services:\n  shop:\n    container_name: shop-2_container\n";

TEST(AdoptionCommand, ReadsEachAnswerFromTheLineThatHoldsIt) {
  struct Case {
    const char* name;
    Files files;
    std::string command;
  };
  const std::string lots(100000, '7');
  const std::string longName(40000, 'a');
  const std::vector<Case> cases = {
      {"nothing to read", {}, "projektstart update --adopt --kind a --name NAME --server SERVER --backend-port PORT"},
      {"a small project",
       {{"docker-compose.yml", kCompose}, {"backend/src/index.ts", kSmallIndex}},
       "projektstart update --adopt --kind a --name shop-2 --server express --backend-port 8801"},
      {"a medium project of create-react-app",
       {{"docker-compose.yml", kCompose},
        {"backend/src/index.ts", "from 'fastify'\n(parseInt(process.env.PORT || '') || 9000) : 9000;\n"},
        {"Dockerfile", "\t&& echo \"    listen 8080;\" >> /etc/nginx/conf.d/default.conf \\\n"},
        {"frontend/.env.development", "PORT=3001\nBROWSER=none\n"}},
       "projektstart update --adopt --kind b --name shop-2 --server fastify --frontend cra --backend-port 9000 "
       "--nginx-port 8080 "
       "--frontend-port 3001"},
      {"a medium project of create-vite",
       {{"docker-compose.yml", kCompose},
        {"backend/src/index.ts", kSmallIndex},
        {"Dockerfile", "listen 80;"},
        {"frontend/vite.config.ts", "  server: {\n    port: 5174,\n"}},
       "projektstart update --adopt --kind b --name shop-2 --server express --frontend vite --backend-port 8801 "
       "--nginx-port 80 --frontend-port 5174"},
      {"the first line that tells, after lines that only look alike",
       {{"docker-compose.yml", "container_name: Shop_container\ncontainer_name: _container\n" + kCompose},
        {"backend/src/index.ts", "a || b; x || 12) : y; || 13) : 13 || 14) : 14;"},
        {"Dockerfile", "listen ;\nlisten 81\nlisten 82;"},
        {"frontend/.env.development", "PORT=\n"}},
       "projektstart update --adopt --kind b --name shop-2 --server SERVER --frontend cra --backend-port 14 "
       "--nginx-port 82 "
       "--frontend-port PORT"},
      {"a port that is not on the first line",
       {{"frontend/.env.development", "# mine\nPORT=3000\n"}},
       "projektstart update --adopt --kind b --name NAME --server SERVER --frontend cra --backend-port PORT "
       "--nginx-port PORT "
       "--frontend-port PORT"},
      {"a name of 40,000 letters that no _container ends",
       {{"docker-compose.yml", "    container_name: " + longName + "b\n"}},
       "projektstart update --adopt --kind a --name NAME --server SERVER --backend-port PORT"},
      {"a name of 40,000 letters",
       {{"docker-compose.yml", "    container_name: " + longName + "_container\n"}},
       "projektstart update --adopt --kind a --name " + longName + " --server SERVER --backend-port PORT"},
      {"100,000 digits that end no port",
       {{"backend/src/index.ts", "|| " + lots + "x || " + lots + ") : " + lots + "x"}},
       "projektstart update --adopt --kind a --name NAME --server SERVER --backend-port PORT"},
      {"a port of 100,000 digits",
       {{"backend/src/index.ts", "|| " + lots + ") : " + lots + ";"}},
       "projektstart update --adopt --kind a --name NAME --server SERVER --backend-port " + lots},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkingFolder folder;
    for (const auto& [path, content] : c.files) {
      if (const auto parent = std::filesystem::path(path).parent_path(); !parent.empty()) {
        std::filesystem::create_directories(parent);
      }
      support::writeFile(path, content);
    }
    const std::string command = adoptionCommand();
    EXPECT_EQ(command.size(), c.command.size());
    EXPECT_TRUE(command == c.command) << command.substr(0, 300);
  }
}

TEST(AdoptionCommand, TheReactNativeAppIsKindCAlone) {
  WorkingFolder folder;
  std::filesystem::create_directory("MyReactNativeApp");
  support::writeFile("docker-compose.yml", kCompose);
  EXPECT_EQ(adoptionCommand(), "projektstart update --adopt --kind c");
}

}  // namespace
