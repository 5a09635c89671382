#include "tagging/stand_in_name.h"

#include <string_view>
#include <type_traits>

namespace fenmarrow {
namespace {

constexpr std::size_t kMaxBase = 8;
constexpr std::size_t kMaxExtension = 3;

// A character that an 8.3 name may hold as Windows and Samba make them.
bool IsShortNameChar(NativeChar c) {
  const auto unit = static_cast<std::make_unsigned_t<NativeChar>>(c);
  if ((unit >= 'A' && unit <= 'Z') || (unit >= '0' && unit <= '9')) return true;
  constexpr std::string_view kSpecials = "!#$%&'()-@^_`{}~";
  return unit < 0x80 && kSpecials.find(static_cast<char>(unit)) != std::string_view::npos;
}

bool AllShortNameChars(NativeStringView part) {
  for (NativeChar c : part) {
    if (!IsShortNameChar(c)) return false;
  }
  return true;
}

}  // namespace

bool LooksLikeStandInName(NativeStringView name) {
  NativeStringView base = name;
  NativeStringView extension;
  if (const std::size_t dot = name.find(NativeChar('.')); dot != NativeStringView::npos) {
    base = name.substr(0, dot);
    extension = name.substr(dot + 1);
    if (extension.empty() || extension.size() > kMaxExtension) return false;
  }
  if (base.empty() || base.size() > kMaxBase) return false;
  // A second dot lands in the extension, where it is no short-name character.
  if (!AllShortNameChars(base) || !AllShortNameChars(extension)) return false;
  const std::size_t tilde = base.find(NativeChar('~'));
  return tilde != NativeStringView::npos && tilde + 1 < base.size();
}

}  // namespace fenmarrow
