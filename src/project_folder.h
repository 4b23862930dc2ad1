#pragma once
/// The project's own folder, as `projektstart NAME` names it: the run makes
/// ./NAME where it is missing and works in it from then on, so that the
/// lock, the questions, the guard and every step are those of a run started
/// there. A folder that holds files is the guard's to speak for, as the
/// current folder is.
///
/// A plan makes nothing: where NAME is missing it is planned in an empty
/// folder of its own below the temporary folder, which it removes again,
/// so that every path of the plan is one that a run in the new folder would
/// find missing.
///
/// A folder made here that the run leaves before its steps begin (the
/// questions end without an answer, a stop signal, a misuse) is removed
/// again where it is still empty, by every way out (signals.h); the plan's
/// folder always is.

#include <optional>
#include <string>

#include "stopping.h"

class ProjectFolder {
 public:
  ProjectFolder() = default;
  ~ProjectFolder();
  ProjectFolder(const ProjectFolder&) = delete;
  ProjectFolder& operator=(const ProjectFolder&) = delete;

  /// Makes `name` where it is missing (not for a `plan`) and goes into it;
  /// the failure names the folder and the reason.
  Failure enter(const std::string& name, bool plan);

  /// True when the folder was missing: the run makes it, the plan says so.
  [[nodiscard]] bool isNew() const { return madeNew; }

  /// The project's steps begin: a folder made for them stays, empty or not.
  void keep();

 private:
  std::string stand;  // the empty folder a plan stands in, removed at the end
  std::string made;   // the folder made for the run, absolute, until it is kept
  bool madeNew = false;
};
