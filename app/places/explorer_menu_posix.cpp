#include "app/places/explorer_menu.h"

namespace fenmarrow {

// No registry and no Explorer: the desktop entry offers the program for
// folders instead.
MenuChange RegisterExplorerMenu(std::u16string_view) {
  return {false, u"只有 Windows 有资源管理器菜单 / Explorer's menu exists on Windows only"};
}

MenuChange UnregisterExplorerMenu() {
  return {false, u"只有 Windows 有资源管理器菜单 / Explorer's menu exists on Windows only"};
}

std::optional<std::u16string> RegisteredProgram() { return std::nullopt; }

}  // namespace fenmarrow
