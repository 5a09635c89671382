// The pass a click runs, driven batch by batch on the window's thread: the
// question asked before the first rename when the library does not look
// like a picture library, and, after a preview, the sets whose new name is
// not the one it showed. Neither Qt nor windows.h here.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/preview/shown_names.h"
#include "app/window/tag_question.h"
#include "fsquery/library.h"
#include "journal/rename_journal.h"
#include "pass/pass_report.h"
#include "tagging/tagging_pass.h"

namespace fenmarrow {

// A set given another name than its preview showed (its content changed
// since, or its name).
struct NameNotAsShown {
  std::u16string name;   // the set's old name, as shown
  std::u16string shown;  // what the preview said it would be
  std::u16string given;  // what it is now
};

struct ClickPass {
  bool declined = false;  // asked, and not told to go on: nothing renamed
  PassReport report;
  std::vector<NameNotAsShown> not_as_shown;
};

// Runs the journaled pass over `library`. Unless `shown` is given (the
// click came from a preview, which showed it all), the sets are planned
// without a rename until the question is settled (SureNotToAsk) or every
// set is read; when ShouldAsk holds then, `ask` is asked with the question
// and false from it renames nothing; a library that is the user's own
// Desktop, Downloads or Documents is asked too (UserPlaceOf). With
// `shown`, each set renamed is held against it. A library of picture sets → renamed as they come,
// never asked; 40 folders of documents, ask → false: declined, nothing renamed.
ClickPass RunClickPass(const Library& library, const PassHooks& hooks, RenameJournal& journal,
                       const std::function<bool(const std::u16string&)>& ask,
                       const ShownNames* shown);

}  // namespace fenmarrow
