#pragma once
/// The set of template texts the generators' steps carry. The program has
/// one, compiled in; the update's end-to-end tests build a second program
/// from the same sources with PROJEKTSTART_ALTERED_TEMPLATES, whose steps
/// carry texts changed in known lines (tests/update), so that a project
/// made by the one can be updated by the other. That program is never
/// installed.

#include <functional>

#include "steps.h"

#ifdef PROJEKTSTART_ALTERED_TEMPLATES
#include "altered_templates.h"
#else
/// Takes `generator`'s steps with `steps`.
inline void withTemplateSet(Steps& steps, const std::function<void(Steps&)>& generator) { generator(steps); }

/// Called after each file that an update writes or removes.
inline void afterUpdateFile() {}
#endif
