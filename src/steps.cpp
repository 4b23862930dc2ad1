#include "steps.h"

#include <algorithm>
#include <utility>

std::vector<TemplateField> Step::fields() const {
  std::vector<TemplateField> views;
  views.reserve(Fields.size());
  for (const OwnedField& field : Fields) {
    if (const auto* number = std::get_if<std::int64_t>(&field.Value)) {
      views.push_back({field.Name, *number});
    } else {
      views.push_back({field.Name, std::string_view(std::get<std::string>(field.Value))});
    }
  }
  return views;
}

std::vector<OwnedField> ownedFields(std::span<const TemplateField> fields) {
  std::vector<OwnedField> owned;
  owned.reserve(fields.size());
  for (const TemplateField& field : fields) {
    if (const auto* number = std::get_if<std::int64_t>(&field.value)) {
      owned.push_back({std::string(field.name), *number});
    } else {
      owned.push_back({std::string(field.name), std::string(std::get<std::string_view>(field.value))});
    }
  }
  return owned;
}

std::size_t add(std::vector<Step>& steps, Step step) {
  if (step.If.Reads && std::find(step.After.begin(), step.After.end(), *step.If.Reads) == step.After.end()) {
    step.After.push_back(*step.If.Reads);
  }
  steps.push_back(std::move(step));
  return steps.size() - 1;
}

std::size_t append(std::vector<Step>& steps, std::vector<Step> more, const std::vector<std::size_t>& after) {
  const std::size_t first = steps.size();
  for (Step& step : more) {
    for (std::size_t& earlier : step.After) earlier += first;
    if (step.If.Reads) *step.If.Reads += first;
    if (step.After.empty()) step.After = after;
    steps.push_back(std::move(step));
  }
  return first;
}

Step say(std::string message, When when) {
  return {.Kind = StepKind::Say, .Text = std::move(message), .If = std::move(when)};
}

Step sayDone(std::string message) { return {.Kind = StepKind::SayDone, .Text = std::move(message)}; }

Step runCommand(Command command, std::vector<std::size_t> after, When when) {
  return {.Kind = StepKind::RunCommand, .Run = std::move(command), .If = std::move(when), .After = std::move(after)};
}

Step makeFoldersOrStop(std::string path, std::string failureMessage, std::vector<std::size_t> after) {
  return {.Kind = StepKind::MakeFolder,
          .Path = std::move(path),
          .Grade = FailureGrade::Stops,
          .Message = std::move(failureMessage),
          .After = std::move(after)};
}

Step makeFolderWhereMissing(std::string path, std::string failureMessage, std::vector<std::size_t> after) {
  return {.Kind = StepKind::MakeFolder,
          .Path = std::move(path),
          .Mode = WriteMode::kWhereMissing,
          .Message = std::move(failureMessage),
          .After = std::move(after)};
}

Step replaceFileFromTemplate(std::string path, std::string templateText, std::vector<OwnedField> fields,
                             std::vector<std::size_t> after, When when, CallSite caller) {
  return {.Kind = StepKind::WriteFile,
          .Path = std::move(path),
          .Text = std::move(templateText),
          .Rendered = true,
          .Fields = std::move(fields),
          .Grade = FailureGrade::Fatal,
          .If = std::move(when),
          .After = std::move(after),
          .Caller = caller};
}

Step writeFileWhereMissing(std::string path, std::string content, std::string failureMessage,
                           std::vector<std::size_t> after, When when) {
  return {.Kind = StepKind::WriteFile,
          .Path = std::move(path),
          .Text = std::move(content),
          .Mode = WriteMode::kWhereMissing,
          .Message = std::move(failureMessage),
          .If = std::move(when),
          .After = std::move(after)};
}

Step toolsFileWhereMissing(std::string path, std::string content, std::string failureMessage,
                           std::vector<std::size_t> after, When when) {
  Step step = writeFileWhereMissing(std::move(path), std::move(content), std::move(failureMessage), std::move(after),
                                    std::move(when));
  step.ToolsFile = true;
  return step;
}

Step writeTemplateFileWhereMissing(std::string path, std::string templateText, std::vector<OwnedField> fields,
                                   std::string failureMessage, std::vector<std::size_t> after, When when) {
  return {.Kind = StepKind::WriteFile,
          .Path = std::move(path),
          .Text = std::move(templateText),
          .Rendered = true,
          .Fields = std::move(fields),
          .Mode = WriteMode::kWhereMissing,
          .Message = std::move(failureMessage),
          .If = std::move(when),
          .After = std::move(after)};
}

Step editManifest(std::string path, ManifestEdit edit, std::vector<std::size_t> after, CallSite caller) {
  return {.Kind = StepKind::EditManifest,
          .Path = std::move(path),
          .Edit = std::move(edit),
          .Grade = FailureGrade::Fatal,
          .After = std::move(after),
          .Caller = caller};
}

Step ask(std::string question, When when, bool assumed) {
  std::vector<std::size_t> after;
  if (when.Reads) after.push_back(*when.Reads);
  return {.Kind = StepKind::Ask,
          .Text = std::move(question),
          .Assumed = assumed,
          .If = std::move(when),
          .After = std::move(after)};
}

Step reportFailure(std::string message, std::string failure, When when) {
  std::vector<std::size_t> after;
  if (when.Reads) after.push_back(*when.Reads);
  return {.Kind = StepKind::ReportFailure,
          .Text = std::move(failure),
          .Message = std::move(message),
          .If = std::move(when),
          .After = std::move(after)};
}

bool readsHold(const When& when, std::span<const StepOutcome> outcomes) {
  if (!when.Reads) return true;
  return *when.Reads < outcomes.size() && outcomes[*when.Reads] == (when.Needs ? StepOutcome::Yes : StepOutcome::No);
}

std::vector<StepOutcome> assumedOutcomes(std::span<const Step> steps, const ConditionTexts& untaken) {
  std::vector<StepOutcome> outcomes;
  outcomes.reserve(steps.size());
  for (const Step& step : steps) {
    const bool taken = readsHold(step.If, outcomes) && (step.If.Text.empty() || !untaken.contains(step.If.Text));
    if (!taken) {
      outcomes.push_back(StepOutcome::NotTaken);
    } else if (step.Kind == StepKind::Ask) {
      outcomes.push_back(step.Assumed ? StepOutcome::Yes : StepOutcome::No);
    } else {
      outcomes.push_back(StepOutcome::Yes);
    }
  }
  return outcomes;
}
