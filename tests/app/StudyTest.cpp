// Study files: what is written is read back the same, and a damaged file or
// one of a newer program is refused with a message that says so.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app/Study.h"
#include "core/Errors.h"
#include "data/Database.h"

namespace vorn {
namespace {

StudyFile SampleStudy() {
  StudyFile study;
  study.Table = {"/data/pa\xC3\xADs.xlsx", 55186, 978307200123456789};
  study.Sheet = "Survey";
  study.SortKeys = {"A\xD1O;", "CLASS;"};
  study.NodeFields = {{0, "CLASS"}, {2, "A\xD1O"}};  // "AÑO" in cp1252
  study.InterpretationColumns = std::vector<int>{2};
  study.Limit = 3;
  study.HaveEdges = true;
  study.Group = std::vector<int32_t>{4, 9, 17};
  study.QueryTerms = {{{2, "A\xD1O"}, {"1999", ""}}};
  study.HaveTable = true;
  study.TableRows = {{0, "CLASS"}};
  study.TableCols = {{2, "A\xD1O"}};
  study.View = TableView::Residuals;
  study.Drawing.Title =
      "Gr\xE1"
      "fico";
  study.Workbench.CompObjects = {{1.5, 0, 1, "x", "first"}};
  study.Workbench.Sample1Values = {1.5};
  study.Workbench.Sample1Heights = {7};
  study.Workbench.ClassCount = 7;
  study.Workbench.ClassBounds[3] = 2.25;
  return study;
}

TEST(StudyFile, WhatIsWrittenIsReadBackTheSame) {
  const StudyFile study = SampleStudy();
  const StudyFile back = StudyFromJson(StudyToJson(study), "s.vornstudy");
  EXPECT_EQ(back.Table.Path, study.Table.Path);
  EXPECT_EQ(back.Table.Size, study.Table.Size);
  EXPECT_EQ(back.Table.ModifiedNs, study.Table.ModifiedNs);
  EXPECT_EQ(back.Sheet, "Survey");
  EXPECT_EQ(back.SortKeys, study.SortKeys);
  ASSERT_EQ(back.NodeFields.size(), 2u);
  EXPECT_EQ(back.NodeFields[1].Column, 2);
  EXPECT_EQ(back.NodeFields[1].Name, "A\xD1O");
  EXPECT_EQ(back.InterpretationColumns, study.InterpretationColumns);
  EXPECT_EQ(back.Limit, 3);
  EXPECT_TRUE(back.HaveEdges);
  EXPECT_EQ(back.Group, study.Group);
  ASSERT_EQ(back.QueryTerms.size(), 1u);
  EXPECT_EQ(back.QueryTerms[0].Values, (std::vector<std::string>{"1999", ""}));
  EXPECT_TRUE(back.HaveTable);
  EXPECT_EQ(back.TableCols[0].Name, "A\xD1O");
  EXPECT_EQ(back.View, TableView::Residuals);
  EXPECT_EQ(back.Drawing.Title, study.Drawing.Title);
  EXPECT_EQ(back.Drawing.EdgeColor, study.Drawing.EdgeColor);
  ASSERT_EQ(back.Workbench.CompObjects.size(), 1u);
  EXPECT_EQ(back.Workbench.CompObjects[0].Name, "first");
  EXPECT_EQ(back.Workbench.Sample1Heights, study.Workbench.Sample1Heights);
  EXPECT_EQ(back.Workbench.ClassCount, 7);
  EXPECT_EQ(back.Workbench.ClassBounds[3], 2.25);
}

// A study of a database keeps its table and key column, and never its
// password: neither one typed into the connection text nor a password=
// parameter reaches the file, and the mark of a PostgreSQL URI (which has
// no file to look at) holds none either.
TEST(StudyFile, ADatabaseIsSavedWithItsTableAndNoPassword) {
  for (const std::string uri : {"postgresql://ann:s3cr3t@127.0.0.1:5432/survey",
                                "postgresql://ann@127.0.0.1:5432/survey?password=s3cr3t&sslmode=disable"}) {
    SCOPED_TRACE(uri);
    StudyFile study;
    study.Table = {uri, 0, 0};
    study.DatabaseTable = "public.answers";
    study.OrderBy = "id";
    const std::string json = StudyToJson(study);
    EXPECT_THAT(json, ::testing::Not(::testing::HasSubstr("s3cr3t")));
    EXPECT_THAT(json, ::testing::HasSubstr("\"version\": 3"));
    const StudyFile back = StudyFromJson(json, "s.vornstudy");
    EXPECT_EQ(back.Table.Path, ConnectionTextWithoutPassword(uri));
    EXPECT_EQ(back.DatabaseTable, "public.answers");
    EXPECT_EQ(back.OrderBy, "id");

    const TableFileMark mark = MarkOfFile(uri);
    EXPECT_EQ(mark.Path, ConnectionTextWithoutPassword(uri));
    EXPECT_FALSE(TableChanged(back.Table, mark));
  }
  // A study of a file still needs no more than format 1.
  StudyFile plain;
  plain.Table.Path = "/t.dbf";
  EXPECT_THAT(StudyToJson(plain), ::testing::HasSubstr("\"version\": 1"));
}

TEST(StudyFile, WhatIsLeftOutStaysOut) {
  StudyFile study;
  study.Table.Path = "/t.dbf";
  const StudyFile back = StudyFromJson(StudyToJson(study), "s.vornstudy");
  EXPECT_FALSE(back.Group.has_value());
  EXPECT_FALSE(back.InterpretationColumns.has_value());
  EXPECT_FALSE(back.HaveTable);
  EXPECT_TRUE(back.NodeFields.empty());
  EXPECT_TRUE(back.Sheet.empty());
  EXPECT_TRUE(back.SortKeys.empty());
  EXPECT_TRUE(back.DatabaseTable.empty());
  EXPECT_TRUE(back.OrderBy.empty());
}

TEST(StudyFile, OnlyAStudyWithASheetOrSortsNeedsTheNewerFormat) {
  StudyFile study;
  study.Table.Path = "/t.dbf";
  EXPECT_THAT(StudyToJson(study), ::testing::HasSubstr("\"version\": 1"));
  study.SortKeys = {"A;"};
  EXPECT_THAT(StudyToJson(study), ::testing::HasSubstr("\"version\": 2"));
  // A format 1 file has no sorts: a list of them in one is not read.
  std::string text = StudyToJson(study);
  text.replace(text.find("\"version\": 2"), 12, "\"version\": 1");
  EXPECT_TRUE(StudyFromJson(text, "s.vornstudy").SortKeys.empty());
}

struct Refusal {
  const char* name;
  std::string text;
  const char* says;
};

// A valid study with one part replaced.
std::string With(const std::string& part, const std::string& replacement) {
  std::string text = StudyToJson(SampleStudy());
  const size_t at = text.find(part);
  EXPECT_NE(at, std::string::npos) << part;
  return text.replace(at, part.size(), replacement);
}

class StudyRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(StudyRefusal, SaysWhatIsWrongAndNamesTheFile) {
  try {
    StudyFromJson(GetParam().text, "my.vornstudy");
    FAIL() << "read";
  } catch (const FileError& error) {
    const std::string message = error.what();
    EXPECT_THAT(message, ::testing::HasSubstr("\"my.vornstudy\""));
    EXPECT_THAT(message, ::testing::HasSubstr(GetParam().says));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, StudyRefusal,
    ::testing::Values(
        Refusal{"Empty", "", "not a JSON text"},
        Refusal{"Truncated", StudyToJson(SampleStudy()).substr(0, 200), "not a JSON text"},
        Refusal{"OtherJson", "{\"kind\": \"spreadsheet\"}", "is not a Vorn study"},
        Refusal{"NewerProgram",
                With("\"version\": 2", "\"version\": " + std::to_string(kStudyFormatVersion + 1)),
                "newer version of Vorn"},
        Refusal{"VersionNotANumber", With("\"version\": 2", "\"version\": \"one\""), "\"version\""},
        Refusal{"EmptySheet", With("\"sheet\": \"Survey\"", "\"sheet\": \"\""), "\"sheet\" is empty"},
        Refusal{"SortKeyOfNoField", With("\"CLASS;\"", "\" ; \""), "names no field"},
        Refusal{"LimitMissing", With("\"limit\": 3,", ""), "\"limit\" is missing"},
        Refusal{"LimitOfWrongKind", With("\"limit\": 3", "\"limit\": \"3\""), "\"limit\""},
        Refusal{"NegativeColumn", With("\"column\": 0", "\"column\": -1"), "negative"},
        Refusal{"UnknownView", With("\"resid\"", "\"odd\""), "\"view\""},
        Refusal{"HeightsOutOfStep", With("\"heights\": [\n        7\n      ]", "\"heights\": []"),
                "as many heights"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StudyTable, AChangeOfSizeOrTimeIsNoticedAndNamed) {
  const TableFileMark saved{"/t.dbf", 100, 978307200000000000};
  TableFileMark now = saved;
  EXPECT_FALSE(TableChanged(saved, now));
  now.ModifiedNs += 1;
  EXPECT_TRUE(TableChanged(saved, now));
  now.Size = 140;
  const std::string text = TableChangedText(saved, now);
  EXPECT_THAT(text, ::testing::HasSubstr("\"/t.dbf\" changed since the study was saved"));
  EXPECT_THAT(text, ::testing::HasSubstr("size 100 bytes, now 140"));
  EXPECT_THAT(text, ::testing::HasSubstr("modified "));
}

}  // namespace
}  // namespace vorn
