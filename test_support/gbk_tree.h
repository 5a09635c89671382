// A temporary tree for the tests of the code page 936 query functions, for
// the test binaries that link text/: its own folder's name holds 专辑, so
// that every path below it leaves ASCII, and tree.Text("a") is the folder a
// in code page 936, as those functions take it.
#pragma once

#include <string>
#include <string_view>

#include "test_support/temp_tree.h"
#include "text/byte_buffer.h"
#include "text/codepage.h"

namespace fenmarrow::test {

class GbkTree : public TempTree {
 public:
  GbkTree() : TempTree("fsq-\xE4\xB8\x93\xE8\xBE\x91") {}  // 专辑

  // The path of `relative_utf8` ("" for the root) in code page 936;
  // "<not 936>" when 936 cannot hold it.
  GbkText Text(std::string_view relative_utf8) const {
    return Utf16ToCp936(Path(relative_utf8).u16string(), Conversion::kExact).value_or("<not 936>");
  }
};

}  // namespace fenmarrow::test
