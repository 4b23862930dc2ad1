#include "git.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "disk.h"
#include "exec.h"
#include "paths.h"

namespace {

constexpr std::string_view kGit = "git";

// Where git would look for the repository, its index, its objects and its
// references instead of in the folder it works in. Set around the program
// (by a hook that runs it, a script, a shell left in another repository's
// set-up), each would send the project's commands to another repository:
// stage its files in someone else's index, make the repository elsewhere.
// Then how git reads the paths it is given: the commit's paths and what it
// keeps out are meant as written. The user's configuration and hooks are
// the user's and stay.
constexpr std::array<std::string_view, 11> kRepositoryVariables = {
    "GIT_DIR",
    "GIT_WORK_TREE",
    "GIT_INDEX_FILE",
    "GIT_OBJECT_DIRECTORY",
    "GIT_ALTERNATE_OBJECT_DIRECTORIES",
    "GIT_COMMON_DIR",
    "GIT_NAMESPACE",
    "GIT_LITERAL_PATHSPECS",
    "GIT_GLOB_PATHSPECS",
    "GIT_NOGLOB_PATHSPECS",
    "GIT_ICASE_PATHSPECS",
};

// `path` relative to `root` and cleaned; empty for the root itself or a path
// outside it.
std::string belowRoot(std::string_view path, std::string_view root) {
  const std::string below = relativeTo(path, root);
  if (below.starts_with('/')) return "";
  std::string relative = cleanPath(below);
  if (relative == "." || relative == ".." || relative.starts_with("../")) return "";
  return relative;
}

// What was at a path before the run, as a status query that does not follow
// a symbolic link sees it.
enum class Before {
  Nothing,  // "no such file or directory"
  Folder,   // a folder itself, not a link to one
  Other,    // a file, a link, anything else
  Unknown,  // the query failed otherwise
};

Before before(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0) return S_ISDIR(status.st_mode) ? Before::Folder : Before::Other;
  return errno == ENOENT ? Before::Nothing : Before::Unknown;
}

// The paths that the run writes or lets a tool lay down, below the root, in
// the plan's order: its files and folders, a tool's folder, the package.json
// that npm makes or changes.
std::vector<std::string> pathsLaidDown(const std::vector<PlannedStep>& plan, std::string_view root) {
  std::vector<std::string> paths;
  auto addPath = [&paths, root](std::string_view path) {
    std::string relative = belowRoot(path, root);
    if (!relative.empty()) paths.push_back(std::move(relative));
  };
  for (const PlannedStep& step : plan) {
    switch (step.Action) {
      case StepAction::MakeFolder:
      case StepAction::NewFile:
      case StepAction::ReplaceFile:
      case StepAction::EditFile:
        addPath(step.Path);
        break;
      case StepAction::RunCommand:
        if (!step.ToolFolder.empty()) addPath(step.ToolFolder);
        if (!step.Edits.empty()) addPath(step.Edits);
        break;
      case StepAction::KeepFolder:
      case StepAction::FolderNotMade:
      case StepAction::KeepFile:
      case StepAction::FileNotWritten:
        break;
    }
  }
  return paths;
}

template <typename List>
void addOnce(List& list, const std::string& item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// The repository in the root: for each path the run lays down, the first
// element of it that was not there is the run's, whole, and so is what
// appears in a folder on its way that was there. The top-level entries on
// the way are the paths to add; what the folders on the way held before is
// kept out, as is everything in a folder that is a repository of its own.
Repository inTheRoot(const std::vector<std::string>& laidDown, std::string_view root) {
  Repository repository;
  std::vector<std::string> foldersThere;  // on the way and there before, in the order met
  const auto at = [root](const std::string& relative) { return root.empty() ? relative : joinPath(root, relative); };
  for (const std::string& path : laidDown) {
    const std::string top = path.substr(0, path.find('/'));
    std::string prefix;
    for (std::size_t end = 0; end != std::string::npos;) {
      end = path.find('/', prefix.empty() ? 0 : prefix.size() + 1);
      prefix = path.substr(0, end);
      const Before was = before(at(prefix));
      if (was == Before::Nothing) {
        addOnce(repository.Paths, top);
        break;
      }
      // A file that was there, or what cannot be told, is not the run's;
      // nor is a repository of its own.
      const bool ownRepository = was == Before::Folder && before(at(prefix + "/.git")) != Before::Nothing;
      if (was != Before::Folder || ownRepository) {
        if (prefix != top) addOnce(repository.Kept, prefix);
        break;
      }
      addOnce(repository.Paths, top);
      addOnce(foldersThere, prefix);
    }
  }
  for (const std::string& folder : foldersThere) {
    std::vector<std::string> held;
    std::error_code failure;
    for (std::filesystem::directory_iterator entry(at(folder), failure), end; !failure && entry != end;
         entry.increment(failure)) {
      const std::string inside = folder + "/" + entry->path().filename().string();
      if (std::find(foldersThere.begin(), foldersThere.end(), inside) == foldersThere.end()) held.push_back(inside);
    }
    // What cannot be listed cannot be told apart from what the run adds.
    if (failure) held = {folder};
    std::sort(held.begin(), held.end());
    for (const std::string& inside : held) addOnce(repository.Kept, inside);
  }
  // A top-level folder kept out whole has nothing of the run's.
  std::erase_if(repository.Paths, [&repository](const std::string& path) {
    return std::find(repository.Kept.begin(), repository.Kept.end(), path) != repository.Kept.end();
  });
  std::erase_if(repository.Kept, [&repository](const std::string& path) {
    const std::string top = path.substr(0, path.find('/'));
    return std::find(repository.Paths.begin(), repository.Paths.end(), top) == repository.Paths.end();
  });
  return repository;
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
  const bool stepsOfItsOwn = std::any_of(plan.begin(), plan.end(),
                                         [](const PlannedStep& step) { return step.Action != StepAction::RunCommand; });
  std::vector<std::string> toolFolders;
  for (const PlannedStep& step : plan) {
    if (!step.ToolFolder.empty()) toolFolders.push_back(step.ToolFolder);
  }
  if (stepsOfItsOwn || toolFolders.size() != 1) return inTheRoot(pathsLaidDown(plan, root), root);
  // The app's folder is the run's only where it was not there before.
  Repository app{.Folder = toolFolders.front(), .Paths = {}, .Kept = {}};
  const std::string folder = root.empty() ? app.Folder : joinPath(root, belowRoot(app.Folder, root));
  if (before(folder) == Before::Nothing) app.Paths = {"."};
  return app;
}

std::string firstCommitMessage(std::string_view version) {
  return "Projekt angelegt mit projektstart " + std::string(version);
}

std::vector<Step> makeRepository(const Repository& repository, std::string_view version) {
  const std::string message = firstCommitMessage(version);
  const std::string where = folderName(repository);
  std::vector<Step> steps;
  if (repository.Paths.empty()) {
    add(steps, reportFailure("Kein Git-Repository angelegt: ", "was der Lauf anlegt, war schon vor ihm da."));
    return steps;
  }
  // The questions the run asks on its way, each only where the one before
  // let it go on; "git --version" fails only where no git can be started.
  // What commit would take as author and committer comes from the
  // configuration, the variables GIT_AUTHOR_NAME and the like, or what git
  // may make up from the system where that is allowed.
  const auto gitRuns = [] { return !askCommand(kGit, {"--version"}, "", kRepositoryVariables); };
  const auto folderThere = [folder = repository.Folder] { return !isMissing(folder); };
  const auto inWorkTree = [repository] { return gitSays(repository, {"rev-parse", "--is-inside-work-tree"}); };
  const auto knowsWhoCommits = [repository] {
    return gitSays(repository, {"var", "GIT_AUTHOR_IDENT"}) && gitSays(repository, {"var", "GIT_COMMITTER_IDENT"});
  };
  // What the run made, as far as it is there: a failed step may have left
  // out a file, which a plan cannot know. Without a path to add, git would
  // take all of the folder but what is kept out.
  const auto anythingThere = [repository] {
    return std::any_of(repository.Paths.begin(), repository.Paths.end(), [&repository](const std::string& path) {
      return path == "." || !isMissing(repository.Folder.empty() ? path : repository.Folder + "/" + path);
    });
  };
  Command addPaths{.Program = std::string(kGit),
                   .Arguments = {"add", "--"},
                   .Directory = repository.Folder,
                   .WithoutVariables = kRepositoryVariables};
  for (const std::string& path : repository.Paths) {
    if (path != ".") addPaths.PathsIfThere.push_back(addPaths.Arguments.size());
    addPaths.Arguments.push_back(path);
  }
  // Taken as they are named, whatever characters a name of the user's holds.
  for (const std::string& kept : repository.Kept) addPaths.Arguments.push_back(":(exclude,literal)" + kept);
  const Command init{.Program = std::string(kGit),
                     .Arguments = {"init", "-q"},
                     .Directory = repository.Folder,
                     .WithoutVariables = kRepositoryVariables};
  const Command commit{.Program = std::string(kGit),
                       .Arguments = {"commit", "-q", "-m", message},
                       .Directory = repository.Folder,
                       .WithoutVariables = kRepositoryVariables};

  std::size_t asked = add(steps, ask("git im Suchpfad", {.Holds = gitRuns}, true));
  add(steps, reportFailure(
                 "Kein Git-Repository angelegt: ", "git ist nicht im Suchpfad (PATH), das Projekt bleibt, wie es ist.",
                 {.Reads = asked, .Needs = false}));
  if (!repository.Folder.empty()) {
    asked = add(steps, ask(repository.Folder + " da", {.Reads = asked, .Holds = folderThere}, true));
    add(steps, reportFailure("Kein Git-Repository angelegt: ", repository.Folder + " ist nicht da.",
                             {.Reads = asked, .Needs = false}));
  }
  const std::size_t workTree =
      add(steps, ask(where + " in einem Git-Arbeitsbaum", {.Reads = asked, .Holds = inWorkTree}, false));
  add(steps, say("Kein neues Git-Repository: " + where +
                     " liegt schon in einem Git-Arbeitsbaum, dort wird nichts hinzugefügt oder committet.\n",
                 {.Reads = workTree}));
  const std::size_t there = add(steps, ask("etwas da von dem, was der Lauf anlegen sollte",
                                           {.Reads = workTree, .Needs = false, .Holds = anythingThere}, true));
  add(steps, reportFailure("Kein Git-Repository angelegt: ", "nichts von dem, was der Lauf anlegen sollte, ist da.",
                           {.Reads = there, .Needs = false}));
  const std::size_t made = add(
      steps,
      runCommand(init, {there},
                 {.Text = "git im Suchpfad ist und " + where + " in keinem Git-Arbeitsbaum liegt", .Reads = there}));
  const std::size_t added = add(steps, runCommand(addPaths, {made}, {.Text = "git init gelungen ist", .Reads = made}));
  const std::size_t identity =
      add(steps, ask("Git kennt Namen und E-Mail-Adresse", {.Reads = added, .Holds = knowsWhoCommits}, true));
  add(steps, reportFailure("Git-Repository angelegt und die Dateien vorgemerkt, aber kein Commit: ",
                           "Git kennt deinen Namen und deine E-Mail-Adresse nicht. Einstellen mit git config --global "
                           "user.name \"Dein Name\" und git config --global user.email \"du@example.com\", dann "
                           "committen mit " +
                               gitInFolder(repository, "commit -m \"" + message + "\""),
                           {.Reads = identity, .Needs = false}));
  const std::size_t committed = add(
      steps,
      runCommand(commit, {identity},
                 {.Text = "git add gelungen ist und Git den Namen und die E-Mail-Adresse kennt", .Reads = identity}));
  add(steps, say("Git-Repository angelegt" + (repository.Folder.empty() ? std::string() : " in " + repository.Folder) +
                     ", erster Commit: \"" + message + "\".\n",
                 {.Reads = committed}));
  return steps;
}
