/*
 * Parses the arguments into one mode and at most one folder, and runs the modes that need no
 * window. RunCommandLine answers usage errors, help, version and Explorer menu changes at once.
 * For the other modes it picks the library through LibraryOfRun and drives RunPass or RunUndo,
 * whose lines and exit status come from ConsoleLines. ResolveFolder resolves a given folder before
 * start-up enters the program's folder, and GivenLibrary resolves late where that call did not
 * happen. OutputCodePage chooses how redirected output is encoded on Windows.
 */
#include "app/start/command_line.h"

#include <cstdint>
#include <string>

#include "app/places/explorer_menu.h"
#include "app/settings/counting_settings.h"
#include "app/settings/settings_texts.h"
#include "app/start/console_lines.h"
#include "app/start/program_folder.h"
#include "app/window/reasons.h"
#include "app/window/tag_question.h"
#include "journal/rename_journal.h"
#include "pass/journaled_pass.h"
#include "pass/undo.h"
#include "safety/user_place.h"

namespace fenmarrow {
namespace {

constexpr std::u16string_view kArrow = u" → ";

// Every line is bilingual because it is printed before any language choice applies. It is also
// written after each usage error.
constexpr std::u16string_view kUsage =
    u"用法 / usage: fenmarrow [--dry-run | --tag | --undo] [FOLDER]\n"
    u"              fenmarrow --register | --unregister\n"
    u"\n"
    u"  (无选项 / none)  打开窗口 / open the window (on FOLDER if given)\n"
    u"  --dry-run        列出每个文件夹将得到的名称，不重命名 / show the new names, rename "
    u"nothing\n"
    u"  --tag            不打开窗口直接加标签 / tag without a window\n"
    u"  --undo           撤销上次重命名 / undo the last pass over FOLDER\n"
    u"  --register       加入资源管理器的右键菜单 / add the item to Explorer's menu (Windows)\n"
    u"  --unregister     从右键菜单移除 / remove it from Explorer's menu\n"
    u"  --help           显示本说明 / show this help\n"
    u"  --version        显示版本 / show the version\n"
    u"\n"
    u"FOLDER 默认为程序文件所在的位置 / FOLDER defaults to the program's folder.\n"
    u"退出状态 / exit status: 0 全部带有标签 / all tagged; 1 有文件夹未重命名 / some left "
    u"alone;\n"
    u"2 用法错误或文件夹被拒绝 / usage error or refused folder.\n";

struct ModeOption {
  std::u16string_view text;
  CommandMode mode;
};

// Options must match exactly, with no prefixes or combined short flags.
constexpr ModeOption kModeOptions[] = {
    {u"--dry-run", CommandMode::kDryRun},
    {u"--tag", CommandMode::kTag},
    {u"--undo", CommandMode::kUndo},
    {u"--help", CommandMode::kHelp},
    {u"-h", CommandMode::kHelp},
    {u"--version", CommandMode::kVersion},
    {u"--register", CommandMode::kRegister},
    {u"--unregister", CommandMode::kUnregister},
};

CommandLine UsageError(std::u16string problem) {
  CommandLine line;
  line.mode = CommandMode::kUsageError;
  line.problem = std::move(problem);
  return line;
}

// The rule the settings file gives, told once: a file set aside on the
// error stream, the extra formats with the sets.
CountingRule CountingRuleTold(const LoadedSettings& loaded, const ConsoleSide& console) {
  // A set-aside file goes to the error stream, while the extra formats go to standard output with
  // the set lines.
  if (loaded.settings.problem && loaded.file) {
    console.err(u"fenmarrow: " +
                SettingsProblemText(*loaded.file, *loaded.settings.problem, console.language) +
                u"\n");
  }
  if (const std::u16string extra = ExtraFormatsText(loaded.settings.rule, console.language);
      !extra.empty()) {
    console.out(extra + u"\n");
  }
  return loaded.settings.rule;
}

int RunPass(const Library& library, ConsoleRun kind, RenameJournal& journal,
            const ConsoleSide& console) {
  ConsoleLines lines(console, kind, library.path(), journal.file());
  PassHooks hooks = lines.Hooks();
  // Settings are loaded once per pass, so the rule reported is the rule the pass counts with.
  hooks.counting = CountingRuleTold(LoadCountingSettings(), console);
  // What the window would ask about before it tags; the command line does
  // not ask, so that scripts keep working, but says it.
  TagFacts facts;
  // The dry run decides each set as the pass does, its renames and their
  // refusals alike, and renames nothing.
  const bool dry_run = kind == ConsoleRun::kDryRun;
  // The dry run checks each rename without performing it and gets no journal, so it leaves no
  // record that undo could take back.
  PassRun run(library, dry_run ? RenameMode::kCheck : RenameMode::kRename,
              dry_run ? nullptr : &journal, JournalTimeNow(), hooks);
  // Next hands out batches until it returns nullopt. A stop from the console ends the loop early,
  // and Finish reports how the pass ended.
  while (std::optional<std::vector<VisitedSet>> batch = run.Next()) {
    for (const VisitedSet& set : *batch) {
      // Facts are gathered for every set, dry run included, but they are only reported below.
      CountSet(set.plan, facts);
      lines.Set(set);
    }
  }
  const PassReport report = run.Finish();
  // The warning follows only a real pass that ran to its end, so a dry run or a stopped pass says
  // nothing of folders without pictures.
  if (!dry_run && report.ending == PassEnding::kRanToEnd) {
    facts.place = UserPlaceOf(library, UserPlaceFolders());
    lines.TagWarning(facts);
  }
  return lines.PassEnded(report);
}

int RunUndo(const Library& library, RenameJournal& journal, const ConsoleSide& console) {
  ConsoleLines lines(console, ConsoleRun::kUndo, library.path(), journal.file());
  const PassHooks hooks = lines.Hooks();
  const UndoReport report = UndoLastPass(library, hooks, journal, JournalTimeNow());
  return lines.UndoEnded(report);
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<NativeString>& arguments) {
  CommandLine line;
  bool mode_given = false;
  bool options_ended = false;
  for (const NativeString& native : arguments) {
    // Options are ASCII; a folder keeps its own bytes, whatever they are.
    const std::u16string argument = NameForDisplay(native);
    // Only the first "--" ends options. A later "--" is taken as a folder name.
    if (!options_ended && argument == u"--") {
      options_ended = true;
      continue;
    }
    // The size check lets a lone "-" through as a folder: {"-"} gives kWindow with folder "-".
    if (!options_ended && argument.size() > 1 && argument[0] == u'-') {
      const ModeOption* found = nullptr;
      for (const ModeOption& option : kModeOptions) {
        if (argument == option.text) found = &option;
      }
      if (found == nullptr) {
        return UsageError(u"未知的选项 / unknown option: " + argument);
      }
      // Repeating the same option is accepted: {"--tag", "--tag"} gives kTag. A different second
      // option is an error.
      if (mode_given && line.mode != found->mode) {
        return UsageError(u"只能选择一个选项 / only one option at a time: " + argument);
      }
      mode_given = true;
      line.mode = found->mode;
      continue;
    }
    // "/?" is recognised only before "--". After it, "/?" is a folder name.
    if (!options_ended && argument == u"/?") {
      line.mode = CommandMode::kHelp;
      mode_given = true;
      continue;
    }
    if (line.folder) {
      return UsageError(u"只能指定一个文件夹 / only one folder: " + argument);
    }
    // An empty argument is refused rather than turned into an empty path.
    if (native.empty()) return UsageError(u"文件夹名为空 / empty folder name");
    line.folder = FilePath(native);
  }
  // This check runs after the loop, so the folder may come before or after the option: {"--help",
  // "a"} is a usage error either way.
  const bool takes_no_folder =
      line.mode == CommandMode::kHelp || line.mode == CommandMode::kVersion ||
      line.mode == CommandMode::kRegister || line.mode == CommandMode::kUnregister;
  if (takes_no_folder && line.folder) {
    return UsageError(u"该选项不接受文件夹 / this option takes no folder: " +
                      line.folder->ForDisplay());
  }
  return line;
}

// The version macro must be a narrow string literal, which concatenation with u"" makes UTF-16.
std::u16string_view ProgramVersion() { return u"" FENMARROW_VERSION_TEXT; }

std::u16string_view NoDisplayText() {
  return u"fenmarrow: 窗口需要图形界面 / the window needs a display; without one, use --dry-run, "
         u"--tag or --undo [FOLDER] (--help)\n";
}

bool AnswersWithAMessage(CommandMode mode) {
  return mode == CommandMode::kUsageError || mode == CommandMode::kHelp ||
         mode == CommandMode::kVersion || mode == CommandMode::kRegister ||
         mode == CommandMode::kUnregister;
}

void ResolveFolder(CommandLine& line) {
  // With no folder given, `given` stays empty and the program's folder is used later.
  if (line.folder) line.given = LibraryAt(*line.folder);
}

BaseFolderState GivenLibrary(const CommandLine& line) {
  if (line.given) return *line.given;
  // A line that names no folder gets kCannotEnter with an empty path.
  if (!line.folder) return {BaseFolderState::Status::kCannotEnter, FilePath(), {}};
  return LibraryAt(*line.folder);
}

BaseFolderState LibraryOfRun(const CommandLine& line, const BaseFolderState& program_folder) {
  return line.folder ? GivenLibrary(line) : Resolved(program_folder);
}

namespace {

// Adds or removes Explorer's menu item, pointing it at this program.
int ChangeExplorerMenu(bool add, const ConsoleSide& console) {
  MenuChange change;
  // Removal needs no program path. Adding points the menu item at the path ReadProgramPath
  // returns.
  if (!add) {
    change = UnregisterExplorerMenu();
  } else if (const std::optional<std::u16string> program = ReadProgramPath()) {
    change = RegisterExplorerMenu(*program, Text(Say::kExplorerVerb).chinese);
  } else {
    console.err(std::u16string(In(Say::kCliExplorerNoProgramPath, console)));
    return kExitRefused;
  }
  if (!change.done) {
    // An empty key selects the message for the registry not being reached. Otherwise the refused
    // key and the system's words fill the template.
    console.err(change.key.empty() ? std::u16string(In(Say::kCliExplorerNoRegistry, console))
                                   : Fill(In(Say::kCliExplorerRefused, console),
                                          {change.key, change.system_words}));
    return kExitRefused;
  }
  console.out(std::u16string(In(add ? Say::kCliExplorerAdded : Say::kCliExplorerRemoved, console)));
  // Success shares exit status 0 with a fully tagged pass.
  return kExitAllTagged;
}

}  // namespace

int RunCommandLine(const CommandLine& line, const BaseFolderState& program_folder,
                   RenameJournal& journal, const ConsoleSide& console) {
  switch (line.mode) {
    case CommandMode::kWindow:
      // The window is started elsewhere. Reaching this point with kWindow exits as refused.
      return kExitRefused;  // not a command-line mode
    case CommandMode::kUsageError:
      console.err(u"fenmarrow: " + line.problem + u"\n\n" + std::u16string(kUsage));
      return kExitRefused;
    case CommandMode::kHelp:
      console.out(kUsage);
      return kExitAllTagged;
    case CommandMode::kVersion:
      console.out(u"fenmarrow " + std::u16string(ProgramVersion()) + u"\n");
      return kExitAllTagged;
    case CommandMode::kRegister:
    case CommandMode::kUnregister:
      return ChangeExplorerMenu(line.mode == CommandMode::kRegister, console);
    case CommandMode::kDryRun:
    case CommandMode::kTag:
    case CommandMode::kUndo:
      break;
  }
  const BaseFolderState base = LibraryOfRun(line, program_folder);
  if (!base.ready()) {
    // A named folder is reported as it was typed. Otherwise the program's own folder is named.
    if (line.folder) {
      console.err(Fill(In(Say::kCliNoSuchFolder, console), {line.folder->ForDisplay()}));
    } else {
      console.err(Fill(In(Say::kCliCannotRead, console), {base.folder.ForDisplay()}));
    }
    return kExitRefused;
  }
  if (line.mode == CommandMode::kUndo) return RunUndo(*base.library, journal, console);
  return RunPass(*base.library,
                 line.mode == CommandMode::kDryRun ? ConsoleRun::kDryRun : ConsoleRun::kTag,
                 journal, console);
}

unsigned OutputCodePage(OutputKind kind, unsigned console_code_page, bool utf8_asked) {
  constexpr unsigned kUtf8 = 65001;
  switch (kind) {
    case OutputKind::kConsole:
      return 0;
    case OutputKind::kFile:
      return kUtf8;
    case OutputKind::kPipe:
      // A console code page of 0 means there is no console, so the pipe gets UTF-8, just as when
      // FENMARROW_UTF8 asks for it.
      return utf8_asked || console_code_page == 0 ? kUtf8 : console_code_page;
  }
  // Reached only for a value outside the three output kinds.
  return kUtf8;
}

}  // namespace fenmarrow
