// The manifest editor over any bytes.
//
// Reading either fails cleanly, with a text, or gives a document whose
// written form reads back to the same document and writes the same bytes
// again. Where the three edits can run (the document is an object with a
// "scripts" object), they run on a real file: the file then reads back as
// the first document with exactly the three entries set, and running the
// edits again leaves every byte as it is.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "json_read.h"
#include "json_written_form.h"
#include "manifest.h"

namespace {

using nlohmann::json;

// Documents compared without recursion, as they may nest deeply.
// Numbers compare by the bits of their double, so 0 and -0 differ; an
// integer (the port an edit sets) equals the double of the same value.
bool sameDocument(const json& left, const json& right) {
  std::vector<std::pair<const json*, const json*>> pending{{&left, &right}};
  while (!pending.empty()) {
    auto [a, b] = pending.back();
    pending.pop_back();
    if (a->is_number() && b->is_number()) {
      if (std::bit_cast<std::uint64_t>(a->get<double>()) != std::bit_cast<std::uint64_t>(b->get<double>()))
        return false;
      continue;
    }
    if (a->type() != b->type()) return false;
    if (a->is_object()) {
      if (a->size() != b->size()) return false;
      for (auto x = a->begin(), y = b->begin(); x != a->end(); ++x, ++y) {
        if (x.key() != y.key()) return false;
        pending.emplace_back(&*x, &*y);
      }
    } else if (a->is_array()) {
      if (a->size() != b->size()) return false;
      for (std::size_t i = 0; i < a->size(); ++i) pending.emplace_back(&(*a)[i], &(*b)[i]);
    } else if (*a != *b) {
      return false;
    }
  }
  return true;
}

// How deep `document` nests: 1 for an object of scalars.
std::size_t depthOf(const json& document) {
  std::size_t deepest = 0;
  std::vector<std::pair<const json*, std::size_t>> pending{{&document, 0}};
  while (!pending.empty()) {
    auto [value, depth] = pending.back();
    pending.pop_back();
    if (!value->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    for (const json& member : *value) pending.emplace_back(&member, depth + 1);
  }
  return deepest;
}

// The written form indents every line by its depth, so its size grows with
// the square of the depth. Deeper documents are only read (the unit tests
// write the deepest one once).
constexpr std::size_t kDeepestWritten = 300;

std::string encoded(const json& document) {
  std::string text;
  if (auto failure = encodeWrittenForm(document, text)) fuzz::finding("a decoded document does not encode", *failure);
  return text;
}

json decoded(std::string_view text, std::string_view what) {
  json document;
  if (auto failure = decodeJsonObject(text, document)) fuzz::finding(what, *failure + "\n" + std::string(text));
  return document;
}

void writeWhole(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  fuzz::check(out.good(), "cannot write the manifest");
}

// The first 16 bytes, when there are that many, give the two ports; the
// rest is the manifest.
std::int64_t takePort(const std::uint8_t*& data, std::size_t& size) {
  std::uint64_t bits = 0;
  if (size >= 8) {
    std::memcpy(&bits, data, 8);
    data += 8;
    size -= 8;
  }
  return static_cast<std::int64_t>(bits);
}

void runEdits(const std::string& manifest, std::int64_t backendPort, std::int64_t frontendPort) {
  modifyPackageJSONProxy(manifest, backendPort);
  modifyPackageJSONStartScript(manifest);
  modifyPackageJSONPort(manifest, frontendPort);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Raw bytes first: the whole input is also tried as a manifest.
  const std::string_view whole(reinterpret_cast<const char*>(data), size);
  json first;
  Failure failure = decodeJsonObject(whole, first);
  if (failure) {
    fuzz::check(!failure->empty(), "a decoding failure without a text");
  } else if (depthOf(first) <= kDeepestWritten) {
    const std::string text = encoded(first);
    const json again = decoded(text, "the written form does not read back");
    fuzz::check(sameDocument(first, again), "the written form reads back to another document", text);
    fuzz::check(encoded(again) == text, "writing the written form again changes it", text);
  }

  const std::int64_t backendPort = takePort(data, size);
  const std::int64_t frontendPort = takePort(data, size);
  const std::string_view manifest(reinterpret_cast<const char*>(data), size);
  json document;
  if (decodeJsonObject(manifest, document) || depthOf(document) > kDeepestWritten) return 0;
  auto scripts = document.find("scripts");
  if (scripts == document.end() || !scripts->is_object()) return 0;  // the edits would stop the program

  static const std::string frontend = [] {
    std::string dir = fuzz::scratchDir() + "/frontend";
    std::filesystem::create_directory(dir);
    return dir;
  }();
  const std::string path = frontend + "/package.json";
  writeWhole(path, manifest);
  runEdits(path, backendPort, frontendPort);
  const std::string once = support::readFile(path);
  json edited = decoded(once, "the edited manifest does not read back");

  // The three entries, then everything else as it was.
  fuzz::check(edited["proxy"] == "http://localhost:" + std::to_string(backendPort), "proxy", once);
  fuzz::check(edited["scripts"]["start"] == "BROWSER=None react-scripts start", "scripts.start", once);
  fuzz::check(edited["port"].is_number() && edited["port"].get<double>() == static_cast<double>(frontendPort), "port",
              once);
  document["proxy"] = edited["proxy"];
  document["scripts"]["start"] = edited["scripts"]["start"];
  document["port"] = edited["port"];
  fuzz::check(sameDocument(document, edited), "the edits changed more than their three entries", once);

  runEdits(path, backendPort, frontendPort);
  fuzz::check(support::readFile(path) == once, "running the edits again changed the manifest", once);
  fuzz::check(std::distance(std::filesystem::directory_iterator(frontend), std::filesystem::directory_iterator()) == 1,
              "a temporary file was left beside the manifest");
  return 0;
}
