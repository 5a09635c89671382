#include "app/window/tag_question.h"

#include "app/window/window_texts.h"

namespace fenmarrow {
namespace {

struct PlaceText {
  UserPlace place;
  std::u16string_view chinese;  // a whole sentence
  std::u16string_view english;
};

constexpr PlaceText kPlaceTexts[] = {
    {UserPlace::kDesktop, u"这个文件夹是你的桌面。", u"this folder is your desktop"},
    {UserPlace::kDownloads, u"这个文件夹是你的“下载”文件夹。", u"this folder is your Downloads"},
    {UserPlace::kDocuments, u"这个文件夹是你的“文档”文件夹。", u"this folder is your Documents"},
};

const PlaceText* TextOf(UserPlace place) {
  for (const PlaceText& text : kPlaceTexts) {
    if (text.place == place) return &text;
  }
  return nullptr;
}

bool FewHoldMedia(const TagFacts& facts) {
  const bool few_renamed = static_cast<std::int64_t>(facts.with_media) * 2 < facts.to_rename;
  const bool few_of_all =
      facts.sets == 0 || static_cast<std::int64_t>(facts.sets_with_media) * 2 < facts.sets;
  return few_renamed && few_of_all;
}

std::u16string MediaSentence(const TagFacts& facts) {
  const std::u16string sets = u"这里的 " + DecimalText(facts.to_rename) + u" 个文件夹";
  if (facts.with_media == 0)
    return sets + (facts.to_rename == 1 ? u"不含" : u"都不含") + u"图片或视频。";
  return sets + u"中只有 " + DecimalText(facts.with_media) + u" 个含有图片或视频。";
}

std::u16string MediaEnglish(const TagFacts& facts) {
  if (facts.to_rename == 1) return u"the one folder to tag holds no picture or video";
  const std::u16string sets = DecimalText(facts.to_rename) + u" folders to tag";
  if (facts.with_media == 0) return u"none of the " + sets + u" holds a picture or a video";
  return u"only " + DecimalText(facts.with_media) + u" of the " + sets +
         (facts.with_media == 1 ? u" holds" : u" hold") + u" a picture or a video";
}

}  // namespace

void CountSet(const SetPlan& plan, TagFacts& facts) {
  // Counts of a set that was not read, or not read whole, say nothing.
  const SetScan* scan = WholeScan(plan);
  if (scan == nullptr) return;
  const bool media = scan->pictures > 0 || scan->videos > 0;
  ++facts.sets;
  if (media) ++facts.sets_with_media;
  if (!ChangesName(plan)) return;
  ++facts.to_rename;
  if (media) ++facts.with_media;
}

bool SureNotToAsk(const TagFacts& facts, std::int32_t unread) {
  if (TextOf(facts.place) != nullptr) return false;
  // The unread sets may all be to rename and hold nothing.
  const std::int64_t most_to_rename = static_cast<std::int64_t>(facts.to_rename) + unread;
  const std::int64_t most_sets = static_cast<std::int64_t>(facts.sets) + unread;
  return static_cast<std::int64_t>(facts.with_media) * 2 >= most_to_rename ||
         static_cast<std::int64_t>(facts.sets_with_media) * 2 >= most_sets;
}

bool ShouldAsk(const TagFacts& facts) {
  if (facts.to_rename <= 0) return false;
  return FewHoldMedia(facts) || TextOf(facts.place) != nullptr;
}

std::u16string TagQuestionText(const TagFacts& facts) {
  if (!ShouldAsk(facts)) return u"";
  std::u16string text;
  if (const PlaceText* place = TextOf(facts.place)) text += place->chinese;
  if (FewHoldMedia(facts)) text += MediaSentence(facts);
  return text + u"仍要为这 " + DecimalText(facts.to_rename) + u" 个文件夹加标签吗？";
}

std::u16string TagWarningLine(const TagFacts& facts) {
  if (!ShouldAsk(facts)) return u"";
  std::u16string chinese;
  std::u16string english;
  if (const PlaceText* place = TextOf(facts.place)) {
    chinese += place->chinese;
    english += place->english;
  }
  if (FewHoldMedia(facts)) {
    chinese += MediaSentence(facts);
    english += (english.empty() ? u"" : u"; ") + MediaEnglish(facts);
  }
  return u"fenmarrow: " + chinese + u" / " + english + u"; tagging them all the same\n";
}

}  // namespace fenmarrow
