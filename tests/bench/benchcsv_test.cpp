// The bench's CSV keeps every case name whole: a name with commas and quotes
// is written as RFC 4180 quotes it, and reads back unchanged.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "benchreport.h"
#include "testfolder.h"

namespace {

TEST(BenchCsv, CaseNamesWithCommasAndQuotesSurviveTheRoundTrip) {
    // The CSV is written under a bare file name and read back through folder.Child, so the test
    // relies on this folder being the current one.
    CTestFolder folder(L"benchcsv", CTestFolder::kEnter);
    ASSERT_TRUE(folder.Valid());
    const std::string quotedName = "Tavrin, \"in place\", 1 consumer";
    CBenchReport written("x64");
    // The Summary values stand for median, min, max and repeats, in that order.
    written.Add("writeframe", "memcpy", 640, 480, "time", "us", Summary{9.5, 9, 10, 11});
    written.Add("endtoend", quotedName, 1920, 1080, "ratio", "x", Summary{0.5, 0.25, 1, 7});
    ASSERT_TRUE(written.WriteCsv("bench.csv"));

    std::vector<BYTE> bytes;
    ASSERT_TRUE(ReadWholeFile(folder.Child(L"bench.csv"), &bytes));
    // Comparing bytes fixes what a round trip alone would miss: the CRLF line ends, 9 written
    // without decimals, and quotes only around the name that needs them.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "section,case,width,height,metric,unit,median,min,max,repeats,arch\r\n"
              "writeframe,memcpy,640,480,time,us,9.5,9,10,11,x64\r\n"
              "endtoend,\"Tavrin, \"\"in place\"\", 1 consumer\",1920,1080,ratio,x,0.5,0.25,1,7,"
              "x64\r\n");

    // A second report object, so its rows and architecture can only come from the file.
    CBenchReport read("");
    ASSERT_TRUE(read.ReadCsv("bench.csv"));
    EXPECT_EQ(read.Arch(), "x64");
    ASSERT_EQ(read.Rows().size(), 2u);
    const CBenchReport::Row* row = read.Find("endtoend", quotedName, 1920, 1080, "ratio");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->unit, "x");
    EXPECT_EQ(row->value.median, 0.5);
    EXPECT_EQ(row->value.min, 0.25);
    EXPECT_EQ(row->value.max, 1);
    EXPECT_EQ(row->value.repeats, 7);
}

}  // namespace
