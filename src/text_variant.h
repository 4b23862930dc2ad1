#pragma once
/// A text written as its changes to another: a variant of a template is its
/// base text and a table of whole-line changes, applied once, when the
/// program is compiled. Each change names a line of the base exactly and
/// says how many of the base's lines are that line; a change that meets
/// another number of lines stops the build, so a variant cannot drift from
/// its base unseen. The result is a constant like any other template, and
/// its golden file pins it.
///
///   inline constexpr auto kChanges = std::to_array<text_variant::LineChange>({
///       text_variant::replace("\t# React-Build kopieren", "\t# Vite-Build kopieren"),
///       text_variant::insertAfter("frontend/node_modules", "frontend/dist"),
///       text_variant::drop("\t\t&& echo \"        expires off;\" ..."),
///   });
///   inline constexpr auto kVariantText = text_variant::variantOf<Base, kChanges>();
///   inline constexpr std::string_view Variant = kVariantText.view();

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace text_variant {

enum class Edit {
  kReplace,      // the line gives way to `lines`
  kInsertAfter,  // `lines` follow the line, which stays
  kDrop,         // the line goes, with its line end
};

/// One change of a variant: what is done where the base has `line`.
struct LineChange {
  Edit edit;
  std::string_view line;   // a whole line of the base, without its line end
  std::string_view lines;  // one or more lines, joined by "\n", without a last line end
  std::size_t times;       // how many lines of the base are `line`
};

constexpr LineChange replace(std::string_view line, std::string_view lines, std::size_t times = 1) {
  return {.edit = Edit::kReplace, .line = line, .lines = lines, .times = times};
}

constexpr LineChange insertAfter(std::string_view line, std::string_view lines, std::size_t times = 1) {
  return {.edit = Edit::kInsertAfter, .line = line, .lines = lines, .times = times};
}

constexpr LineChange drop(std::string_view line, std::size_t times = 1) {
  return {.edit = Edit::kDrop, .line = line, .lines = {}, .times = times};
}

/// No change failed to match.
inline constexpr std::size_t kEveryChangeMatches = static_cast<std::size_t>(-1);

/// What applying a table of changes gave.
struct Outcome {
  std::size_t size = 0;                          // the variant's length in bytes
  std::size_t mismatched = kEveryChangeMatches;  // the first change that met another number of lines
};

namespace detail {

// The line of `text` that begins at `start`, without its line end.
constexpr std::string_view lineAt(std::string_view text, std::size_t start) {
  const std::size_t end = text.find('\n', start);
  return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// The first change that names `line`, or changes.size().
constexpr std::size_t changeOf(std::span<const LineChange> changes, std::string_view line) {
  std::size_t which = 0;
  while (which < changes.size() && changes[which].line != line) ++which;
  return which;
}

}  // namespace detail

/// Applies `changes` to `base` line by line, each line of the base by the
/// first change that names it, and writes the variant to `out` unless it is
/// null (it must hold Outcome::size bytes). The lines are joined as the
/// base's are: a dropped line takes one line end with it, the one before it
/// where it is the last line.
constexpr Outcome applyChanges(std::string_view base, std::span<const LineChange> changes, char* out = nullptr) {
  Outcome outcome;
  bool first = true;
  auto put = [&](std::string_view text) {
    if (out != nullptr) {
      for (std::size_t i = 0; i < text.size(); ++i) out[outcome.size + i] = text[i];
    }
    outcome.size += text.size();
  };
  auto putLine = [&](std::string_view line) {
    if (!first) put("\n");
    put(line);
    first = false;
  };
  // How many lines each change met (only the first change that names a line
  // meets it), and last how many no change names.
  auto* met = new std::size_t[changes.size() + 1];
  for (std::size_t i = 0; i <= changes.size(); ++i) met[i] = 0;
  for (std::size_t start = 0; start <= base.size();) {
    const std::string_view line = detail::lineAt(base, start);
    const std::size_t which = detail::changeOf(changes, line);
    ++met[which];
    if (which == changes.size()) {
      putLine(line);
    } else if (changes[which].edit == Edit::kReplace) {
      putLine(changes[which].lines);
    } else if (changes[which].edit == Edit::kInsertAfter) {
      putLine(line);
      putLine(changes[which].lines);
    }
    start += line.size() + 1;
  }
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (met[i] != changes[i].times) {
      outcome.mismatched = i;
      break;
    }
  }
  delete[] met;
  return outcome;
}

/// A text made at compile time, kept in the program like a string literal.
template <std::size_t N>
struct FixedText {
  std::array<char, N> chars{};
  [[nodiscard]] constexpr std::string_view view() const { return {chars.data(), N}; }
};

/// Stops the build where a variant's change at `Place` (counted from 0) of
/// its table meets another number of lines than it says; the compiler's
/// message names this template with the place.
template <std::size_t Place>
struct ChangeThatMeetsAnotherNumberOfLines {
  static_assert(Place == kEveryChangeMatches,
                "a change of this variant meets another number of lines of its base than it says");
  static constexpr bool kNone = true;
};

/// `Base` with `Changes` (an array of LineChange) applied; a change that
/// meets another number of lines than it says stops the build here.
template <const std::string_view& Base, const auto& Changes>
consteval auto variantOf() {
  constexpr Outcome outcome = applyChanges(Base, Changes);
  static_assert(ChangeThatMeetsAnotherNumberOfLines<outcome.mismatched>::kNone);
  FixedText<outcome.size> text;
  applyChanges(Base, Changes, text.chars.data());
  return text;
}

}  // namespace text_variant
