// What a preview showed a click would do, handed to the click its "执行"
// makes. Neither Qt nor windows.h here.
#pragma once

#include <map>
#include <string>

namespace fenmarrow {

// Each set's new name, by the set's name, both as shown.
// {u"Summer" → u"Summer [1P-10 B]"}.
using ShownNames = std::map<std::u16string, std::u16string>;

}  // namespace fenmarrow
