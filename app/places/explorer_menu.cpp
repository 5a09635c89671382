/*
 * Builds the quoted command and icon values the menu keys hold from a program path, reads the
 * program back out of a command, and compares two program paths after passing both through
 * UpperCaseForNames.
 */
#include "app/places/explorer_menu.h"

#include "text/case_fold.h"

namespace fenmarrow {

std::u16string ExplorerMenuCommand(std::u16string_view exe) {
  // %V: the folder chosen, or the folder shown when the click is inside it.
  std::u16string command = u"\"";
  command.append(exe).append(u"\" \"%V\"");
  return command;
}

std::optional<std::u16string> ProgramOfCommand(std::u16string_view command) {
  while (!command.empty() && command.front() == u' ') command.remove_prefix(1);
  if (command.empty()) return std::nullopt;
  if (command.front() == u'"') {
    const std::size_t end = command.find(u'"', 1);
    // An unclosed quote or an empty pair like u"\"\" x" names no program.
    if (end == std::u16string_view::npos || end == 1) return std::nullopt;
    return std::u16string(command.substr(1, end - 1));
  }
  // With no space, npos makes substr take the whole rest: u"C:\\f.exe %1" → u"C:\\f.exe".
  return std::u16string(command.substr(0, command.find(u' ')));
}

std::u16string ExplorerMenuIcon(std::u16string_view exe) {
  std::u16string icon = u"\"";
  icon.append(exe).append(u"\",0");
  return icon;
}

bool IsSameProgram(std::u16string_view registered, std::u16string_view running) {
  return UpperCaseForNames(registered) == UpperCaseForNames(running);
}

}  // namespace fenmarrow
