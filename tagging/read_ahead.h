// Reads the sets of a pass ahead of its renames and hands their plans over
// strictly in list order, on the thread that renames: the folders of every
// set being read are listed side by side by the set reader's workers
// (fsquery/set_reader.h), and each plan is finished here once its set's last
// folder has been read. The renaming thread only ever waits, and keeps its
// pump running while it does.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "fsquery/dir_entries.h"
#include "fsquery/file_path.h"
#include "fsquery/set_reader.h"
#include "tagging/set_plan.h"

namespace fenmarrow {

class ReadAhead {
 public:
  // The plans of `sets`, subfolders of `base`, both kept by reference: they
  // must outlive the ReadAhead. A set whose name is no text is not read: its
  // plan says so at once. Nothing starts before Start or the first call to
  // Next.
  ReadAhead(const FilePath& base, const std::vector<DirEntry>& sets, SetReaderOptions options);

  // The next plan in order: (3 sets) → the plans of 0, 1, 2, then nullopt.
  // While it is not ready, keep_waiting runs on this thread at least every
  // `interval`; when it returns false, the reading stops and Next returns
  // nullopt, as it does once stopped.
  std::optional<SetPlan> Next(const std::function<bool()>& keep_waiting,
                              std::chrono::steady_clock::duration interval);

  // Begins reading now (SetReader::Start).
  void Start() { reader_.Start(); }

  // Reads ahead a few sets at a time from now on, unless Next waits
  // (SetReader::ReadGently).
  void ReadGently() { reader_.ReadGently(); }

  // Ends the reading under way and starts no more.
  void Stop() { reader_.Stop(); }

  // Stops and waits for the readers as the options allow (SetReader::Close).
  bool Close() { return reader_.Close(); }

 private:
  const FilePath& base_;
  const std::vector<DirEntry>& sets_;
  SetReader reader_;
  std::size_t next_ = 0;  // the set whose plan comes next
};

}  // namespace fenmarrow
