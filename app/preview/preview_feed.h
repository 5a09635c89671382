// What a click would do to each subfolder of the library, read without
// renaming anything: the rows of the preview window, and the counts the
// window asks about before it tags a folder that does not look like a
// picture library. The reading runs on a thread of its own and hands its
// rows over in list order. Neither Qt nor windows.h here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/library.h"
#include "pass/pass_report.h"

namespace fenmarrow {

class ThreadGroup;

// One subfolder of the library, as the preview lists it.
struct PreviewRow {
  std::u16string folder;    // the subfolder's name as on disk, for display
  std::u16string new_name;  // "" when it keeps its name
  // nullopt when the folder is not read (hidden, a link, a folder the system
  // relies on, a name that is no text) or could not be read whole.
  std::optional<std::int32_t> pictures, videos;
  std::optional<std::int64_t> bytes;
  std::u16string size_text;  // FormatSizeText of bytes; "" when not read
  std::u16string reason;     // why it keeps its name (Chinese); "" when it will be renamed
  // A set's fate as the pass gives it; a folder that is no set is left alone.
  using Fate = SetFate;
  Fate fate = Fate::kLeftAlone;
};

class PreviewFeed {
 public:
  // Starts reading `library` at once on a thread of its own. `wake` is called
  // from that thread whenever rows or the end can be taken, once until the
  // next Take; it must only post to the window's thread (PostMessageW, a
  // queued Qt call). It is never called once the destructor has returned.
  // ({kEntered, "/sets"} holding Summer with 1 picture of 10 bytes) → once
  // Take().progress.finished, its rows are {Summer, "Summer [1P-10 B]", 1, 0,
  // 10, "10 B", "", kRenamed}.
  PreviewFeed(const BaseFolderState& library, std::function<void()> wake);
  // Stops at once, never blocks on a hung listing: a reader still blocked
  // after kCloseWait is left behind to end with the process, as a closing
  // window leaves the pass's.
  ~PreviewFeed();
  PreviewFeed(const PreviewFeed&) = delete;
  PreviewFeed& operator=(const PreviewFeed&) = delete;

  struct Progress {
    std::int32_t read = 0;   // rows handed over so far (taken or not)
    std::int32_t total = 0;  // subfolders listed
    bool finished = false;   // every row is there, or nothing could be read
    // Why nothing could be read, in Chinese: a library that was not entered,
    // one the pass refuses, one that cannot be listed; "" otherwise.
    std::u16string problem;
    // What the settings file made of the counting, said once: the extra
    // formats counted, or the file set aside; "" for the default rule.
    std::u16string counting;
  };
  // What the reading has done so far; a window shows it from Take.
  Progress progress() const;

  // On the window's thread: the rows read since the last call, in list
  // order, and the progress as it stood when they were taken, both under
  // the feed's one lock, so that once `progress.finished` no row is left to
  // come (taken apart, rows handed over between the two would be missed).
  struct Taken {
    std::vector<PreviewRow> rows;
    Progress progress;
  };
  Taken Take();

  struct Shared;  // what the reading thread owns with the feed

 private:
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<ThreadGroup> reading_;
};

}  // namespace fenmarrow
