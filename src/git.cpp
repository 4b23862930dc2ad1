#include "git.h"

#include <algorithm>
#include <array>

#include "disk.h"
#include "exec.h"

namespace {

constexpr std::string_view kGit = "git";

// Where git would look for the repository, its index, its objects and its
// references instead of in the folder it works in. Set around the program
// (by a hook that runs it, a script, a shell left in another repository's
// set-up), each would send the project's commands to another repository:
// stage its files in someone else's index, make the repository elsewhere.
// The user's configuration and hooks are the user's and stay.
constexpr std::array<std::string_view, 7> kRepositoryVariables = {
    "GIT_DIR",        "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY", "GIT_ALTERNATE_OBJECT_DIRECTORIES",
    "GIT_COMMON_DIR", "GIT_NAMESPACE",
};

// The first element of `path` below `root`; empty for the root itself or a
// path outside it.
std::string topLevelEntry(std::string_view path, std::string_view root) {
  if (!root.empty() && path.size() > root.size() && path.substr(0, root.size()) == root && path[root.size()] == '/') {
    path.remove_prefix(root.size() + 1);
  } else if (path.starts_with('/')) {
    return "";
  }
  while (path.starts_with("./")) path.remove_prefix(2);
  std::string entry(path.substr(0, path.find('/')));
  if (entry == "." || entry == "..") return "";
  return entry;
}

// How the messages name the repository's folder.
std::string folderName(const Repository& repository) {
  return repository.Folder.empty() ? "der Projektordner" : repository.Folder;
}

// The command as the user types it in the project root.
std::string gitInFolder(const Repository& repository, std::string_view rest) {
  std::string command = "git ";
  if (!repository.Folder.empty()) command += "-C " + repository.Folder + " ";
  command += rest;
  return command;
}

// git answers in its exit status: true for 0.
bool gitSays(const Repository& repository, const std::vector<std::string>& arguments) {
  return !askCommand(kGit, arguments, repository.Folder, kRepositoryVariables);
}

}  // namespace

Repository repositoryFor(const std::vector<PlannedStep>& plan, std::string_view root) {
  Repository repository;
  auto take = [&repository](const std::string& entry) {
    if (!entry.empty() && std::find(repository.Paths.begin(), repository.Paths.end(), entry) == repository.Paths.end())
      repository.Paths.push_back(entry);
  };
  bool stepsOfItsOwn = false;
  std::vector<std::string> toolFolders;
  for (const PlannedStep& step : plan) {
    take(topLevelEntry(step.Path, root));
    if (step.Action != StepAction::RunCommand) stepsOfItsOwn = true;
    if (!step.ToolFolder.empty()) {
      toolFolders.push_back(step.ToolFolder);
      take(topLevelEntry(step.ToolFolder, root));
    }
  }
  if (!stepsOfItsOwn && toolFolders.size() == 1) {
    repository.Folder = toolFolders.front();
    repository.Paths.clear();
  }
  return repository;
}

std::string firstCommitMessage(std::string_view version) {
  return "Projekt angelegt mit projektstart " + std::string(version);
}

void makeRepository(Steps& steps, const Repository& repository, std::string_view version) {
  const std::string message = firstCommitMessage(version);
  const std::string where = folderName(repository);
  // The questions the run asks on its way; "git --version" fails only where
  // no git can be started. What commit would take as author and committer
  // comes from the configuration, the variables GIT_AUTHOR_NAME and the
  // like, or what git may make up from the system where that is allowed.
  const auto gitRuns = [] { return !askCommand(kGit, {"--version"}, "", kRepositoryVariables); };
  const auto folderThere = [&repository] { return !isMissing(repository.Folder); };
  const auto inWorkTree = [&repository] { return gitSays(repository, {"rev-parse", "--is-inside-work-tree"}); };
  const auto knowsWhoCommits = [&repository] {
    return gitSays(repository, {"var", "GIT_AUTHOR_IDENT"}) && gitSays(repository, {"var", "GIT_COMMITTER_IDENT"});
  };

  if (!steps.ask("git im Suchpfad", gitRuns, true)) {
    steps.reportFailure("Kein Git-Repository angelegt: ",
                        "git ist nicht im Suchpfad (PATH), das Projekt bleibt, wie es ist.");
    return;
  }
  if (!repository.Folder.empty() && !steps.ask(repository.Folder + " da", folderThere, true)) {
    steps.reportFailure("Kein Git-Repository angelegt: ", repository.Folder + " ist nicht da.");
    return;
  }
  if (steps.ask(where + " in einem Git-Arbeitsbaum", inWorkTree, false)) {
    steps.announce("Kein neues Git-Repository: " + where +
                   " liegt schon in einem Git-Arbeitsbaum, dort wird nichts hinzugefügt oder committet.\n");
    return;
  }

  const std::string noRepositoryYet = "git im Suchpfad ist und " + where + " in keinem Git-Arbeitsbaum liegt";
  const Command init{.Program = kGit,
                     .Arguments = {"init", "-q"},
                     .Directory = repository.Folder,
                     .WithoutVariables = kRepositoryVariables};
  if (!steps.runCommand(init, {.Text = noRepositoryYet})) return;

  // What the run made, as far as it is there: a failed step may have left
  // out a file, which a plan cannot know.
  Command add{.Program = kGit,
              .Arguments = {"add", "-A"},
              .Directory = repository.Folder,
              .WithoutVariables = kRepositoryVariables};
  if (!repository.Paths.empty()) add.Arguments.emplace_back("--");
  for (const std::string& path : repository.Paths) {
    const std::string there = repository.Folder.empty() ? path : repository.Folder + "/" + path;
    const auto pathThere = [&there] { return !isMissing(there); };
    if (steps.ask(there + " da", pathThere, true)) add.Arguments.push_back(path);
  }
  if (!steps.runCommand(add, {.Text = "git init gelungen ist"})) return;

  if (!steps.ask("Git kennt Namen und E-Mail-Adresse", knowsWhoCommits, true)) {
    steps.reportFailure("Git-Repository angelegt und die Dateien vorgemerkt, aber kein Commit: ",
                        "Git kennt deinen Namen und deine E-Mail-Adresse nicht. Einstellen mit git config --global "
                        "user.name \"Dein Name\" und git config --global user.email \"du@example.com\", dann "
                        "committen mit " +
                            gitInFolder(repository, "commit -m \"" + message + "\""));
    return;
  }
  const Command commit{.Program = kGit,
                       .Arguments = {"commit", "-q", "-m", message},
                       .Directory = repository.Folder,
                       .WithoutVariables = kRepositoryVariables};
  if (!steps.runCommand(commit, {.Text = "git add gelungen ist und Git den Namen und die E-Mail-Adresse kennt"})) {
    return;
  }
  steps.announce("Git-Repository angelegt" + (repository.Folder.empty() ? std::string() : " in " + repository.Folder) +
                 ", erster Commit: \"" + message + "\".\n");
}
