#pragma once
/// The set of template texts the generators' steps carry. The program has
/// one, compiled in; the update's end-to-end tests build a second program
/// from the same sources with PROJEKTSTART_ALTERED_TEMPLATES, which changes
/// the generators' lists (tests/update): texts changed in known lines, a
/// step left out, one added, so that a project made by the one can be
/// updated by the other. That program is never installed.

#include <vector>

#include "steps.h"

#ifdef PROJEKTSTART_ALTERED_TEMPLATES
#include "altered_templates.h"
#else
/// A generator's steps with this set's texts.
inline std::vector<Step> withTemplateSet(std::vector<Step> steps) { return steps; }

/// Called after each file that an update writes or removes.
inline void afterUpdateFile() {}
#endif
