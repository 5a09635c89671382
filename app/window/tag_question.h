// Whether a click should ask before it tags, and what it asks: a program
// started in the wrong folder (Downloads, the Desktop) would otherwise
// rename every folder there at once. A real picture library, whose sets
// hold pictures and videos, is never asked. Neither Qt nor windows.h here.
#pragma once

#include "app/window/reasons.h"

#include <cstdint>
#include <string>
#include <vector>

#include "safety/user_place.h"
#include "tagging/set_plan.h"

namespace fenmarrow {

// The answer to the question, from its three buttons 是 / 否 / 预览….
enum class AskAnswer {
  kYes,      // tag them
  kNo,       // rename nothing
  kPreview,  // rename nothing, open the preview
};

// What the question is decided by.
struct TagFacts {
  std::int32_t to_rename = 0;   // sets the click would rename
  std::int32_t with_media = 0;  // of those, the ones holding a picture or a video
  UserPlace place = UserPlace::kNone;
  // Every set read whole, renamed or already tagged, and those of them
  // holding a picture or a video; 0 sets: not counted.
  std::int32_t sets = 0;
  std::int32_t sets_with_media = 0;
};

// Counts one set of the pass, as planned: read whole, and to be renamed or
// not. (Summer, 2 pictures, to rename) → to_rename + 1, with_media + 1,
// sets + 1, sets_with_media + 1; (a name shown under a stand-in, unread) →
// nothing.
void CountSet(const SetPlan& plan, TagFacts& facts);

// Whether to ask: something would be renamed, and fewer than half of it
// holds a picture or a video (and, where the sets were counted, fewer than
// half of all sets: a picture library with one new empty folder is a
// picture library), or the library is the Desktop, Downloads or Documents
// itself. {40, 3, kNone} → true; {40, 20, kNone} → false; {2, 2, kDesktop}
// → true; {0, 0, kDesktop} → false; {1, 0, kNone, 40 sets, 39 with media}
// → false.
bool ShouldAsk(const TagFacts& facts);

// Whether the question is settled as not asked before every set is read:
// whatever the `unread` sets hold, ShouldAsk will be false. The renames can
// begin then. ({30, 30, kNone, 30, 30}, 20 unread) → true; ({5, 5, ...}, 20)
// → false; (anything in the Desktop, …) → false until nothing is unread.
bool SureNotToAsk(const TagFacts& facts, std::int32_t unread);

// The question, u"" when there is none: why, then whether to go on.
// {40, 3, kNone} → u"要加标签的 40 个文件夹中，只有 3 个含有图片或视频。仍要为
// 这 40 个文件夹加标签吗？"; {5, 5, kDesktop} → u"这个文件夹是你的桌面。仍要为这 5
// 个文件夹加标签吗？"; {1, 0, kNone} → u"要加标签的只有 1 个文件夹，其中没有图片或
// 视频。仍要为它加标签吗？"
std::u16string TagQuestionText(const TagFacts& facts);

// What the command line, which does not ask, prints on standard error before
// it goes on, in `language`; u"" when the window would not ask.
// ({40, 3, kNone}, kEnglish) → u"fenmarrow: only 3 of the 40 folders to tag
// hold a picture or a video; tagging them all the same\n"; in kChinese
// u"fenmarrow: 要加标签的 40 个文件夹中，只有 3 个含有图片或视频。已全部加上标签。\n"
std::u16string TagWarningLine(const TagFacts& facts, Language language);

// The question's buttons in the order shown, by name (as the box log
// records the answer) and as labelled, with the letter that presses each
// from the keyboard, as Chinese Windows labels its own: 是(Y), 否(N).
inline constexpr std::u16string_view kAskYesText = u"是";
inline constexpr std::u16string_view kAskNoText = u"否";
inline constexpr std::u16string_view kAskPreviewText = u"预览…";
inline constexpr std::u16string_view kAskYesLabel = u"是(&Y)";
inline constexpr std::u16string_view kAskNoLabel = u"否(&N)";
inline constexpr std::u16string_view kAskPreviewLabel = u"预览(&P)…";

// The name of the button that gave `answer`, as the box log records it.
// kPreview → u"预览…".
std::u16string_view AnswerText(AskAnswer answer);

}  // namespace fenmarrow
