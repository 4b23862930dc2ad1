// The layouts of the compiled-in texts, line by line, and what they render to
// for the project shop-app with the default ports 8800, 80 and 3000.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "config.h"
#include "sample.h"
#include "support.h"
#include "template_checks.h"
#include "template_engine.h"
#include "template_list.h"
#include "textbausteine/backend.h"
#include "textbausteine/container.h"
#include "textbausteine/setup_files.h"
#include "textbausteine/vite_files.h"
#include "utils/ignore_lists.h"
#include "vscode/editor_files.h"

namespace {

using namespace template_checks;  // NOLINT(google-build-using-namespace): the checks read as the test's own words
using support::sampleConfig;

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

const WorkspacePorts kPorts = support::samplePorts();

// For a JSON text: each line must begin with one tab more than the number of
// objects and arrays that enclose it (a closing bracket at the start of a line
// no longer encloses it). Strings are skipped when counting brackets.
// Returns the first line that breaks the rule, or -1.
// Lines before `from` are counted but not checked.
int firstBadlyIndentedLine(const std::vector<std::string>& lines, std::size_t from) {
  int depth = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::size_t tabs = leadingTabs(line);
    const std::string_view rest = std::string_view(line).substr(tabs);
    if (i >= from) {
      if (rest.empty() || rest.front() == ' ') return static_cast<int>(i);
      const int enclosing = (rest.front() == '}' || rest.front() == ']') ? depth - 1 : depth;
      if (static_cast<int>(tabs) != enclosing + 1) return static_cast<int>(i);
    }
    bool inString = false;
    for (std::size_t k = 0; k < rest.size(); ++k) {
      char c = rest[k];
      if (inString) {
        if (c == '\\')
          ++k;
        else if (c == '"')
          inString = false;
      } else if (c == '"') {
        inString = true;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        --depth;
      }
    }
  }
  return depth == 0 ? -1 : static_cast<int>(lines.size());
}

std::vector<std::string> keysOf(const ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// --------------------------------------------------------------- tsconfig

TEST(TemplateBackendTsConfig, HasItsLayoutAndRendersUnchanged) {
  const std::string_view text = textbausteine::BackendTsConfigTemplate;
  const auto lines = linesOf(text);
  EXPECT_EQ(lines.front(), "{");
  EXPECT_EQ(lines.back(), "\t}");  // and no line end after it
  EXPECT_EQ(firstBadlyIndentedLine(lines, 1), -1);
  EXPECT_TRUE(placeholders(text).empty());
  EXPECT_EQ(render(text, sampleConfig()), text);

  ordered_json config = parseStrictly(std::string(text));
  EXPECT_EQ(keysOf(config), (std::vector<std::string>{"compilerOptions", "include", "exclude"}));
  EXPECT_EQ(config["compilerOptions"], ordered_json::parse(R"({"target": "es6", "module": "commonjs",
      "strict": true, "esModuleInterop": true, "skipLibCheck": true, "forceConsistentCasingInFileNames": true,
      "outDir": "./dist", "rootDir": "./src"})"));
  EXPECT_EQ(config["include"], ordered_json::parse(R"(["src/**/*"])"));
  EXPECT_EQ(config["exclude"], ordered_json::parse(R"(["node_modules", "dist"])"));
  // Members as '"key": value', the arrays on one line each.
  EXPECT_EQ(count(text, "\": "), 11u);
  EXPECT_NE(text.find("\t\t\"include\": [\"src/**/*\"],\n"), std::string_view::npos);
  EXPECT_NE(text.find("\t\t\"exclude\": [\"node_modules\", \"dist\"]\n"), std::string_view::npos);
}

TEST(TemplateFrontendTsConfig, IsTwoSpaceJsonInItsOrderWithALineEnd) {
  const std::string text(textbausteine::FrontendTsConfigTemplate);
  ordered_json config = parseStrictly(text);
  // Exactly the two-space form that a JSON writer gives, plus the line end.
  EXPECT_EQ(config.dump(2) + "\n", text);
  EXPECT_EQ(keysOf(config), (std::vector<std::string>{"compilerOptions", "include"}));
  EXPECT_EQ(keysOf(config["compilerOptions"]),
            (std::vector<std::string>{"target", "lib", "allowJs", "skipLibCheck", "esModuleInterop",
                                      "allowSyntheticDefaultImports", "strict", "forceConsistentCasingInFileNames",
                                      "noFallthroughCasesInSwitch", "module", "moduleResolution", "resolveJsonModule",
                                      "isolatedModules", "noEmit", "jsx"}));
  ordered_json& options = config["compilerOptions"];
  EXPECT_EQ(options["target"], "es5");
  EXPECT_EQ(options["lib"], ordered_json::parse(R"(["dom", "dom.iterable", "esnext"])"));
  for (const char* flag : {"allowJs", "skipLibCheck", "esModuleInterop", "allowSyntheticDefaultImports", "strict",
                           "forceConsistentCasingInFileNames", "noFallthroughCasesInSwitch", "resolveJsonModule",
                           "isolatedModules", "noEmit"}) {
    EXPECT_EQ(options[flag], true) << flag;
  }
  EXPECT_EQ(options["module"], "esnext");
  EXPECT_EQ(options["moduleResolution"], "node");
  EXPECT_EQ(options["jsx"], "react-jsx");
  EXPECT_EQ(config["include"], ordered_json::parse(R"(["src"])"));
  EXPECT_TRUE(placeholders(text).empty());
}

TEST(TemplateFrontendEnvDevelopment, NamesTheFrontendPortOnOneLine) {
  Config config = sampleConfig();
  config.FrontendPort = 4321;
  EXPECT_EQ(placeholders(textbausteine::FrontendEnvDevelopmentTemplate), std::vector<std::string>{"FrontendPort"});
  EXPECT_EQ(render(textbausteine::FrontendEnvDevelopmentTemplate, config), "PORT=4321\n");
}

// Nothing that lets a run without tests pass: a fresh project has none, and
// Jest's "No tests found" with status 1 is the true report (a test placed
// where Jest does not look would otherwise pass unseen).
TEST(TemplateBackendJestConfig, UsesTsJestInNodeOverTheSourcesAlone) {
  const std::string_view text = textbausteine::BackendJestConfigTemplate;
  EXPECT_TRUE(placeholders(text).empty());
  const auto lines = linesOf(text);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
            (std::vector<std::string>{"module.exports = {", "\tpreset: 'ts-jest',", "\ttestEnvironment: 'node',",
                                      "\troots: ['<rootDir>/src'],", "};", ""}))
      << "one line end after the last line";
}

// ------------------------------------------------------------ index sources

struct IndexCase {
  const char* name;
  std::string_view text;
  // Line counts of the groups between the single-tab empty lines, and
  // whether each group opens with a comment.
  std::vector<std::size_t> groupSizes;
  std::vector<bool> opensWithComment;
};

const std::vector<IndexCase> kIndexCases = {
    {"SmallWebProjectExpressIndexTemplate",
     textbausteine::SmallWebProjectExpressIndexTemplate,
     {3, 2, 2, 2, 4, 7},
     {false, false, false, true, true, false}},
    {"SmallWebProjectFastifyIndexTemplate",
     textbausteine::SmallWebProjectFastifyIndexTemplate,
     {4, 2, 1, 2, 2, 5, 4, 8},
     {false, true, false, true, true, true, true, true}},
    {"MediumProjectExpressIndexTemplate",
     textbausteine::MediumProjectExpressIndexTemplate,
     {2, 2, 2, 2, 4, 1, 7},
     {false, false, false, true, true, true, false}},
    {"MediumProjectFastifyIndexTemplate",
     textbausteine::MediumProjectFastifyIndexTemplate,
     {2, 2, 2, 4, 1, 9},
     {false, false, false, true, true, false}},
};

TEST(TemplateIndexSources, HaveTheirLayoutLineByLine) {
  for (const IndexCase& c : kIndexCases) {
    SCOPED_TRACE(c.name);
    const auto lines = linesOf(c.text);
    EXPECT_TRUE(startsWith(lines.front(), "import ")) << lines.front();
    EXPECT_EQ(lines.back(), "\t});");  // the last line, without a line end
    std::vector<std::vector<std::string>> groups(1);
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      ASSERT_TRUE(startsWith(line, "\t")) << "line " << i + 1 << ": " << line;
      if (line == "\t") {
        groups.emplace_back();
        continue;
      }
      // One tab, then text; only the small Fastify source indents further.
      const bool furtherIndented = startsWith(line, "\t\t") || startsWith(line, "\t ");
      if (c.text != textbausteine::SmallWebProjectFastifyIndexTemplate) {
        EXPECT_FALSE(furtherIndented) << "line " << i + 1 << ": " << line;
      }
      EXPECT_NE(line.back(), ' ') << "line " << i + 1;
      groups.back().push_back(line);
    }
    groups.front().insert(groups.front().begin(), lines.front());
    std::vector<std::size_t> sizes;
    std::vector<bool> comments;
    for (const auto& group : groups) {
      sizes.push_back(group.size());
      comments.push_back(startsWith(group.front(), "\t//"));
    }
    EXPECT_EQ(sizes, c.groupSizes);
    EXPECT_EQ(comments, c.opensWithComment);
    // The imports open the text; every one is a default import in single quotes.
    static const std::regex import(R"(\t?import \w+ from '[@\w/]+';( // .+)?)");
    for (const std::string& line : groups.front()) EXPECT_TRUE(std::regex_match(line, import)) << line;
  }
}

TEST(TemplateIndexSources, PutThePortAtExactlyItsTwoPlaces) {
  for (const IndexCase& c : kIndexCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(placeholders(c.text), (std::vector<std::string>{"BackendPort", "BackendPort"}));
    std::vector<std::string> portLines;
    for (const std::string& line : linesOf(c.text)) {
      if (line.find("{{") != std::string::npos) portLines.push_back(line);
    }
    ASSERT_EQ(portLines.size(), 1u);
    // Fallback after the parsed environment value, and the value outside production.
    static const std::regex port(
        R"(\tconst Port = NODE_ENV === "production" \? \(parseInt\(process\.env\.PORT \|\| ''(, 10)?\) \|\| )"
        R"(\{\{\.BackendPort\}\}\) : \{\{\.BackendPort\}\};)");
    EXPECT_TRUE(std::regex_match(portLines[0], port)) << portLines[0];

    const std::string rendered = render(c.text, sampleConfig());
    EXPECT_EQ(count(rendered, "8800"), 2u);
    EXPECT_EQ(rendered, replaceAll(std::string(c.text), "{{.BackendPort}}", "8800"));
    // The environment is loaded before it is read.
    EXPECT_LT(rendered.find("dotenv.config();"), rendered.find("process.env"));
    EXPECT_NE(rendered.find("\tconst NODE_ENV = process.env.NODE_ENV || 'dev';\n"), std::string::npos);
  }
}

TEST(TemplateIndexSources, CarryTheirServersCode) {
  using namespace textbausteine;
  struct Case {
    std::string_view text;
    std::vector<std::string_view> lines;
  };
  const std::vector<Case> cases = {
      {SmallWebProjectExpressIndexTemplate,
       {"\tconst app = express();", "\tapp.use(express.static(path.join(__dirname, 'static')));",
        // Express 5 refuses the path '*'; the expression matches every path.
        "\tapp.get(/.*/, (req, res) => {", "\tres.sendFile(path.join(__dirname, 'static', 'index.html'));",
        "\tapp.listen(Port, (err) => {", "\tif (err) {", "\tconsole.error(err);", "\tprocess.exit(1);", "\t}",
        "\tconsole.log(`Server läuft auf Port ${Port}`);"}},
      {SmallWebProjectFastifyIndexTemplate,
       {"\tconst app = fastify();", "\tapp.register(fastifyStatic, {", "\t  root: path.join(__dirname, 'static'),",
        "\tapp.get('*', (request, reply) => {", "\t  reply.sendFile('index.html');",
        "\tapp.listen({ port: Port, host: '0.0.0.0' }, (err, address) => {", "\t  if (err) {",
        "\t\tconsole.error(err);", "\t\tprocess.exit(1);", "\t  }",
        "\t  console.log(\"Server läuft unter \" + address);"}},
      {MediumProjectExpressIndexTemplate,
       {"\tconst app = express();", "\tapp.use(express.json());", "\tapp.get('/api/hello', (req, res) => {",
        "\tres.json({ message: 'Hello from the backend!' });", "\tapp.listen(Port, (err) => {", "\tif (err) {",
        "\tconsole.error(err);", "\tprocess.exit(1);", "\t}", "\tconsole.log(`Server läuft auf Port ${Port}`);"}},
      {MediumProjectFastifyIndexTemplate,
       {"\tconst app = fastify();", "\tapp.get('/api/hello', async (request, reply) => {",
        "\treturn { message: 'Hello from the backend!' };", "\tapp.listen({", "\tport: Port",
        // The start is reported like the small Fastify backend's, so that the
        // editor's background task sees it.
        "\t}, (err, address) => {", "\tif (err) {", "\tconsole.error(err);", "\tprocess.exit(1);", "\t}",
        "\tconsole.log(\"Server läuft unter \" + address);"}},
  };
  for (const Case& c : cases) {
    const auto lines = linesOf(c.text);
    for (std::string_view wanted : c.lines) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), wanted), lines.end()) << wanted;
    }
  }
  const auto fastify = linesOf(SmallWebProjectFastifyIndexTemplate);
  EXPECT_TRUE(std::regex_match(fastify[3], std::regex(R"(\timport fastifyStatic from '@fastify/static'; // .+)")));
  const auto prefix = std::find_if(fastify.begin(), fastify.end(), [](auto& l) { return startsWith(l, "\t  prefix"); });
  ASSERT_NE(prefix, fastify.end());
  EXPECT_TRUE(std::regex_match(*prefix, std::regex(R"(\t  prefix: '/static/', // .+)"))) << *prefix;
  // Only the small Fastify text indents beyond the first tab: six lines with
  // a tab and two blanks, two with two tabs.
  EXPECT_EQ(std::count_if(fastify.begin(), fastify.end(), [](auto& l) { return startsWith(l, "\t  "); }), 6);
  EXPECT_EQ(std::count_if(fastify.begin(), fastify.end(), [](auto& l) { return startsWith(l, "\t\t"); }), 2);
}

// Express 5 and Fastify hand a failure to listen (a taken port) to the
// callback: each backend writes it to standard error and ends with status 1
// before it could announce itself as running.
TEST(TemplateIndexSources, EndWithStatusOneWhenTheyCannotListen) {
  static const std::regex listenCallback(
      R"(\tapp\.listen\((Port|\{\n\tport: Port\n\t\}|\{ port: Port, host: '0\.0\.0\.0' \}), \(err(, address)?\) => \{\n)"
      R"(\t *if \(err\) \{\n\t+console\.error\(err\);\n\t+process\.exit\(1\);\n\t *\}\n\t *console\.log\([^\n]*\);\n\t\}\);)");
  for (const IndexCase& c : kIndexCases) {
    SCOPED_TRACE(c.name);
    const std::string text(c.text);
    const std::size_t listen = text.find("\tapp.listen(");
    ASSERT_NE(listen, std::string::npos);
    EXPECT_TRUE(std::regex_match(text.substr(listen), listenCallback)) << text.substr(listen);
    EXPECT_EQ(count(text, "console.log("), 1u) << "the one log line is the running server's";
  }
}

// -------------------------------------------------------------- Dockerfiles

const std::vector<std::string> kBackendBuildStage = {
    "WORKDIR /usr/src/app", "COPY ./backend ./backend", "WORKDIR /usr/src/app/backend", "#",
    // The compiler of the same major version as the backend's own, so that
    // the image compiles what the editor and the tests compile.
    "RUN npm install -g typescript@5", "#", "RUN npm install", "RUN tsc", ""};

TEST(TemplateDockerfiles, HaveTheirLayoutLineByLine) {
  for (std::string_view text :
       {textbausteine::SmallWebProjectDockerfileTemplate, textbausteine::MediumProjectDockerfileTemplate,
        textbausteine::MediumProjectViteDockerfileTemplate}) {
    const auto lines = linesOf(text);
    EXPECT_TRUE(startsWith(lines.front(), "# ")) << lines.front();
    EXPECT_TRUE(startsWith(lines.back(), "\tCMD ")) << lines.back();  // without a line end
    std::size_t stages = 0, emptyLines = 0;
    bool inChain = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      const std::size_t tabs = leadingTabs(line);
      EXPECT_EQ(tabs, inChain ? 2u : 1u) << "line " << i + 1 << ": " << line;
      EXPECT_NE(line.size() > tabs ? line[tabs] : '-', ' ') << "line " << i + 1;
      inChain = line.back() == '\\';
      if (line == "\t") {
        ++emptyLines;
        // Between two stages: a comment naming the next stage, then FROM.
        ASSERT_LT(i + 2, lines.size());
        EXPECT_TRUE(startsWith(lines[i + 1], "\t# ")) << lines[i + 1];
        EXPECT_TRUE(startsWith(lines[i + 2], "\tFROM ")) << lines[i + 2];
      }
      if (startsWith(line, "\tFROM ")) ++stages;
    }
    EXPECT_EQ(emptyLines, stages - 1);
  }
}

TEST(TemplateDockerfiles, SmallImageBuildsTheBackendAndRunsItWithItsPackages) {
  std::vector<std::string> expected = {"#", "FROM node:latest AS build"};
  expected.insert(expected.end(), kBackendBuildStage.begin(), kBackendBuildStage.end());
  expected.insert(expected.end(), {"#", "FROM node:latest", "WORKDIR /usr/src/app", "#",
                                   "COPY --from=build /usr/src/app/backend/dist /usr/src/app/dist",
                                   "COPY --from=build /usr/src/app/backend/node_modules /usr/src/app/node_modules",
                                   "COPY --from=build /usr/src/app/backend/src/static /usr/src/app/dist/static",
                                   "EXPOSE {{.BackendPort}}", "#", R"(CMD ["node", "dist/index.js"])"});
  EXPECT_EQ(dockerShape(textbausteine::SmallWebProjectDockerfileTemplate), expected);
  EXPECT_EQ(placeholders(textbausteine::SmallWebProjectDockerfileTemplate), (std::vector<std::string>{"BackendPort"}));
  const std::string rendered = render(textbausteine::SmallWebProjectDockerfileTemplate, sampleConfig());
  EXPECT_NE(rendered.find("\n\tEXPOSE 8800\n"), std::string::npos);
}

TEST(TemplateDockerfiles, MediumImageBuildsBothAndRunsNginxBesideNode) {
  std::vector<std::string> expected = {"#",
                                       "FROM node:latest AS frontend-build",
                                       "WORKDIR /app",
                                       "COPY ./frontend ./frontend",
                                       "WORKDIR /app/frontend",
                                       "RUN npm install",
                                       "RUN npm run build",
                                       "",
                                       "#",
                                       "FROM node:latest AS backend-build"};
  expected.insert(expected.end(), kBackendBuildStage.begin(), kBackendBuildStage.end());
  expected.insert(
      expected.end(),
      {"#", "FROM nginx:latest", "#", "COPY --from=frontend-build /app/frontend/build /var/www/html", "#", "#",
       // The nginx image has no Node.js of its own.
       "RUN apt-get update && apt-get install -y --no-install-recommends nodejs && rm -rf /var/lib/apt/lists/*",
       "WORKDIR /usr/src/app", "#", "COPY --from=backend-build /usr/src/app/backend/dist /usr/src/app/backend/dist",
       "COPY --from=backend-build /usr/src/app/backend/node_modules /usr/src/app/backend/node_modules", "#",
       "RUN echo ...", "EXPOSE {{.NginxPort}}", "#",
       R"(CMD sh -c "nginx -g 'daemon off;' & node backend/dist/index.js")"});
  EXPECT_EQ(dockerShape(textbausteine::MediumProjectDockerfileTemplate), expected);
  EXPECT_EQ(placeholders(textbausteine::MediumProjectDockerfileTemplate),
            (std::vector<std::string>{"NginxPort", "BackendPort", "NginxPort"}));
}

// What each image runs, and how long its container lives. The small image
// runs node in exec form, as process 1. The medium image's CMD is in shell
// form: a shell starts nginx in the background and the backend in the
// foreground, and waits for it, so that the container ends when the backend
// does. No backend handles a signal of its own: a stop ends a container by
// the engine's kill after its grace period.
TEST(TemplateDockerfiles, RunTheBackendInTheForegroundOfTheContainer) {
  auto command = [](std::string_view text) {
    const std::string last = linesOf(text).back();
    EXPECT_TRUE(startsWith(last, "\tCMD ")) << last;
    return last.substr(std::string_view("\tCMD ").size());
  };
  EXPECT_EQ(ordered_json::parse(command(textbausteine::SmallWebProjectDockerfileTemplate)),
            ordered_json::parse(R"(["node", "dist/index.js"])"));
  const std::string medium = command(textbausteine::MediumProjectDockerfileTemplate);
  ASSERT_TRUE(startsWith(medium, "sh -c \"")) << "shell form: " << medium;
  ASSERT_TRUE(medium.ends_with('"')) << medium;
  const std::string script = medium.substr(7, medium.size() - 8);
  const std::size_t background = script.find(" & ");
  ASSERT_NE(background, std::string::npos) << script;
  EXPECT_EQ(script.substr(0, background), "nginx -g 'daemon off;'") << "nginx in the background";
  EXPECT_EQ(script.substr(background + 3), "node backend/dist/index.js") << "the backend in the foreground";

  for (const IndexCase& c : kIndexCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(std::string(c.text).find("process.on("), std::string::npos) << "no signal handler:\n" << c.text;
  }
}

// The configuration lines as nginx gets them, four blanks per level.
const std::vector<std::string> kNginxConfiguration = {
    "server {",
    "    listen 80;",
    "    root /var/www/html;",
    "    index index.html index.htm index.nginx-debian.html;",
    "    location / {",
    "        if ($uri = '/index.html') {",
    "            add_header Cache-Control no-store always;",
    "        }",
    "        try_files $uri $uri/ /index.html;",
    "    }",
    "    location /service-worker.js {",
    "        add_header Cache-Control \"no-cache\";",
    "        proxy_cache_bypass $http_pragma;",
    "        proxy_cache_revalidate on;",
    "        expires off;",
    "        access_log off;",
    "    }",
    "    location /api {",
    "        proxy_set_header X-Real-IP $remote_addr;",
    "        proxy_set_header X-Forwarded-For $proxy_add_x_forwarded_for;",
    "        proxy_set_header X-NginX-Proxy true;",
    "        proxy_pass http://127.0.0.1:8800;",
    "        proxy_set_header Host $http_host;",
    "        proxy_cache_bypass $http_upgrade;",
    "        proxy_redirect off;",
    "    }",
    "}",
};

TEST(TemplateDockerfiles, MediumImageWritesTheNginxConfigurationLineByLine) {
  const std::string rendered = render(textbausteine::MediumProjectDockerfileTemplate, sampleConfig());
  // Inside the double quotes every dollar sign and double quote is escaped,
  // and every command but the last continues the instruction.
  EXPECT_EQ(nginxSiteWrittenBy(rendered), kNginxConfiguration);
  EXPECT_NE(rendered.find("\n\tEXPOSE 80\n"), std::string::npos);
}

// ----------------------------------------------------------- Compose files

TEST(TemplateCompose, HaveTheirLayoutAndDifferOnlyWhereTheyShould) {
  const std::string_view small = textbausteine::DockerComposeTemplate;
  const std::string_view medium = textbausteine::MediumProjectDockerComposeTemplate;
  for (std::string_view text : {small, medium}) {
    const auto lines = linesOf(text);
    EXPECT_EQ(lines.front(), "");
    EXPECT_EQ(text.find('\t'), std::string_view::npos);
    std::size_t listItems = 0;
    for (const std::string& line : lines) {
      const std::size_t blanks = line.find_first_not_of(' ');
      if (blanks == std::string::npos) continue;
      if (line.compare(blanks, 2, "- ") == 0) ++listItems;
      EXPECT_NE(line.back(), ' ') << line;
    }
    EXPECT_EQ(listItems, 7u);  // one network, six labels
    EXPECT_EQ(count(text, "{{.DirName}}"), 9u);
    // Those nine and one port: no placeholder that renders as nothing.
    EXPECT_EQ(placeholders(text).size(), 10u);
  }
  EXPECT_EQ(count(small, "{{.BackendPort}}"), 1u);
  EXPECT_EQ(count(small, "{{.NginxPort}}"), 0u);
  EXPECT_EQ(count(medium, "{{.NginxPort}}"), 1u);
  EXPECT_EQ(count(medium, "{{.BackendPort}}"), 0u);
  EXPECT_TRUE(small.ends_with("\n    external: true"));
  EXPECT_TRUE(medium.ends_with("\n    external: true\n"));
  // The medium text is the small one with the nginx port, an empty line
  // before the top-level networks, and a final line end.
  std::string expected = replaceAll(std::string(small), "port={{.BackendPort}}", "port={{.NginxPort}}");
  expected = replaceAll(expected, "\nnetworks:", "\n\nnetworks:") + "\n";
  EXPECT_EQ(medium, expected);
}

TEST(TemplateCompose, RenderForShopApp) {
  const std::string small = render(textbausteine::DockerComposeTemplate, sampleConfig());
  const std::string medium = render(textbausteine::MediumProjectDockerComposeTemplate, sampleConfig());
  for (const std::string& text : {small, medium}) {
    EXPECT_NE(text.find("\nversion: \"3.3\"\n"), std::string::npos);
    EXPECT_NE(text.find("\n  shop-app:\n"), std::string::npos);
    EXPECT_NE(text.find("      context: .\n      dockerfile: Dockerfile\n"), std::string::npos);
    EXPECT_NE(text.find("container_name: shop-app_container\n"), std::string::npos);
    EXPECT_NE(text.find("- \"traefik.http.routers.shop-app.rule=Host(`shop-app.example.com`)\"\n"), std::string::npos);
    EXPECT_NE(text.find("- \"traefik.http.routers.shop-app.service=shop-app\"\n"), std::string::npos);
  }
  EXPECT_NE(small.find("- \"traefik.http.services.shop-app.loadbalancer.server.port=8800\"\n"), std::string::npos);
  EXPECT_NE(medium.find("- \"traefik.http.services.shop-app.loadbalancer.server.port=80\"\n"), std::string::npos);
}

// The container files do not depend on the server framework.
TEST(TemplateContainer, AreTheSameForBothServers) {
  for (std::string_view text :
       {textbausteine::SmallWebProjectDockerfileTemplate, textbausteine::MediumProjectDockerfileTemplate,
        textbausteine::DockerComposeTemplate, textbausteine::MediumProjectDockerComposeTemplate}) {
    EXPECT_EQ(render(text, sampleConfig("express")), render(text, sampleConfig("fastify")));
  }
}

// ------------------------------------------------------------- editor files

struct EditorCase {
  const char* name;
  std::string_view text;
  std::vector<std::string> placeholders;
};

const std::vector<EditorCase> kEditorCases = {
    {"TasksJsonSmall", vscode::TasksJsonSmall, std::vector<std::string>(4, "BackendPort")},
    {"TasksJsonMedium",
     vscode::TasksJsonMedium,
     {"FrontendPort", "FrontendPort", "FrontendPort", "FrontendPort", "BackendPort", "BackendPort", "BackendPort",
      "BackendPort"}},
    {"LaunchJsonSmall", vscode::LaunchJsonSmall, {}},
    {"LaunchJsonMedium", vscode::LaunchJsonMedium, {"FrontendPort", "FrontendPort"}},
};

TEST(TemplateEditorFiles, HaveTheirLayoutLineByLine) {
  for (const EditorCase& c : kEditorCases) {
    SCOPED_TRACE(c.name);
    const auto lines = linesOf(c.text);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "");
    EXPECT_EQ(lines[1], "\t{");
    EXPECT_EQ(lines[lines.size() - 2], "\t}");
    EXPECT_EQ(lines.back(), "");  // the outer brace ends with a line end, nothing after it
    const std::vector<std::string> body(lines.begin(), lines.end() - 1);
    EXPECT_EQ(firstBadlyIndentedLine(body, 1), -1);
    // Members as '"key": value'; only these arrays span lines.
    static const std::set<std::string> spanningArrays = {"tasks", "inputs", "configurations", "compounds", "args"};
    static const std::regex member(R"re(\t+"\w+": [^ ].*)re");
    for (std::size_t i = 2; i + 2 < lines.size(); ++i) {
      const std::string& line = lines[i];
      const std::string_view rest = std::string_view(line).substr(leadingTabs(line));
      if (rest.front() == '"' && line.find("\":") != std::string::npos) {
        EXPECT_TRUE(std::regex_match(line, member)) << line;
      }
      if (rest.ends_with("[")) {
        const std::string key(rest.substr(1, rest.find('"', 1) - 1));
        EXPECT_TRUE(spanningArrays.count(key)) << line;
      }
    }
    EXPECT_EQ(placeholders(c.text), c.placeholders);
  }
}

TEST(TemplateEditorFiles, RenderToStrictJson) {
  for (const EditorCase& c : kEditorCases) {
    SCOPED_TRACE(c.name);
    const std::string rendered = render(c.text, kPorts);
    EXPECT_NO_THROW(parseStrictly(rendered));
  }
  EXPECT_EQ(render(vscode::LaunchJsonSmall, kPorts), vscode::LaunchJsonSmall);
}

ordered_json killTask(std::int64_t port) {
  const std::string p = std::to_string(port);
  return {{"label", "Kill" + p},
          {"type", "shell"},
          {"windows",
           {{"command",
             "netstat -ano | findstr :" + p + " | for /F \"tokens=5\" %%a in ('more') do taskkill /PID %%a /F"}}},
          {"linux", {{"command", "fuser -k " + p + "/tcp"}}},
          {"osx", {{"command", "lsof -ti:" + p + " | xargs kill"}}},
          {"presentation", {{"reveal", "always"}, {"panel", "new"}}},
          {"problemMatcher", ordered_json::array()}};
}

ordered_json backgroundMatcher(const char* owner, const char* beginsPattern, const char* endsPattern) {
  return {{"owner", owner},
          {"pattern", {{"regexp", "^.*$"}, {"file", 1}, {"location", 2}, {"message", 3}}},
          {"background", {{"activeOnStart", true}, {"beginsPattern", beginsPattern}, {"endsPattern", endsPattern}}}};
}

// The development server's task: busy from the start of each compile, ready
// on the line that ends it, whatever its outcome.
constexpr const char* kCompileBegins = R"(^Compiling\.\.\.$)";
constexpr const char* kCompileEnds = "^webpack compiled";

TEST(TemplateEditorFiles, TasksHoldTheirTasksInOrder) {
  const ordered_json install = {{"label", "Install Backend Dependencies"},
                                {"type", "shell"},
                                {"command", "npm install"},
                                {"options", {{"cwd", "${workspaceFolder}/backend"}}}};
  const ordered_json startBackend = {{"label", "Start Backend"},
                                     {"type", "shell"},
                                     {"command", "npx ts-node src/index.ts"},
                                     {"options", {{"cwd", "${workspaceFolder}/backend"}}},
                                     {"isBackground", true},
                                     {"problemMatcher", backgroundMatcher("typescript", "^.*$", "^Server läuft.*$")}};
  const ordered_json startFrontend = {
      {"label", "Start Frontend"}, {"type", "shell"},
      {"command", "npm start"},    {"options", {{"cwd", "${workspaceFolder}/frontend"}}},
      {"isBackground", true},      {"problemMatcher", backgroundMatcher("javascript", kCompileBegins, kCompileEnds)}};
  const ordered_json dockerBuild = {
      {"type", "shell"},
      {"label", "Docker Build"},
      {"command", "docker build --build-arg NODE_VERSION=$(node -v) -t ${workspaceFolderBasename} ."},
      {"group", "build"}};
  const ordered_json terminate = {{"label", "Terminate All Tasks"},
                                  {"command", "echo ${input:terminate}"},
                                  {"type", "shell"},
                                  {"problemMatcher", ordered_json::array()}};
  const ordered_json onlyFrontend = {{"label", "only Frontend"},
                                     {"type", "shell"},
                                     {"command", "npm start"},
                                     {"dependsOn", {"Start Backend"}},
                                     {"options", {{"cwd", "${workspaceFolder}/frontend"}}},
                                     {"isBackground", true},
                                     {"problemMatcher", backgroundMatcher("javascript", kCompileBegins, kCompileEnds)}};
  const ordered_json inputs = ordered_json::array({{{"id", "terminate"},
                                                    {"type", "command"},
                                                    {"command", "workbench.action.tasks.terminate"},
                                                    {"args", "terminateAll"}}});
  struct Case {
    std::string_view text;
    ordered_json tasks;
  };
  const std::vector<Case> cases = {
      {vscode::TasksJsonSmall, ordered_json::array({killTask(8800), install, startBackend, dockerBuild, terminate})},
      {vscode::TasksJsonMedium, ordered_json::array({killTask(3000), killTask(8800), install, startBackend,
                                                     startFrontend, dockerBuild, terminate, onlyFrontend})},
  };
  for (const Case& c : cases) {
    const std::string rendered = render(c.text, kPorts);
    ordered_json tasks = parseStrictly(rendered);
    EXPECT_EQ(keysOf(tasks), (std::vector<std::string>{"version", "tasks", "inputs"}));
    EXPECT_EQ(tasks["version"], "2.0.0");
    ASSERT_EQ(tasks["tasks"].size(), c.tasks.size());
    for (std::size_t i = 0; i < c.tasks.size(); ++i) {
      // Equal as ordered documents: the same members in the same order.
      EXPECT_EQ(tasks["tasks"][i].dump(), c.tasks[i].dump()) << "task " << i + 1;
    }
    EXPECT_EQ(tasks["inputs"].dump(), inputs.dump());
    for (const auto& task : tasks["tasks"]) {
      if (task.contains("windows")) {
        EXPECT_EQ(count(task.at("windows").at("command").get<std::string>(), "%%a"), 2u);
      }
    }
  }
  // The small tasks never name the frontend's port.
  EXPECT_EQ(render(vscode::TasksJsonSmall, kPorts).find("3000"), std::string::npos);
}

// Lines that react-scripts 5 and npm print for "npm start", as the editor's
// terminal shows them (without colours); the editor evaluates the patterns
// with JavaScript's RegExp, which std::regex's ECMAScript grammar follows.
TEST(TemplateEditorFiles, FrontendTasksAreReadyWhenACompileEndsAndNotBefore) {
  const std::array<PrintedLine, 15> lines = {{
      {"> frontend@0.1.0 start", false, false},
      {"> BROWSER=None react-scripts start", false, false},
      {"(node:4448) [DEP_WEBPACK_DEV_SERVER_ON_AFTER_SETUP_MIDDLEWARE] DeprecationWarning: 'onAfterSetupMiddleware' "
       "option is deprecated. Please use the 'setupMiddlewares' option.",
       false, false},
      {"Starting the development server...", false, false},
      {"Compiled successfully!", false, false},
      {"You can now view frontend in the browser.", false, false},
      {"  Local:            http://localhost:3000", false, false},
      {"webpack compiled successfully", false, true},
      {"Files successfully emitted, waiting for typecheck results...", false, false},
      {"No issues found.", false, false},
      {"Compiling...", true, false},
      {"Compiled with warnings.", false, false},
      {"webpack compiled with 1 warning", false, true},
      {"Failed to compile.", false, false},
      {"webpack compiled with 2 errors", false, true},
  }};
  EXPECT_EQ(checkFrontendTaskPatterns(render(vscode::TasksJsonMedium, kPorts), "npm start", lines), 2u)
      << "Start Frontend and only Frontend";
}

TEST(TemplateEditorFiles, LaunchConfigurationsHoldTheirConfigurationsInOrder) {
  const ordered_json jest = {{"type", "node"},
                             {"request", "launch"},
                             {"name", "Debug Jest Tests"},
                             {"program", "${workspaceRoot}/backend/node_modules/jest/bin/jest"},
                             {"args", {"--runInBand"}},
                             {"cwd", "${workspaceRoot}/backend"},
                             {"console", "integratedTerminal"},
                             {"internalConsoleOptions", "neverOpen"}};
  const ordered_json backend = {
      {"type", "node"},
      {"request", "launch"},
      {"name", "Debug Backend"},
      {"skipFiles", {"<node_internals>/**", "node_modules/**"}},
      {"cwd", "${workspaceFolder}/backend"},
      {"internalConsoleOptions", "openOnSessionStart"},
      {"env", {{"LOCAL_MODE", "true"}}},
      {"args",
       {"node_modules/ts-node/dist/bin.js", "--project", "${workspaceFolder}/backend/tsconfig.json", "-r",
        "tsconfig-paths/register", "src/index.ts"}},
      {"runtimeArgs", {"-r", "ts-node/register", "--unhandled-rejections=strict", "--nolazy"}},
      {"program", "${workspaceFolder}/backend/src/index.ts"},
      {"preLaunchTask", "Install Backend Dependencies"}};
  auto chrome = [](const char* name, const char* task, bool hidden) {
    ordered_json c = {{"name", name},
                      {"type", "chrome"},
                      {"request", "launch"},
                      {"url", "http://localhost:3000"},
                      {"webRoot", "${workspaceFolder}/frontend/src"},
                      {"preLaunchTask", task},
                      {"postDebugTask", "Terminate All Tasks"},
                      {"sourceMaps", true},
                      {"skipFiles", {"node_modules/**"}},
                      {"runtimeExecutable", "/Applications/Google Chrome.app/Contents/MacOS/Google Chrome"}};
    if (hidden) c["presentation"] = {{"hidden", true}};
    return c;
  };
  ordered_json small = parseStrictly(render(vscode::LaunchJsonSmall, kPorts));
  EXPECT_EQ(keysOf(small), (std::vector<std::string>{"version", "configurations"}));
  EXPECT_EQ(small["version"], "0.2.0");
  EXPECT_EQ(small["configurations"].dump(), ordered_json::array({jest, backend}).dump());

  ordered_json medium = parseStrictly(render(vscode::LaunchJsonMedium, kPorts));
  EXPECT_EQ(keysOf(medium), (std::vector<std::string>{"version", "configurations", "compounds"}));
  EXPECT_EQ(medium["version"], "0.2.0");
  const ordered_json configurations =
      ordered_json::array({chrome("[Compound] Debug Frontend without Backend", "Start Frontend", true), jest, backend,
                           chrome("Debug Frontend", "only Frontend", false)});
  ASSERT_EQ(medium["configurations"].size(), configurations.size());
  for (std::size_t i = 0; i < configurations.size(); ++i) {
    EXPECT_EQ(medium["configurations"][i].dump(), configurations[i].dump()) << "configuration " << i + 1;
  }
  const ordered_json compounds =
      ordered_json::array({{{"name", "Debug Frontend and Backend"},
                            {"configurations", {"Debug Backend", "[Compound] Debug Frontend without Backend"}}}});
  EXPECT_EQ(medium["compounds"].dump(), compounds.dump());
  // The one array of texts that spans lines.
  EXPECT_NE(std::string_view(vscode::LaunchJsonSmall).find("\t\t\t\t\"args\": [\n\t\t\t\t\t\"node_modules/ts-node"),
            std::string_view::npos);
}

// Every task a debug configuration starts or ends with is a task of the same
// kind of project, and every configuration a compound starts exists.
TEST(TemplateEditorFiles, DebugConfigurationsNameTasksOfTheirKind) {
  struct Case {
    std::string_view launch, tasks;
    std::size_t references;
  };
  const std::vector<Case> cases = {{vscode::LaunchJsonSmall, vscode::TasksJsonSmall, 1},
                                   {vscode::LaunchJsonMedium, vscode::TasksJsonMedium, 5}};
  for (const Case& c : cases) {
    ordered_json launch = parseStrictly(render(c.launch, kPorts));
    ordered_json tasks = parseStrictly(render(c.tasks, kPorts));
    std::set<std::string> labels, names;
    for (const auto& task : tasks["tasks"]) labels.insert(task.at("label").get<std::string>());
    for (const auto& task : tasks["tasks"]) {
      if (task.contains("dependsOn")) {
        for (const auto& other : task.at("dependsOn")) EXPECT_TRUE(labels.count(other.get<std::string>())) << other;
      }
    }
    std::size_t references = 0;
    for (const auto& configuration : launch["configurations"]) {
      names.insert(configuration.at("name").get<std::string>());
      for (const char* key : {"preLaunchTask", "postDebugTask"}) {
        if (!configuration.contains(key)) continue;
        ++references;
        EXPECT_TRUE(labels.count(configuration.at(key).get<std::string>())) << configuration.at(key);
      }
    }
    EXPECT_EQ(references, c.references);
    if (launch.contains("compounds")) {
      for (const auto& name : launch["compounds"][0]["configurations"]) {
        EXPECT_TRUE(names.count(name.get<std::string>())) << name;
      }
    }
  }
}

// ------------------------------------------------- every text, byte for byte

// Each text the program writes, rendered for the sample project, is kept in
// tests/unit/golden/ as a file named after its constant. A changed byte in
// any text fails here. After changing a text on purpose, rewrite the golden
// files and review their diff:
//   cmake --build BUILD_DIR --target update_golden_templates
// or run the unit tests with PROJEKTSTART_UPDATE_GOLDEN=1 and
// --gtest_filter='TemplateGolden.*'.
const std::string kGoldenDir = TEST_SOURCE_DIR "/unit/golden";
constexpr const char* kRewriteHint =
    "after changing a text on purpose: cmake --build BUILD_DIR --target update_golden_templates, "
    "then review the diff of tests/unit/golden/";

using support::firstDifference;
using support::updatingGoldenFiles;

TEST(TemplateGolden, EveryTextRendersForTheSampleToItsGoldenFile) {
  const bool update = updatingGoldenFiles();
  for (const Template& entry : kTemplates) {
    const std::string name(entry.Name);
    std::string rendered;
    if (const Failure failure = renderAsWritten(entry, sampleConfig(), rendered)) {
      ADD_FAILURE() << "template " << name << " does not render: " << *failure;
      continue;
    }
    const std::string golden = (std::filesystem::path(kGoldenDir) / name).string();
    if (update) {
      std::filesystem::create_directories(kGoldenDir);
      support::writeFile(golden, rendered);
      ASSERT_EQ(support::readFile(golden), rendered) << "could not rewrite " << golden;
      continue;
    }
    if (!support::isRegularFile(golden)) {
      ADD_FAILURE() << "template " << name << ": no golden file " << golden << " (" << kRewriteHint << ")";
      continue;
    }
    const std::string difference = firstDifference(support::readFile(golden), rendered);
    EXPECT_TRUE(difference.empty()) << "template " << name << " (tests/unit/golden/" << name << "): " << difference
                                    << "\n(" << kRewriteHint << ")";
  }
}

// The constants of the template headers, by name.
std::set<std::string> textsDeclaredInSources() {
  static const std::regex declaration(R"(inline constexpr std::string_view (\w+) =)");
  std::set<std::string> names;
  for (const char* folder : {"textbausteine", "vscode", "utils"}) {
    for (const auto& file :
         std::filesystem::directory_iterator(std::string(PROJEKTSTART_SOURCE_DIR "/src/") + folder)) {
      if (file.path().extension() != ".h") continue;
      const std::string text = support::readFile(file.path().string());
      for (std::sregex_iterator it(text.begin(), text.end(), declaration), end; it != end; ++it) {
        names.insert((*it)[1]);
      }
    }
  }
  return names;
}

TEST(TemplateGolden, EveryTextOfTheSourcesIsListedWithExactlyOneGoldenFile) {
  std::set<std::string> listed;
  for (const Template& entry : kTemplates) {
    EXPECT_TRUE(listed.insert(std::string(entry.Name)).second) << entry.Name << " is listed twice";
  }
  EXPECT_EQ(textsDeclaredInSources(), listed) << "src/template_list.h must list every text of the template headers";
  if (updatingGoldenFiles()) {
    for (const std::string& stale : support::entriesIn(kGoldenDir)) {
      if (listed.count(stale) == 0) std::filesystem::remove(std::filesystem::path(kGoldenDir) / stale);
    }
  }
  EXPECT_EQ(support::entriesIn(kGoldenDir), listed) << "one golden file per text, no other (" << kRewriteHint << ")";
}

// ------------------------------------------------------------- ignore lists

TEST(TemplateIgnoreLists, AreExact) {
  EXPECT_EQ(utils::Git_ignore, "\n**/.env\nbackend/node_modules\nfrontend/node_modules\n.idea\n.DS_Store\n");
  EXPECT_EQ(utils::Dockkerignore, "\nbackend/node_modules\nfrontend/node_modules\n.vscode\n.idea\n.DS_Store\n");
}

}  // namespace
