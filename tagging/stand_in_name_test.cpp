// The form of the short names a file server shows in place of a real name.
#include "tagging/stand_in_name.h"

#include <gtest/gtest.h>

#include "test_support/native_path.h"

namespace fenmarrow {
namespace {

TEST(StandInName, IsAnEightThreeNameWithATilde) {
  static const struct {
    const char* name;  // UTF-8
    bool stand_in;
  } kCases[] = {
      // What Samba showed for "Cosplay: 夏天" and "What? Trip" on a share.
      {"CMXG54~S", true},
      {"WDNDH1~V", true},
      {"WHATT~1K", true},
      // Windows' own short names, also after many alike and with an extension.
      {"PROGRA~1", true},
      {"PR1A2B~1", true},
      {"DOCUM~10", true},
      {"AB~1.JPG", true},
      {"CMXG5~1.TXT", true},
      {"$RECYC~1", true},
      {"A_-$~9", true},
      {"AB~~", true},
      // The first and last letters and digits a short name may hold.
      {"PUZZLE~1", true},
      {"AZ~09", true},
      // A real name.
      {"Summer", false},
      {"SUMMER", false},
      {"Summer [120P-3V 1.25 GB]", false},
      {"", false},
      // A tilde with nothing after it in the base.
      {"~", false},
      {"AB~", false},
      {"AB~.JPG", false},
      // Lower case, a space, a character short names never hold, beyond ASCII.
      {"a~b", false},
      {"Ab~1", false},
      {"AB~1.jpg", false},
      {"AB ~1", false},
      {"AB+~1", false},
      // Just past the letters and digits: "[", ":" and "/".
      {"AB[~1", false},
      {"AB:~1", false},
      {"AB/~1", false},
      {"\xE6\x96\xB0\xE5\xBB\xBA~1", false},  // 新建~1
      // Too long a base or extension, an empty or second extension.
      {"LONGNAME~1", false},
      {"ABCDEF~12", false},
      {"AB~1.JPEG", false},
      {"AB~1.", false},
      {"AB~1.JPG.TXT", false},
      // The tilde in the extension only.
      {"A.B~1", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LooksLikeStandInName(test::NameOf(c.name)), c.stand_in);
  }
}

}  // namespace
}  // namespace fenmarrow
