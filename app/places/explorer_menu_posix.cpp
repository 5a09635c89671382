#include "app/places/explorer_menu.h"

namespace fenmarrow {

// No registry and no Explorer: the desktop entry offers the program for
// folders instead. Not done, and no key to name.
MenuChange RegisterExplorerMenu(std::u16string_view, std::u16string_view) { return {}; }

MenuChange UnregisterExplorerMenu() { return {}; }

std::optional<std::u16string> RegisteredProgram() { return std::nullopt; }

}  // namespace fenmarrow
