/*
 * Tallies each planned set into a TagFacts (CountSet), decides from those counts whether a click
 * asks before tagging (ShouldAsk), and lets renames start early once no unread set could change
 * that (SureNotToAsk). TagQuestionText builds the window's Chinese question and TagWarningLine the
 * command line's warning from the same facts. Both return u"" whenever ShouldAsk is false.
 * AnswerText turns a button's answer into the name the box log records.
 */
#include "app/window/tag_question.h"

#include "app/window/reasons.h"
#include "app/window/window_texts.h"

namespace fenmarrow {
namespace {

struct PlaceText {
  UserPlace place;
  Say text;  // a whole sentence
};

// The user's own folders asked about whatever their sets hold; a place not listed here, such as
// kNone, makes TextOf return nullptr.
constexpr PlaceText kPlaceTexts[] = {
    {UserPlace::kDesktop, Say::kDesktop},
    {UserPlace::kDownloads, Say::kDownloads},
    {UserPlace::kDocuments, Say::kDocuments},
};

const PlaceText* TextOf(UserPlace place) {
  for (const PlaceText& text : kPlaceTexts) {
    if (text.place == place) return &text;
  }
  return nullptr;
}

// "Few" means strictly fewer than half, doubled in 64 bits so large counts cannot overflow: 20 of
// 40 gives 40 < 40, false, so no question. With sets == 0 the sets were not counted, and only the
// first test decides.
bool FewHoldMedia(const TagFacts& facts) {
  const bool few_renamed = static_cast<std::int64_t>(facts.with_media) * 2 < facts.to_rename;
  const bool few_of_all =
      facts.sets == 0 || static_cast<std::int64_t>(facts.sets_with_media) * 2 < facts.sets;
  return few_renamed && few_of_all;
}

// How few of the sets to tag hold a picture or a video, saying which sets
// are counted: those the click would rename.
std::u16string MediaSentence(const TagFacts& facts, Language language) {
  if (facts.with_media == 0) {
    if (facts.to_rename == 1) return std::u16string(Text(Say::kMediaNoneOfOne).In(language));
    return Fill(Text(Say::kMediaNoneOfMany).In(language), {DecimalText(facts.to_rename)});
  }
  if (facts.with_media == 1)
    return Fill(Text(Say::kMediaOneOfMany).In(language), {DecimalText(facts.to_rename)});
  return Fill(Text(Say::kMediaFewOfMany).In(language),
              {DecimalText(facts.to_rename), DecimalText(facts.with_media)});
}

}  // namespace

void CountSet(const SetPlan& plan, TagFacts& facts) {
  // Counts of a set that was not read, or not read whole, say nothing.
  const SetScan* scan = WholeScan(plan);
  if (scan == nullptr) return;
  const bool media = scan->pictures > 0 || scan->videos > 0;
  ++facts.sets;
  if (media) ++facts.sets_with_media;
  // Sets counted before this check include those already tagged, so one new empty folder among 40
  // read sets cannot make few_of_all true.
  if (!ChangesName(plan)) return;
  ++facts.to_rename;
  if (media) ++facts.with_media;
}

bool SureNotToAsk(const TagFacts& facts, std::int32_t unread) {
  if (TextOf(facts.place) != nullptr) return false;
  // The unread sets may all be to rename and hold nothing.
  const std::int64_t most_to_rename = static_cast<std::int64_t>(facts.to_rename) + unread;
  const std::int64_t most_sets = static_cast<std::int64_t>(facts.sets) + unread;
  // Either count reaching half with every unread set assumed empty and to rename settles it:
  // {30,30,…,30,30} with 30 unread gives 60 >= 60, true.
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
  if (const PlaceText* place = TextOf(facts.place)) text += Text(place->text).chinese;
  const bool few = FewHoldMedia(facts);
  if (few) text += MediaSentence(facts, Language::kChinese);
  // With one set, kAskOne follows the media sentence; kAskOneInPlace follows a text that named
  // only the place.
  if (facts.to_rename == 1) {
    return text + std::u16string(Text(few ? Say::kAskOne : Say::kAskOneInPlace).chinese);
  }
  return text + Fill(Text(Say::kAskMany).chinese, {DecimalText(facts.to_rename)});
}

std::u16string TagWarningLine(const TagFacts& facts, Language language) {
  if (!ShouldAsk(facts)) return u"";
  std::u16string said;
  // Chinese sentences carry their own end punctuation, so they are joined directly; English ones
  // are joined with "; ".
  const std::u16string joint = language == Language::kChinese ? u"" : u"; ";
  if (const PlaceText* place = TextOf(facts.place)) said += Text(place->text).In(language);
  if (FewHoldMedia(facts)) {
    if (!said.empty()) said += joint;
    said += MediaSentence(facts, language);
  }
  return Fill(Text(Say::kTaggedAnyway).In(language), {said});
}

std::u16string_view AnswerText(AskAnswer answer) {
  switch (answer) {
    case AskAnswer::kYes:
      return kAskYesText;
    case AskAnswer::kPreview:
      return kAskPreviewText;
    case AskAnswer::kNo:
      break;
  }
  return kAskNoText;
}

}  // namespace fenmarrow
