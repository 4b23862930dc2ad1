// Reads one JSON document from standard input and prints it in the program's
// written form, or prints the decoder's failure to standard error and exits
// with status 1. The reference check feeds it documents it generates.

#include <cstdio>
#include <exception>
#include <iostream>
#include <iterator>
#include <string>

#include "json_read.h"
#include "json_written_form.h"

namespace {

int reencode() {
  std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  nlohmann::json document;
  if (auto failure = decodeJsonObject(input, document)) {
    std::cerr << "reencode: " << *failure << '\n';
    return 1;
  }
  std::string text;
  if (auto failure = encodeWrittenForm(document, text)) {
    std::cerr << "reencode: " << *failure << '\n';
    return 1;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main() {
  try {
    return reencode();
  } catch (const std::exception& error) {
    // Reading standard input or a string allocation failed.
    std::cerr << "reencode: " << error.what() << '\n';
    return 1;
  }
}
