/*
 * Compares whole tables with their expected text, padding and line breaks included, and checks
 * what Table() returns for a stream that works and one that cannot.
 */
#include "ui/table.h"

#include <gtest/gtest.h>

#include <sstream>

namespace plovrin::ui {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// In the first case the 12 characters of "films-k7qm2x" make a column of 14, and "Past Lives" one
// of 12, so "A" is followed by 11 blanks although the cell after it is empty. In the split case
// "yy" makes the middle column 4 wide above "long", while below it "q" needs only 3; "long" is its
// line's last cell and widens nothing.
TEST(Table, AlignsColumnsByCharacters) {
  const struct {
    const char* name;
    std::vector<std::string> header;
    Rows rows;
    const char* text;
  } cases[] = {
      {"columns as wide as their widest cell plus two; the last cell unpadded",
       {"ID", "NAME", "RATING"},
       {{"films-k7qm2x", "Past Lives", "8.5"}, {"b-1", "A", ""}},
       "ID            NAME        RATING\n"
       "films-k7qm2x  Past Lives  8.5\n"
       "b-1           A           \n"},
      {"characters, not bytes",
       {"NAME", "X"},
       {{"été", "1"}, {"日本", "2"}},
       "NAME  X\n"
       "été   1\n"
       "日本    2\n"},
      {"empty cells are padded", {"A", "B", "C"}, {{"", "", "z"}}, "A  B  C\n      z\n"},
      {"no rows: the header alone", {"ID", "NAME"}, {}, "ID  NAME\n"},
      {"one column", {"ID"}, {{"a"}, {"bbb"}}, "ID\na\nbbb\n"},
      // A line with fewer cells ends the columns it lacks for the lines around it.
      {"a short line splits the column",
       {"A", "B", "C"},
       {{"x", "yy", "z"}, {"long"}, {"p", "q", "r"}},
       "A  B   C\nx  yy  z\nlong\np  q  r\n"},
      {"a line without the middle column",
       {"ID", "NAME", "X"},
       {{"1", "alpha"}, {"22", "b", "c"}},
       "ID  NAME  X\n1   alpha\n22  b  c\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TableText(c.header, c.rows), c.text) << c.name;
  }
}

TEST(Table, WritesAndReportsAFailedWrite) {
  std::ostringstream out;
  ASSERT_TRUE(Table(out, {"A", "B"}, {{"1", "2"}}));
  EXPECT_EQ(out.str(), "A  B\n1  2\n");

  // A stream without a buffer is in a failed state from the start, so nothing is written and
  // Table() must return an error.
  std::ostream broken(nullptr);
  EXPECT_FALSE(Table(broken, {"A"}, {{"1"}}));
}

}  // namespace
}  // namespace plovrin::ui
