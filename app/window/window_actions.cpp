#include "app/window/window_actions.h"

#include <cstdint>
#include <string>

#include "app/settings/counting_settings.h"
#include "app/settings/settings_texts.h"
#include "app/window/click_pass.h"
#include "app/window/window_layout.h"
#include "app/window/window_texts.h"
#include "journal/rename_journal.h"
#include "pass/journaled_pass.h"
#include "pass/undo.h"

namespace fenmarrow {

bool PassController::BeginPass() {
  if (running_) return false;
  running_ = true;
  close_requested_ = false;
  stop_ = std::stop_source();
  return true;
}

void PassController::EndPass() { running_ = false; }

bool PassController::RequestClose() {
  if (!running_) return true;
  close_requested_ = true;
  stop_.request_stop();
  return false;
}

void LendTips(WindowSide& window) {
  window.tips = std::make_shared<TipCounter>(window.set_button_tip, window.post);
}

std::optional<int> PassController::TakePendingQuit() {
  std::optional<int> code = pending_quit_;
  pending_quit_.reset();
  return code;
}

namespace {

void SetTaskbar(const WindowSide& window, TaskbarState state, std::int32_t done = 0,
                std::int32_t total = 0) {
  if (window.set_taskbar) window.set_taskbar({state, done, total});
}

// After a pass or a refusal: the close or quit that came meanwhile goes ahead.
// The box, if any, has closed: the taskbar button shows no progress again.
void FinishPass(PassController& controller, const WindowSide& window) {
  SetTaskbar(window, TaskbarState::kNone);
  const bool close = controller.close_requested();
  controller.EndPass();
  if (close) window.close_window();
  if (const std::optional<int> code = controller.TakePendingQuit()) window.post_quit(*code);
}

// Starts a pass or an undo: false, having said why in a box, when the
// library was not entered.
bool LibraryReady(PassController& controller, const BaseFolderState& base,
                  const WindowSide& window) {
  if (base.ready()) return true;
  // Renaming the folders of whatever directory the launcher left current
  // would hit the wrong folders: tag nothing and say why.
  window.show_box(BaseFolderProblemText(base), std::u16string(kProgramCaption));
  FinishPass(controller, window);
  return false;
}

// Progress on the button, the window pumped while sets are read and while a
// brief lock is waited out, and a close that stops the pass.
PassHooks WindowHooks(const PassController& controller, const WindowSide& window) {
  PassHooks hooks;
  hooks.on_progress = [&window](std::int32_t done, std::int32_t total) {
    window.set_button_caption(ProgressCaption(done, total));
    SetTaskbar(window, TaskbarState::kNormal, done, total);
  };
  hooks.keep_alive = [&window] { window.pump_messages(); };
  hooks.stop = controller.stop_token();
  return hooks;
}

}  // namespace

ClickOutcome HandleClick(PassController& controller, const BaseFolderState& base,
                         const WindowSide& window, const ShownNames* shown) {
  if (!controller.BeginPass()) return ClickOutcome::kIgnoredDuringPass;
  if (!LibraryReady(controller, base, window)) return ClickOutcome::kRefused;

  PassHooks hooks = WindowHooks(controller, window);
  hooks.stop_wait = kCloseWait;
  // Read at every click, so that a change of the settings counts at once.
  const LoadedSettings settings = LoadCountingSettings();
  hooks.counting = settings.settings.rule;
  const auto ask = [&window](const std::u16string& question) {
    const AskAnswer answer = window.ask_to_tag(question);
    if (answer == AskAnswer::kPreview) window.open_preview();
    return answer == AskAnswer::kYes;
  };
  const ClickPass pass = RunClickPass(*base.library, hooks, *window.journal, ask, shown);
  if (pass.declined) {
    window.set_button_caption(std::u16string(kButtonText));
    FinishPass(controller, window);
    return ClickOutcome::kDeclined;
  }
  const PassReport& report = pass.report;
  // A window that is closing shows no box, and does not list the library
  // again for the tip: it may be a share that stopped answering, which is
  // what the close may be about.
  if (report.ending == PassEnding::kStopped) {
    window.set_button_caption(std::u16string(kButtonText));
    FinishPass(controller, window);
    return ClickOutcome::kPassRan;
  }
  if (!report.failures.empty()) {
    SetTaskbar(window, TaskbarState::kError, report.visited, report.subfolders);
  }
  window.show_box(PassBoxText(report, base.folder, *window.journal) +
                      NotAsShownText(pass.not_as_shown) + SettingsBoxText(settings),
                  std::u16string(kBoxCaption));
  window.set_button_caption(std::u16string(kButtonText));
  // The report counted the sets where the pass listed them; the library is
  // not listed again for the tip: a refused, busy or unreadable one has
  // just said why in the box, and a share that stopped answering would only
  // be asked once more.
  const bool counted =
      report.ending == PassEnding::kRanToEnd || report.ending == PassEnding::kRenamesRefused;
  window.tips->Show(base, counted ? std::optional(report.subfolders) : std::nullopt,
                    report.renamed > 0);
  FinishPass(controller, window);
  return ClickOutcome::kPassRan;
}

ClickOutcome HandleUndo(PassController& controller, const BaseFolderState& base,
                        const WindowSide& window) {
  if (!controller.BeginPass()) return ClickOutcome::kIgnoredDuringPass;
  if (!LibraryReady(controller, base, window)) return ClickOutcome::kRefused;
  // Like a pass: progress on the button, the window pumped between renames
  // and while a brief lock is waited out, and a close stops it.
  const UndoReport report = UndoLastPass(*base.library, WindowHooks(controller, window),
                                         *window.journal, JournalTimeNow());
  // A window that is closing shows no box; the rest is left for next time.
  if (report.ending != UndoEnding::kStopped) {
    if (!report.failures.empty()) SetTaskbar(window, TaskbarState::kError);
    window.show_box(UndoText(report, *window.journal), std::u16string(kBoxCaption));
  }
  window.set_button_caption(std::u16string(kButtonText));
  window.tips->ShowAndCount(base);
  FinishPass(controller, window);
  return ClickOutcome::kPassRan;
}

bool HandleDrop(const PassController& controller, BaseFolderState& base,
                const std::vector<std::u16string>& paths, const WindowSide& window) {
  if (controller.running()) return false;
  for (const std::u16string& path : paths) {
    const std::optional<FilePath> native = FilePath::FromUtf16(path);
    if (!native) continue;
    BaseFolderState dropped = EnterLibrary(base, *native, [] { return std::nullopt; });
    if (dropped.status != BaseFolderState::Status::kEntered) continue;
    base = std::move(dropped);
    window.tips->ShowAndCount(base);
    return true;
  }
  return false;
}

}  // namespace fenmarrow
