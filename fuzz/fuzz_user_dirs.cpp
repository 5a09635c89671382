// The XDG user-dirs parser on any file text: it never crashes, every folder
// it names is absolute and one line's, and a plain line names its folder
// exactly.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "safety/system_folders.h"

namespace fenmarrow {
namespace {

constexpr std::string_view kHome = "/home/ann";

void CheckAnyText(const std::string& text) {
  const std::size_t lines =
      static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  const std::vector<std::string> folders = ParseUserDirs(text, kHome);
  Check(folders.size() <= lines, "more folders than lines", text);
  for (const std::string& folder : folders) {
    Check(!folder.empty() && folder[0] == '/', "a folder that is not absolute", text);
    Check(folder.find('\n') == std::string::npos, "a folder across lines", text);
  }
}

// XDG_<NAME>_DIR="$HOME/<path>": the folder is $HOME/<path>, byte for byte.
void CheckPlainLine(FuzzedDataProvider& input) {
  std::string path;
  for (char c : input.ConsumeRandomLengthString(40)) {
    if (c != '"' && c != '\\' && c != '\n') path.push_back(c);
  }
  const std::string text = "XDG_PICTURES_DIR=\"$HOME/" + path + "\"\n";
  const std::vector<std::string> folders = ParseUserDirs(text, kHome);
  if (path.empty()) {
    Check(folders.empty(), "$HOME itself named a folder", text);
  } else {
    Check(folders.size() == 1 && folders[0] == std::string(kHome) + "/" + path,
          "a plain line read otherwise", text);
  }
}

}  // namespace
}  // namespace fenmarrow

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool()) {
    fenmarrow::CheckPlainLine(input);
  } else {
    fenmarrow::CheckAnyText(input.ConsumeRemainingBytesAsString());
  }
  return 0;
}
