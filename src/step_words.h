#pragma once
/// A step of the plan (planner.h) in the German words that a run's progress
/// (progress.h) shows for it: a command as what it does for the project,
/// such as "Backend: Pakete installieren (express, dotenv, …)"; a folder,
/// file or edit as the plan's own line shows it. A command this program
/// does not know otherwise shows as its words.

#include <string>
#include <string_view>

#include "planner.h"

std::string progressWords(const PlannedStep& step, std::string_view root);
