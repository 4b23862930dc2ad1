#include "template_engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "config.h"
#include "sample.h"

namespace {

// The sample project with values at the engine's edges: a zero and a
// negative port, and a text field that looks like a placeholder.
Config sampleConfig() {
  Config config = support::sampleConfig();
  config.NginxPort = 0;
  config.FrontendPort = -42;
  config.NginxProxyDefaultConf = "{{.DirName}} ${x}";
  return config;
}

// ---------------------------------------------------------------- the engine

TEST(RenderEngine, CopiesLiteralsAndFillsPlaceholders) {
  const Config config = sampleConfig();
  const auto fields = templateFields(config);
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"no placeholders at all\n", "no placeholders at all\n"},
      {"{{.BackendPort}}", "8800"},
      {"port {{.NginxPort}};", "port 0;"},
      {"{{.FrontendPort}}", "-42"},
      {"{{.BackendPort}}{{.NginxPort}}", "88000"},
      {"a{{.DirName}}b{{.DirName}}c", "ashop-appbshop-appc"},
      // A value holding braces is written as it is, never expanded again.
      {"[{{.NginxProxyDefaultConf}}]", "[{{.DirName}} ${x}]"},
      {R"(for /F \"tokens=5\" %%a in ('more') do taskkill /PID %%a /F)",
       R"(for /F \"tokens=5\" %%a in ('more') do taskkill /PID %%a /F)"},
      {"${workspaceFolder}/backend ${input:terminate}", "${workspaceFolder}/backend ${input:terminate}"},
      {"NODE_VERSION=$(node -v)", "NODE_VERSION=$(node -v)"},
      {"echo \"if (\\$uri = '/index.html') {\" \\\n\t\t&& echo \\\"x\\\"",
       "echo \"if (\\$uri = '/index.html') {\" \\\n\t\t&& echo \\\"x\\\""},
      {"console.log(`Server auf Port ${Port}`);", "console.log(`Server auf Port ${Port}`);"},
      {"Host(`{{.DirName}}.example.com`)", "Host(`shop-app.example.com`)"},
      {"\t{\n\t\n\t\t\"a\": 1\n\t}", "\t{\n\t\n\t\t\"a\": 1\n\t}"},
      {"closing }} alone and { single {", "closing }} alone and { single {"},
  };
  for (const Case& c : cases) {
    std::string out = "left over";
    EXPECT_EQ(renderTemplate("t", c.text, fields, out), std::nullopt) << c.text;
    EXPECT_EQ(out, c.expected) << c.text;
  }
}

TEST(RenderEngine, PrintsTheWholeIntegerRange) {
  const WorkspacePorts ports{.FrontendPort = std::numeric_limits<std::int64_t>::min(),
                             .BackendPort = std::numeric_limits<std::int64_t>::max()};
  std::string out;
  ASSERT_EQ(renderTemplate("t", "{{.FrontendPort}} {{.BackendPort}}", templateFields(ports), out), std::nullopt);
  EXPECT_EQ(out, "-9223372036854775808 9223372036854775807");
}

TEST(RenderEngine, FailuresNameTheTemplateThePlaceAndTheReason) {
  const Config config = sampleConfig();
  const auto fields = templateFields(config);
  struct Case {
    std::string_view name;
    std::string_view text;
    std::string_view failure;
  };
  const std::vector<Case> cases = {
      {"template", "line one\nline two\n  ab{{.DirName", "template: template:3:5: unclosed action"},
      {"", "{{.Foo}}", "template: :1:1: no field \"Foo\" in data"},
      // Field names match exactly, letter case included.
      {"t", "x\n\t{{.dirname}}", "template: t:2:2: no field \"dirname\" in data"},
      {"t", "{{ .DirName }}", "template: t:1:1: malformed placeholder \"{{ .DirName }}\""},
      {"t", "{{.}}", "template: t:1:1: malformed placeholder \"{{.}}\""},
      {"t", "a {{DirName}}", "template: t:1:3: malformed placeholder \"{{DirName}}\""},
      {"t", "{{.Dir-Name}}", "template: t:1:1: malformed placeholder \"{{.Dir-Name}}\""},
      {"t", "{{.DirName\n}}", "template: t:1:1: unclosed action"},
      // The whole text is parsed first: the unclosed action at the end wins
      // over the unknown field before it.
      {"t", "{{.Unknown}} and then {{.DirName", "template: t:1:23: unclosed action"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(renderTemplate(c.name, c.text, fields, out), std::string(c.failure)) << c.text;
  }
}

}  // namespace
