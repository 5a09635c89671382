// Letter case as file systems that ignore it compare names: each UTF-16 unit
// mapped to its upper case on its own, as NTFS, exFAT and SMB servers do,
// with no change of length (ß stays ß, the dotted i stays one unit).
#pragma once

#include <string>
#include <string_view>

namespace fenmarrow {

// Unicode's simple upper-case mapping of one unit of the Basic Multilingual
// Plane; a surrogate or a unit without a mapping is its own. The same on
// every platform. u'a' → u'A'; u'ａ' (full-width) → u'Ａ'; u'ж' → u'Ж';
// u'ß' → u'ß'; u'照' → u'照'.
char16_t SimpleUpperCase(char16_t unit);

// The text in upper case as this platform's file systems fold names:
// Windows' own table (LCMapStringEx, the invariant locale), which the
// system uses to compare names; elsewhere SimpleUpperCase of each unit.
// u"Summer [1p-0 b]" → u"SUMMER [1P-0 B]"; u"ｐｈｏｔｏ" → u"ＰＨＯＴＯ".
std::u16string UpperCaseForNames(std::u16string_view text);

}  // namespace fenmarrow
