// CSV files as spreadsheets save them, and the files that must be refused whole.
#include "services/agency/CsvTable.h"
#include "services/agency/DeskError.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

using Fields = std::vector<std::string>;

TEST(CsvTable, ReadsQuotedFieldsLineEndsAndTheHeaderAsSpreadsheetsWriteThem)
{
    const auto table = CsvTable::parse(
        "\xEF\xBB\xBF"
        "Control ID, Gross-Amount ,note\r\n"
        "10021,\"2,850.00\",\"said \"\"hi\"\"\"\r\n"
        "\r\n"
        "10022 , 12 ,\"two\nlines\"\n"
        "10023,,\r"
        "10024,\"5\" ,\n");
    EXPECT_EQ(table.columns(), (Fields{"control_id", "gross_amount", "note"}));
    ASSERT_EQ(table.records().size(), 4U);
    EXPECT_EQ(table.records()[0].fields, (Fields{"10021", "2,850.00", "said \"hi\""}));
    EXPECT_EQ(table.records()[1].row, 4) << "the blank row still counts";
    EXPECT_EQ(table.records()[1].fields, (Fields{"10022", "12", "two\nlines"}));
    EXPECT_EQ(table.records()[2].fields, (Fields{"10023", "", ""}));
    EXPECT_EQ(table.records()[3].fields, (Fields{"10024", "5", ""}));
    EXPECT_EQ(table.column("gross_amount"), 1U);
    EXPECT_FALSE(table.column("net_amount"));
}

TEST(CsvTable, RefusesFilesThatCannotBeReadWhole)
{
    for (const auto& text :
         std::vector<std::string>{"a,b\n1,\"open\n", "a,b\n1,\"x\"y\n", "a,b\n\xC3\x28,1\n", "", "\r\n,\n"})
        EXPECT_THROW(CsvTable::parse(text), DeskError) << text;
}

}  // namespace
}  // namespace velmora::test
