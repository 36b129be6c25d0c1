// The workbook reader: workbooks written here with the least XML that shows
// each rule, zipped with libzip; damaged, encrypted and expanding archives;
// and the titanic table as two other programs write it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Compress.h"
#include "TempDirTest.h"
#include "core/Errors.h"
#include "data/TableFile.h"
#include "data/Workbook.h"

namespace vorn {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
namespace fs = std::filesystem;
using Parts = std::vector<std::pair<std::string, std::string>>;

// The bytes are read when the archive is closed, so the parts have to live until then. An ASSERT
// that fails in here ends this function, not the test that called it.
void WriteZip(const std::string& path, const Parts& parts, const char* password = nullptr) {
  int error = 0;
  // ZIP_TRUNCATE empties an archive that is there already, so a test can write one path again and
  // again without parts of the last workbook staying in it.
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr);
  for (const auto& [name, bytes] : parts) {
    // The last argument, 0, leaves the buffer with the caller: libzip neither copies nor frees it.
    // Once added, the source belongs to the archive and must not be freed here.
    zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    const zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE);
    ASSERT_GE(index, 0);
    // Encryption is set for one entry at a time, so the loop covers the whole workbook; the entry
    // names stay readable in the archive.
    if (password != nullptr)
      ASSERT_EQ(zip_file_set_encryption(zip, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, password), 0);
  }
  // The archive is written by this call, so a failure in compressing or encrypting the parts shows
  // here.
  ASSERT_EQ(zip_close(zip), 0);
}

// An xlsx workbook of these sheets (name, what goes inside <worksheet>).
Parts Xlsx(const std::vector<std::pair<std::string, std::string>>& sheets,
           const std::string& sharedStrings = {}, const std::string& styles = {},
           const std::string& workbookPr = {}) {
  // Names and contents are put in as they are, so a caller has to escape what XML reserves; an
  // apostrophe in a sheet's name would end its attribute.
  std::string book =
      "<workbook xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main' "
      "xmlns:r='http://schemas.openxmlformats.org/officeDocument/2006/relationships'>" +
      workbookPr + "<sheets>";
  std::string rels = "<Relationships xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>";
  Parts parts;
  // The number ties three places together: for k = 0 the book gives the sheet rId1, the
  // relationship rId1 points to worksheets/sheet1.xml, and the part is stored under that name
  // within xl/, since targets are relative to the folder of workbook.xml.
  for (size_t k = 0; k < sheets.size(); ++k) {
    const std::string n = std::to_string(k + 1);
    book += "<sheet name='" + sheets[k].first + "' sheetId='" + n + "' r:id='rId" + n + "'/>";
    rels += "<Relationship Id='rId" + n +
            "' Type='http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet' "
            "Target='worksheets/sheet" +
            n + ".xml'/>";
    parts.emplace_back("xl/worksheets/sheet" + n + ".xml",
                       "<worksheet xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main'>" +
                           sheets[k].second + "</worksheet>");
  }
  if (!sharedStrings.empty()) {
    // The type ends like the usual one but has another base, so the tests with shared strings need
    // a reader that does not insist on the full standard name.
    rels += "<Relationship Id='rS' Type='http://x/sharedStrings' Target='sharedStrings.xml'/>";
    parts.emplace_back(
        "xl/sharedStrings.xml",
        "<sst xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main'>" + sharedStrings + "</sst>");
  }
  // The styles get a part but no relationship, so the date tests need a reader that finds them by
  // their path.
  if (!styles.empty()) {
    parts.emplace_back("xl/styles.xml",
                       "<styleSheet xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main'>" +
                           styles + "</styleSheet>");
  }
  // These two go in last because the sheets and the shared strings add to their texts until here.
  parts.emplace_back("xl/workbook.xml", book + "</sheets></workbook>");
  parts.emplace_back("xl/_rels/workbook.xml.rels", rels + "</Relationships>");
  return parts;
}

// The tables become the spreadsheet's whole content and the manifest text its list of entries. An
// encryption mark passed there changes nothing in how the parts are stored.
Parts Ods(const std::string& tables, const std::string& manifest = "") {
  return {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
          {"META-INF/manifest.xml",
           "<manifest:manifest xmlns:manifest='urn:oasis:names:tc:opendocument:xmlns:manifest:1.0'>" +
               manifest + "</manifest:manifest>"},
          {"content.xml",
           "<office:document-content xmlns:office='urn:oasis:names:tc:opendocument:xmlns:office:1.0' "
           "xmlns:table='urn:oasis:names:tc:opendocument:xmlns:table:1.0' "
           "xmlns:text='urn:oasis:names:tc:opendocument:xmlns:text:1.0'><office:body><office:spreadsheet>" +
               tables + "</office:spreadsheet></office:body></office:document-content>"}};
}

// The table as rows of texts, its field names first.
std::vector<std::vector<std::string>> Texts(const WorkTable& table) {
  // Starts with one row for the names, so index r of the result is the table's row r, which counts
  // from 1.
  std::vector<std::vector<std::string>> rows(1);
  for (const FieldDef& def : table.Fields()) rows[0].push_back(def.Name);
  for (int32_t row = 1; row <= table.RowCount(); ++row) {
    rows.emplace_back();
    for (int col = 0; col < table.FieldCount(); ++col) rows.back().push_back(table.Value(col, row));
  }
  return rows;
}

// One letter for each column in order: "CN" is a character field followed by a number field.
std::string Types(const WorkTable& table) {
  std::string types;
  for (const FieldDef& def : table.Fields()) types += def.Type;
  return types;
}

class WorkbookTest : public TempDirTest {};

// The first row of texts holds the field names. The last member is the number of notes the reader
// gives, not of the cells they speak of; left at 0, it demands that the reader has nothing to
// report.
struct Case {
  const char* rule;
  std::string sheet;  // inside <worksheet>
  std::vector<std::vector<std::string>> texts;
  std::string types;
  size_t notes = 0;
};

// Cells refer to these by position from 0: 0 is Name, 1 is Age, and 2 joins the runs Ann and a
// into Anna without the x of the phonetic run.
const std::string kShared =
    "<si><t>Name</t></si><si><t>Age</t></si><si><r><t>Ann</t></r><r><t>a</t></r><rPh><t>x</t></rPh></si>";
// Style 1: a date format of its own, 2: the built-in date and time (22),
// 3: a format of its own with a time, 4: an elapsed time (a number), 5: the
// built-in time alone (21), 6: a time alone of its own.
const std::string kStyles =
    "<numFmts><numFmt numFmtId='164' formatCode='dd/mm/yyyy'/><numFmt numFmtId='165' "
    "formatCode='yyyy-mm-dd\\ hh:mm'/><numFmt numFmtId='166' formatCode='[h]:mm:ss'/>"
    "<numFmt numFmtId='167' formatCode='hh:mm\\ AM/PM'/></numFmts>"
    "<cellStyleXfs><xf numFmtId='0'/></cellStyleXfs><cellXfs><xf numFmtId='0'/><xf numFmtId='164'/>"
    "<xf numFmtId='22'/><xf numFmtId='165'/><xf numFmtId='166'/><xf numFmtId='21'/><xf numFmtId='167'/>"
    "</cellXfs>";

TEST_F(WorkbookTest, XlsxCellsReadByTheirRules) {
  // Serials count days, with the time of day as the fraction: 45352 is 2024-03-01 and 45352.25 is
  // 06:00 on it. Serial 60 is a 29 February 1900 that never was, so 59 is 28 February and 61 is 1
  // March. 0.4375 of a day is 10.5 hours, or 10:30:00; 0.99999999 rounds to a full day and wraps
  // to 00:00:00. Cells without an r attribute take the next place in their row.
  const std::vector<Case> cases = {
      {"shared strings, runs joined and phonetic text left out",
       "<sheetData><row r='1'><c r='A1' t='s'><v>0</v></c><c r='B1' t='s'><v>1</v></c></row>"
       "<row r='2'><c r='A2' t='s'><v>2</v></c><c r='B2'><v>30</v></c></row></sheetData>",
       {{"Name", "Age"}, {"Anna", "30"}},
       "CN"},
      {"inline strings",
       "<sheetData><row r='1'><c r='A1' t='inlineStr'><is><t>F</t></is></c></row>"
       "<row r='2'><c r='A2' t='inlineStr'><is><r><t>x</t></r><r><t> y</t></r></is></c></row></sheetData>",
       {{"F"}, {"x y"}},
       "C"},
      {"numbers as the shortest text that reads back, integers without a point",
       "<sheetData><row r='1'><c t='inlineStr'><is><t>X</t></is></c></row><row r='2'><c><v>2.0</v></c></row>"
       "<row r='3'><c><v>0.1</v></c></row><row r='4'><c><v>1.5E-7</v></c></row>"
       "<row r='5'><c><v>-3.25e2</v></c></row><row r='6'><c><v>123456789012</v></c></row></sheetData>",
       {{"X"}, {"2"}, {"0.1"}, {"0.00000015"}, {"-325"}, {"123456789012"}},
       "N"},
      {"booleans as T and F; a column of them is C",
       "<sheetData><row r='1'><c t='inlineStr'><is><t>B</t></is></c></row><row r='2'><c "
       "t='b'><v>1</v></c></row>"
       "<row r='3'><c t='b'><v>0</v></c></row></sheetData>",
       {{"B"}, {"T"}, {"F"}},
       "C"},
      {"dates from the cell's number format, with the time when the format shows one",
       "<sheetData><row r='1'><c t='inlineStr'><is><t>D</t></is></c></row>"
       "<row r='2'><c s='1'><v>45352</v></c></row><row r='3'><c s='2'><v>45352.5</v></c></row>"
       "<row r='4'><c s='3'><v>45352.25</v></c></row><row r='5'><c s='1'><v>59</v></c></row>"
       "<row r='6'><c s='1'><v>61</v></c></row><row r='7'><c t='d'><v>2024-03-01T00:00:00</v></c></row>"
       "</sheetData>",
       {{"D"},
        {"2024-03-01"},
        {"2024-03-01 12:00:00"},
        {"2024-03-01 06:00:00"},
        {"1900-02-28"},
        {"1900-03-01"},
        {"2024-03-01"}},
       "C"},
      {"a time alone is the time of day, of any serial",
       "<sheetData><row r='1'><c t='inlineStr'><is><t>T</t></is></c></row>"
       "<row r='2'><c s='5'><v>0.4375</v></c></row><row r='3'><c s='6'><v>45352.75</v></c></row>"
       "<row r='4'><c s='5'><v>0.99999999</v></c></row></sheetData>",
       {{"T"}, {"10:30:00"}, {"18:00:00"}, {"00:00:00"}},
       "C"},
      {"an elapsed time is a number",
       "<sheetData><row r='1'><c t='inlineStr'><is><t>T</t></is></c></row>"
       "<row r='2'><c s='4'><v>1.5</v></c></row></sheetData>",
       {{"T"}, {"1.5"}},
       "N"},
      {"empty and missing cells and rows are empty values",
       "<sheetData><row r='1'><c r='A1' t='inlineStr'><is><t>A</t></is></c><c r='C1' "
       "t='inlineStr'><is><t>C</t>"
       "</is></c></row><row r='2'><c r='A2'/><c r='C2'><v>1</v></c></row><row r='4'><c "
       "r='B4'><v>2</v></c></row>"
       "</sheetData>",
       {{"A", "", "C"}, {"", "", "1"}, {"", "", ""}, {"", "2", ""}},
       "CNN"},
      {"merged cells keep their value in the first cell only",
       "<sheetData><row r='1'><c r='A1' t='inlineStr'><is><t>A</t></is></c><c r='B1' "
       "t='inlineStr'><is><t>B</t>"
       "</is></c></row><row r='2'><c r='A2' t='inlineStr'><is><t>m</t></is></c><c r='B2' t='inlineStr'><is>"
       "<t>hidden</t></is></c></row><row r='3'><c r='A3' t='inlineStr'><is><t>hidden</t></is></c></row>"
       "</sheetData><mergeCells count='1'><mergeCell ref='A2:B3'/></mergeCells>",
       {{"A", "B"}, {"m", ""}, {"", ""}},
       "CC"},
      {"formulas by their saved value; one without a value is empty, with a note",
       "<dimension ref='A1:A4'/><sheetData><row r='1'><c t='inlineStr'><is><t>F</t></is></c></row>"
       "<row r='2'><c><f>1+1</f><v>2</v></c></row><row r='3'><c t='str'><f>\"a\"</f><v>a</v></c></row>"
       "<row r='4'><c><f>A2*2</f></c></row></sheetData>",
       {{"F"}, {"2"}, {"a"}, {""}},
       "C",
       1},
      {"a formula saved with an empty value has none, unless its result is a text",
       "<sheetData><row r='1'><c t='inlineStr'><is><t>F</t></is></c></row>"
       "<row r='2'><c><f>B2*2</f><v></v></c></row><row r='3'><c t='str'><f>\"\"</f><v></v></c></row>"
       "<row r='4'><c t='b'><f>1=1</f><v/></c></row><row r='5'><c t='str'><f>\"b\"</f><v>b</v></c></row>"
       "</sheetData>",
       {{"F"}, {""}, {""}, {""}, {"b"}},
       "C",
       1},
      {"a row of field names alone gives a table without rows",
       "<sheetData><row r='1'><c t='inlineStr'><is><t>Only</t></is></c></row></sheetData>",
       {{"Only"}},
       "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    const std::string path = PathOf("case.xlsx");
    // The same shared strings and styles go into the workbook of each case, so a case can use
    // string 0 to 2 or style 1 to 6 without parts of its own.
    WriteZip(path, Xlsx({{"S", c.sheet}}, kShared, kStyles));
    // Made anew for each case, so notes of an earlier one cannot count towards this one.
    std::vector<std::string> notes;
    const auto table = ReadTableFile(path, &notes);
    EXPECT_EQ(Texts(*table), c.texts);
    // The type follows from the values below the name: numbers with empty cells among them give N,
    // while empty cells alone, or numbers mixed with texts, give C.
    EXPECT_EQ(Types(*table), c.types);
    // Two formulas without a value still make one note.
    EXPECT_EQ(notes.size(), c.notes);
    EXPECT_EQ(table->Origin().reader, "xlsx");
    // This is the encoding of the source; the texts in the table itself are cp1252.
    EXPECT_EQ(table->Origin().codepage, "utf-8");
  }
}

// The width is that of the longest text, the 5 characters of 12.25, which also gives the 2
// decimals. The texts count as they stand: -100 is not padded to -100.00, which would need 7.
TEST_F(WorkbookTest, XlsxNumberFieldWidthAndDecimals) {
  WriteZip(PathOf("n.xlsx"),
           Xlsx({{"S",
                  "<sheetData><row><c t='inlineStr'><is><t>N</t></is></c></row><row><c><v>12.25</v>"
                  "</c></row><row><c><v>-100</v></c></row></sheetData>"}}));
  const auto table = ReadTableFile(PathOf("n.xlsx"));
  EXPECT_EQ(table->Field(0).Type, 'N');
  EXPECT_EQ(table->Field(0).Width, 5);
  EXPECT_EQ(table->Field(0).Decimals, 2);
}

TEST_F(WorkbookTest, Date1904Workbooks) {
  // Serial 0 is the first day of the 1904 date system; the 1900 system gives that day the serial
  // 1462. The flag moves the base from which the same date style is read.
  WriteZip(PathOf("d.xlsx"), Xlsx({{"S",
                                    "<sheetData><row><c t='inlineStr'><is><t>D</t></is></c></row>"
                                    "<row><c s='1'><v>0</v></c></row></sheetData>"}},
                                  {}, kStyles, "<workbookPr date1904='1'/>"));
  EXPECT_EQ(Texts(*ReadTableFile(PathOf("d.xlsx")))[1][0], "1904-01-01");
}

TEST_F(WorkbookTest, TextsAreConvertedIntoCp1252OrRefused) {
  // The XML is UTF-8 and the table cp1252: ç becomes E7, ã becomes E3 and the euro sign the one
  // byte 80. The field's name is converted like the values.
  WriteZip(PathOf("t.xlsx"), Xlsx({{"S",
                                    "<sheetData><row><c t='inlineStr'><is><t>Ação</t></is></c></row>"
                                    "<row><c t='inlineStr'><is><t>€ 5</t></is></c></row></sheetData>"}}));
  EXPECT_EQ(Texts(*ReadTableFile(PathOf("t.xlsx"))),
            (std::vector<std::vector<std::string>>{{"A\xE7\xE3o"}, {"\x80 5"}}));
  // Omega has no place in cp1252, so this one cell refuses the whole workbook; no substitute
  // character is stored for it.
  WriteZip(PathOf("greek.xlsx"),
           Xlsx({{"S",
                  "<sheetData><row><c t='inlineStr'><is><t>A</t></is></c></row>"
                  "<row><c t='inlineStr'><is><t>Ωmega</t></is></c></row></sheetData>"}}));
  EXPECT_THROW(ReadTableFile(PathOf("greek.xlsx")), FileError);
}

TEST_F(WorkbookTest, TwoSheetsTheFirstOrTheChosenOne) {
  const std::string first = "<sheetData><row><c t='inlineStr'><is><t>One</t></is></c></row></sheetData>";
  const std::string second =
      "<sheetData><row><c t='inlineStr'><is><t>Two</t></is></c></row><row><c><v>2</v></c></row></sheetData>";
  WriteZip(PathOf("two.xlsx"), Xlsx({{"First", first}, {"Second", second}}));
  EXPECT_THAT(readers::WorkbookSheets(PathOf("two.xlsx"), readers::WorkbookKind::Xlsx),
              ElementsAre("First", "Second"));
  // Without a sheet's name the first sheet is read; the field's name tells which sheet came.
  EXPECT_EQ(ReadTableFile(PathOf("two.xlsx"))->Field(0).Name, "One");
  EXPECT_EQ(ReadTableFile(PathOf("two.xlsx"), nullptr, nullptr, "Second")->Field(0).Name, "Two");
  try {
    ReadTableFile(PathOf("two.xlsx"), nullptr, nullptr, "Third");
    // Reached when no exception came. A FileError goes to the handler instead, where the message
    // has to name the missing sheet and list those there are.
    FAIL() << "a missing sheet was read";
  } catch (const FileError& error) {
    EXPECT_THAT(error.what(), HasSubstr("no sheet named \"Third\"; its sheets are \"First\", \"Second\""));
  }

  // One cell in each table is enough: its text becomes the field's name, which tells the two
  // sheets apart.
  const std::string tables =
      "<table:table table:name='Alpha'><table:table-row><table:table-cell office:value-type='string'>"
      "<text:p>A</text:p></table:table-cell></table:table-row></table:table>"
      "<table:table table:name='Beta'><table:table-row><table:table-cell office:value-type='string'><text:p>B"
      "</text:p></table:table-cell></table:table-row></table:table>";
  WriteZip(PathOf("two.ods"), Ods(tables));
  EXPECT_THAT(readers::WorkbookSheets(PathOf("two.ods"), readers::WorkbookKind::Ods),
              ElementsAre("Alpha", "Beta"));
  EXPECT_EQ(ReadTableFile(PathOf("two.ods"))->Field(0).Name, "A");
  EXPECT_EQ(ReadTableFile(PathOf("two.ods"), nullptr, nullptr, "Beta")->Field(0).Name, "B");
  // Only a workbook has sheets.
  WriteBytes(PathOf("t.csv"), "A\n1\n");
  // A sheet name given for a text file is an error, not ignored, even though the file could be
  // read without it.
  EXPECT_THROW(ReadTableFile(PathOf("t.csv"), nullptr, nullptr, "Beta"), FileError);

  // Read Data lists the sheets of a workbook, whatever its name, and of no other file.
  fs::copy_file(PathOf("two.xlsx"), PathOf("two.bin"));
  // The extension .bin says nothing about the format, so the kind has to come from the file's
  // content.
  EXPECT_THAT(TableSheets(PathOf("two.bin")), ElementsAre("First", "Second"));
  EXPECT_THAT(TableSheets(PathOf("two.ods")), ElementsAre("Alpha", "Beta"));
  // Having no sheets is an ordinary answer, not an error, so a caller can ask about a file before
  // knowing its kind.
  EXPECT_TRUE(TableSheets(PathOf("t.csv")).empty());
}

// A workbook is a zip archive already: compressed once more, it is refused
// by name, not taken for a damaged archive.
TEST_F(WorkbookTest, ACompressedWorkbookIsRefusedByName) {
  WriteZip(PathOf("w.xlsx"),
           Xlsx({{"S", "<sheetData><row><c t='inlineStr'><is><t>A</t></is></c></row></sheetData>"}}));
  // The finished archive as a whole goes through gzip, so the file starts with gzip's signature
  // and the zip structure shows only after unpacking.
  WriteBytes(PathOf("w.xlsx.gz"), testing::Compress(ReadBytes(PathOf("w.xlsx")), Compression::Gzip));
  try {
    ReadTableFile(PathOf("w.xlsx.gz"));
    FAIL() << "read";
  } catch (const FileError& error) {
    EXPECT_THAT(error.what(),
                HasSubstr("cannot be read as an Excel workbook: it is a workbook compressed with gzip"));
  }
  // Asking for the sheets gives an empty list where reading throws; the reason for the refusal
  // comes from ReadTableFile.
  EXPECT_TRUE(TableSheets(PathOf("w.xlsx.gz")).empty());
}

TEST_F(WorkbookTest, OdsCellsReadByTheirRules) {
  // The sixth cell is empty, so that column has an empty field name and F is the seventh.
  const std::string row1 =
      "<table:table-row><table:table-cell office:value-type='string'><text:p>S</text:p></table:table-cell>"
      "<table:table-cell office:value-type='string'><text:p>N</text:p></table:table-cell>"
      "<table:table-cell office:value-type='string'><text:p>D</text:p></table:table-cell>"
      "<table:table-cell office:value-type='string'><text:p>B</text:p></table:table-cell>"
      "<table:table-cell office:value-type='string'><text:p>M</text:p></table:table-cell>"
      "<table:table-cell/><table:table-cell office:value-type='string'><text:p>F</text:p></table:table-cell>"
      "</table:table-row>";
  // A text:s with c='2' is two blanks and the two paragraphs join with a line feed, giving "a
  // b\nc" without the annotation. The saved 1.50 counts, not the displayed 1,5. The spanned cell
  // keeps m and the covered one gives an empty value, though it holds hid. This row stands for
  // two. The last row repeats 1,048,000 times over 1,024 empty columns, more than a thousand
  // million cells, and must add neither rows nor columns.
  const std::string row2 =
      "<table:table-row table:number-rows-repeated='2'>"
      "<table:table-cell office:value-type='string'><text:p>a<text:s text:c='2'/>b</text:p><text:p>c</text:p>"
      "<office:annotation><text:p>note</text:p></office:annotation></table:table-cell>"
      "<table:table-cell office:value-type='float' "
      "office:value='1.50'><text:p>1,5</text:p></table:table-cell>"
      "<table:table-cell office:value-type='date' office:date-value='2024-03-01T10:20:30'><text:p>x</text:p>"
      "</table:table-cell>"
      "<table:table-cell office:value-type='boolean' office:boolean-value='false'><text:p>FALSE</text:p>"
      "</table:table-cell>"
      "<table:table-cell table:number-columns-spanned='2' office:value-type='string'><text:p>m</text:p>"
      "</table:table-cell><table:covered-table-cell office:value-type='string'><text:p>hid</text:p>"
      "</table:covered-table-cell>"
      "<table:table-cell table:formula='of:=1/0'/></table:table-row>"
      "<table:table-row table:number-rows-repeated='1048000'><table:table-cell "
      "table:number-columns-repeated='1024'/></table:table-row>";
  WriteZip(PathOf("c.ods"), Ods("<table:table table:name='S'>" + row1 + row2 + "</table:table>"));
  std::vector<std::string> notes;
  const auto table = ReadTableFile(PathOf("c.ods"), &notes);
  const std::vector<std::string> values = {"a  b\nc", "1.5", "2024-03-01 10:20:30", "F", "m", "", ""};
  EXPECT_EQ(Texts(*table),
            (std::vector<std::vector<std::string>>{{"S", "N", "D", "B", "M", "", "F"}, values, values}));
  // Dates are stored as texts, so D is C, and so are the two columns that hold nothing but empty
  // values.
  EXPECT_EQ(Types(*table), "CNCCCCC");
  // The formula without a value, once in each of the repeated rows.
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_THAT(notes[0], HasSubstr("2 formulas have no value"));
  EXPECT_EQ(table->Origin().reader, "ods");
  EXPECT_EQ(table->Origin().codepage, "utf-8");
}

TEST_F(WorkbookTest, DamagedEncryptedAndExpandingWorkbooksAreRefused) {
  // One good workbook is the base of both the truncated and the encrypted file, so what is done to
  // it is the reason they fail.
  const Parts good =
      Xlsx({{"S", "<sheetData><row><c t='inlineStr'><is><t>A</t></is></c></row></sheetData>"}});
  WriteZip(PathOf("good.xlsx"), good);
  const std::string bytes = ReadBytes(PathOf("good.xlsx"));
  // A zip archive keeps its directory at the end, so the first half has lost it.
  WriteBytes(PathOf("truncated.xlsx"), bytes.substr(0, bytes.size() / 2));
  WriteBytes(PathOf("notzip.xlsx"), "A,B\n1,2\n");
  // The signature of an OLE compound file, filled up to 512 bytes, the size of its header. Excel
  // puts a workbook with a password to open into such a container instead of a plain zip archive,
  // so the signature has to be enough for the message about the password.
  WriteBytes(PathOf("ole.xlsx"), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'));
  WriteZip(PathOf("encrypted.xlsx"), good, "secret");
  // The entries themselves are stored plain here; the mark in the manifest is what the reader has
  // to notice.
  WriteZip(PathOf("encrypted.ods"),
           Ods("", "<manifest:file-entry><manifest:encryption-data/></manifest:file-entry>"));
  // 64 << 20 is 67,108,864 blanks, which deflate to a tiny part of that. Blanks after sheetData
  // are well-formed XML, so the expansion itself has to stop the reader.
  WriteZip(PathOf("bomb.xlsx"), Xlsx({{"S", "<sheetData/>" + std::string(size_t{64} << 20, ' ')}}));
  // The closing worksheet tag comes while row and sheetData are still open.
  WriteZip(PathOf("badxml.xlsx"), Xlsx({{"S", "<sheetData><row>"}}));
  // Well-formed, but without a first row there are no field names to build a table from; a row of
  // names alone would do.
  WriteZip(PathOf("empty.xlsx"), Xlsx({{"S", "<sheetData/>"}}));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"truncated.xlsx", "zip"},
      {"notzip.xlsx", "not a zip archive"},
      {"ole.xlsx", "protected with a password"},
      {"encrypted.xlsx", "encrypted"},
      {"encrypted.ods", "encrypted"},
      {"bomb.xlsx", "zip bomb"},
      {"badxml.xlsx", "not well-formed XML"},
      {"empty.xlsx", "holds no cells"},
  };
  // Each reason is a part of the message, so the wording around it is free; the truncated file
  // asks for no more than the word zip.
  for (const auto& [name, reason] : cases) {
    SCOPED_TRACE(name);
    try {
      ReadTableFile(PathOf(name));
      FAIL() << "read";
    } catch (const FileError& error) {
      EXPECT_THAT(error.what(), HasSubstr(reason));
    }
  }
}

// The titanic table as exceljs (.xlsx) and SheetJS (.ods) write it reads
// into the codes of the dBase table.
TEST_F(WorkbookTest, WorkbooksOfOtherProgramsReadAsTheDBaseTable) {
  const std::string examples = VORN_EXAMPLES_DIR;
  const auto dbase = ReadTableFile(examples + "/titanic.dbf");
  for (const char* name : {"/titanic.xlsx", "/titanic.ods"}) {
    SCOPED_TRACE(name);
    const auto table = ReadTableFile(examples + name);
    // Fatal, because the loops below index the dBase table by this table's counts; with fewer
    // columns or rows there, they would ask for positions it does not have.
    ASSERT_EQ(table->FieldCount(), dbase->FieldCount());
    ASSERT_EQ(table->RowCount(), dbase->RowCount());
    for (int col = 0; col < table->FieldCount(); ++col) {
      EXPECT_EQ(table->Field(col).Name, dbase->Field(col).Name);
      EXPECT_EQ(table->Field(col).Type, dbase->Field(col).Type);
      // Codes follow the order in which texts are first met, so the lists have to agree in order
      // as well; equal codes below then mean equal values.
      EXPECT_THAT(table->Distinct(col), ElementsAreArray(dbase->Distinct(col)));
      // Stops at the first difference, since one shifted code could otherwise fail for a large
      // part of the rows.
      for (int32_t row = 1; row <= table->RowCount(); ++row)
        ASSERT_EQ(table->Code(col, row), dbase->Code(col, row));
    }
  }
}

}  // namespace
}  // namespace vorn
