/*
 * Stores, joins and indexes character strings of a fixed capacity. A store keeps the leading
 * characters that fit and drops the rest without an error, and a join can outgrow its operands'
 * capacities up to 255 characters. Positions start at 1, so 0 lies outside just as size + 1 does.
 */
#include "support/short_text.h"

#include <gtest/gtest.h>

#include <string>

namespace toval {
namespace {

TEST(ShortTextTest, StoreCutsToCapacity) {
  ShortText<3> month("Janu");
  EXPECT_EQ(month, "Jan");
  EXPECT_EQ(month.size(), 3u);

  ShortText<5> version;
  version = std::string_view("1.11 beta");
  EXPECT_EQ(version, "1.11 ");

  Text wide(std::string(300, 'x'));
  EXPECT_EQ(wide.size(), 255u);
  ShortText<80> narrow = wide;
  EXPECT_EQ(narrow.size(), 80u);
  // The size shrinks with the new content, so none of the 80 stored x's remain behind "ab".
  narrow = ShortText<3>("ab");
  EXPECT_EQ(narrow, "ab");
}

TEST(ShortTextTest, JoinCutsAt255) {
  Text left(std::string(200, 'a'));
  Text right(std::string(100, 'b'));
  Text joined = left + right;
  EXPECT_EQ(joined.size(), 255u);
  EXPECT_EQ(joined.view(), std::string(200, 'a') + std::string(55, 'b'));

  EXPECT_EQ((ShortText<3>("ab") + "cd"), "abcd");
  EXPECT_EQ(("x" + ShortText<3>("yz")), "xyz");
  EXPECT_EQ((left + 'c').size(), 201u);
  EXPECT_EQ((Text(std::string(255, 'a')) + 'c').At(255), 'a');
}

TEST(ShortTextTest, NulIsAnOrdinaryCharacter) {
  // The explicit length 4 keeps the bytes from the first NUL on, where a bare literal would end.
  std::string bytes("A\0B\0", 4);
  Text text(bytes);
  EXPECT_EQ(text.size(), 4u);
  EXPECT_EQ(text.At(2), '\0');
  EXPECT_EQ(text.At(3), 'B');
  Text joined = text + std::string_view("\0C", 2);
  EXPECT_EQ(joined.size(), 6u);
  EXPECT_EQ(joined.view(), std::string("A\0B\0\0C", 6));
}

TEST(ShortTextTest, PositionsCountFromOne) {
  Text text("abc");
  EXPECT_EQ(text.At(1), 'a');
  EXPECT_EQ(text.At(3), 'c');
  EXPECT_EQ(text.At(0), '\0');
  EXPECT_EQ(text.At(4), '\0');
  text.Set(1, 'X');
  text.Set(4, 'Y');  // outside: ignored
  text.Set(0, 'Z');
  EXPECT_EQ(text, "Xbc");
}

TEST(ShortTextTest, ClearEmptiesTheText) {
  Text text("abc");
  text.Clear();
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(text.At(1), '\0');
}

}  // namespace
}  // namespace toval
