// The symbol map: name shortening, the choice and typing of symbols, the
// line layout and the saved file.
#include <gtest/gtest.h>

#include <sstream>

#include "harness/Context.h"
#include "harness/Runner.h"
#include "output/symbols/MapFile.h"

namespace tevo {
namespace {

using TLines = std::vector<std::string>;

// A name within the width comes back unchanged. A longer one first loses its closed bracket
// groups, and is cut around two dots only if it is still too long.
TEST(MapFile, ShortenNames) {
  struct TCase {
    const char* Name;
    uint32_t Width;
    const char* Shown;
  };
  // At width 16 the dots leave 14 characters, 7 for each end. An odd remainder goes to the tail:
  // width 5 leaves 3, one in front and two behind. The last width must stay unsigned, since read
  // as -1 it would be raised to 4 and cut the name.
  const TCase cases[] = {
      {"abcdefghijklmnopqrst", 16, "abcdefg..nopqrst"},
      {"abcdefghijklmnop", 16, "abcdefghijklmnop"},
      {"mac[00000A].label", 16, "mac.label"},        // brackets go only from a long name
      {"m[1].x", 16, "m[1].x"},
      {"a[1]b[22]cccccccccccccccc", 16, "abccccc..ccccccc"},
      {"abc[defghijklmnopqrstu", 16, "abc[def..opqrstu"},  // an unclosed bracket stays
      {"abcdef", 3, "a..f"},                          // widths below 4 count as 4
      {"abcdefg", 5, "a..fg"},
      {"abcdefghij", 0xFFFFFFFF, "abcdefghij"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShortenMapName(c.Name, c.Width), c.Shown) << c.Name;
}

class MapFileTest : public ::testing::Test {
 protected:
  MapFileTest() : ctx(out, err, dir.Path()) {
    ctx.Symbols.Initialise();
    ctx.Pass.PassNumber = 1;
  }
  pTRec Label(const std::string& name, int32_t value) {
    pTRec p = ctx.Symbols.Declare(name);
    ctx.Symbols.DefineAddress(p, value);
    return p;
  }
  // Writes mode and value straight into the record, so a test can set up pairs such as a variable
  // holding an error value.
  pTRec Of(const std::string& name, VarType mode, TExpRes v) {
    pTRec p = ctx.Symbols.Declare(name);
    p->Mode = mode;
    p->Val = v;
    return p;
  }
  // ctx is built from the directory and both streams, so they must be declared before it: members
  // are constructed in this order and destroyed in reverse.
  test::TTempDir dir;
  std::ostringstream out, err;
  TAssembler ctx;
};

TEST_F(MapFileTest, ChoosesAndTypesSymbols) {
  Label("start", 0x8000);
  Label("neg", -1);
  Of("count", T_VarVal, TExpRes::Integer(7));
  Of("size", T_FixedVal, TExpRes::Integer(0x10));
  Label("TevoAP_long", 1);   // left out
  Label("TevoAP_", 2);       // too short to count as the prefix
  Label("true", 1)->bInternal = true;  // predefined and never referenced: left out
  // Differs from the symbol above only in case, yet is a separate record; its reference count gets
  // it listed although it is internal.
  pTRec used = Label("TRUE", 1);
  used->bInternal = true;
  used->RefCount = 1;
  Of("pi", T_FixedVal, TExpRes::FloatValue(3));
  Of("text", T_FixedVal, TExpRes::String("x"));
  Of("broken", T_VarVal, TExpRes::Error());
  // Same mode and value as "broken", which is listed with value 0; the internal mark alone keeps
  // this one out.
  Of("internal", T_VarVal, TExpRes::Error())->bInternal = true;
  Of("seg", T_Segment, TExpRes::Integer(1));
  Of("al", T_Alias, TExpRes::Error());
  ctx.Symbols.Declare("later");
  Label("a_very_long_label_name", 0x1234);
  // Lines follow declaration order. The third column is 00 for labels and 01 for variable and
  // fixed values, and -1 appears as its 32-bit pattern.
  EXPECT_EQ(BuildMapLines(ctx.WriterEnv, 16), (TLines{
                                        "00008000 00008000 00 start",
                                        "FFFFFFFF FFFFFFFF 00 neg",
                                        "00000007 00000007 01 count",
                                        "00000010 00000010 01 size",
                                        "00000002 00000002 00 TevoAP_",
                                        "00000001 00000001 00 TRUE",
                                        "00000000 00000000 01 broken",
                                        "00001234 00001234 00 a_very_..el_name",
                                    }));
}

TEST_F(MapFileTest, WritesCrLfFile) {
  Label("start", 0x8000);
  WriteMapFile(ctx.WriterEnv, "out/game.map", 4);
  // Comparing bytes also proves that nothing precedes or follows the single line.
  EXPECT_TRUE(test::BytesEq("00008000 00008000 00 s..t\r\n", test::ReadFile(dir.Path() + "/out/game.map")));
}

}  // namespace
}  // namespace tevo
