#include "template_list.h"

#include "template_engine.h"

const Template* findTemplate(std::string_view name) {
  for (const Template& entry : kTemplates) {
    if (entry.Name == name) return &entry;
  }
  return nullptr;
}

const Template* templateWithText(std::string_view text) {
  for (const Template& entry : kTemplates) {
    if (entry.Text == text) return &entry;
  }
  return nullptr;
}

Failure renderAsWritten(const Template& entry, const Config& config, std::string& out) {
  switch (entry.Fields) {
    case RenderedWith::kConfig:
      return renderTemplate(entry.Name, entry.Text, templateFields(config), out);
    case RenderedWith::kWorkspacePorts:
      return renderTemplate(entry.Name, entry.Text, templateFields(workspacePortsOf(config)), out);
    case RenderedWith::kNothing:
      out = entry.Text;
      return std::nullopt;
  }
  return std::nullopt;
}
