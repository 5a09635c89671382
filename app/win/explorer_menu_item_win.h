// Explorer's menu as the Windows window offers it: an item of its system
// menu, checked while the menu is on, that adds or removes it; and, at
// start, the offer to point the menu at this program when the one that
// registered it is gone from where it was. Windows files only; no
// windows.h here (a window is a void*).
#pragma once

namespace fenmarrow {

// Puts the item `id` into the system menu of `window`, right above the
// item `above`, checked while Explorer's menu names this program.
void AddExplorerMenuItem(void* window, unsigned id, unsigned above);

// Checks the item while Explorer's menu names this program.
void ShowExplorerMenuState(void* window, unsigned id);

// The item chosen: removes the menu when it names this program, otherwise
// points it here. A refusal is told in a box.
void ToggleExplorerMenu();

// When the menu names a program that is no longer where it was, says so
// and offers to point the menu at this program.
void OfferToRepointExplorerMenu(void* window);

}  // namespace fenmarrow
