// Names a file server makes up for a folder whose real name its clients
// cannot be shown. Samba, as NAS boxes run it, shows a folder whose name
// holds a character Windows forbids (: ? * " < > |) under an 8.3 stand-in
// such as CMXG54~S, to Windows and to Linux clients alike. Renaming the
// stand-in renames the real folder on the server, and its real name is lost
// for good, so such a set is left alone.
#pragma once

#include "fsquery/file_path.h"

namespace fenmarrow {

// Whether `name`, as listed, has the form of a made-up short name: an 8.3
// name whose base holds a '~' with at least one more character after it.
// The base is 1 to 8 characters, optionally followed by one '.' and an
// extension of 1 to 3; every character is one that Windows' short names
// and Samba's hash2 mangling produce: A-Z, 0-9 and ! # $ % & ' ( ) - @ ^ _
// ` { } ~. No lower-case letter, no space, nothing beyond ASCII: Samba
// turns everything else into '_' when it makes a stand-in.
// "CMXG54~S" → true; "PROGRA~1" → true; "AB~1.JPG" → true;
// "a~b" → false (lower case); "LONGNAME~1" → false (base too long);
// "~" → false; "Summer" → false.
bool LooksLikeStandInName(NativeStringView name);

}  // namespace fenmarrow
