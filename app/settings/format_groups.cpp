/*
 * Holds the fixed table of format groups and converts between a group's checked state and a
 * counting rule. A group's extensions go into the rule's extra_videos or extra_pictures list,
 * chosen by its videos flag. CountsGroup reads that list and WithGroup edits a copy of it.
 * Extensions that belong to no group are never touched.
 */
#include "app/settings/format_groups.h"

#include <algorithm>
#include <string>
#include <vector>

namespace fenmarrow {
namespace {

constexpr std::string_view kHeic[] = {"heic", "heif"};
constexpr std::string_view kAvif[] = {"avif"};
constexpr std::string_view kJpegXl[] = {"jxl"};
constexpr std::string_view kJfif[] = {"jfif"};
constexpr std::string_view kRaw[] = {"cr2", "cr3", "nef", "arw", "dng", "raf", "orf", "rw2"};
constexpr std::string_view kVideos[] = {"m4v", "3gp", "mts", "m2ts"};

// The order of this table is the order FormatGroups hands out. Only the last group's extensions go
// to the videos list.
constexpr FormatGroup kGroups[] = {
    {Say::kGroupHeic, false, kHeic},     {Say::kGroupAvif, false, kAvif},
    {Say::kGroupJpegXl, false, kJpegXl}, {Say::kGroupJfif, false, kJfif},
    {Say::kGroupRaw, false, kRaw},       {Say::kGroupVideos, true, kVideos},
};

// This is the writable form of the list choice CountsGroup makes inline. Both must pick the same
// list for a group, or a checkbox would read one list and change the other.
std::vector<std::string>& KindOf(CountingRule& rule, const FormatGroup& group) {
  return group.videos ? rule.extra_videos : rule.extra_pictures;
}

bool Holds(const std::vector<std::string>& extensions, std::string_view extension) {
  return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

}  // namespace

std::span<const FormatGroup> FormatGroups() { return kGroups; }

bool CountsGroup(const CountingRule& rule, const FormatGroup& group) {
  const std::vector<std::string>& extensions =
      group.videos ? rule.extra_videos : rule.extra_pictures;
  // The group counts only when every one of its extensions is present. With {"heic"} alone,
  // HEIC/HEIF reads as unchecked, so checking it adds just "heif".
  return std::all_of(group.extensions.begin(), group.extensions.end(),
                     [&](std::string_view extension) { return Holds(extensions, extension); });
}

CountingRule WithGroup(CountingRule rule, const FormatGroup& group, bool on) {
  std::vector<std::string>& extensions = KindOf(rule, group);
  for (const std::string_view extension : group.extensions) {
    const bool held = Holds(extensions, extension);
    // The Holds check keeps the list free of repeats. New entries go at the end: {"heic", "x3f"}
    // with HEIC/HEIF on gives {"heic", "x3f", "heif"}.
    if (on && !held) extensions.emplace_back(extension);
    // std::erase removes every copy of the extension, so a repeat written by hand into the file
    // goes as well.
    if (!on && held) std::erase(extensions, std::string(extension));
  }
  return rule;
}

}  // namespace fenmarrow
