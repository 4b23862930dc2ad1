#pragma once
/// How a run writes a file: replaced whole each time, or only where nothing
/// is at its path (a file the user may keep as their own). On its own, so
/// that what names a write's mode need not see every text of the program.

enum class WriteMode { kReplaced, kWhereMissing };
