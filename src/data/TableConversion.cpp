// Converting a table read from another code page into cp1252.
#include <string>

#include "core/CodePage.h"
#include "core/Errors.h"
#include "core/Files.h"
#include "core/Format.h"
#include "data/TableReaders.h"

namespace vorn::readers {

namespace {

// Words the refusal for two cases: bytes that are no character of the source code page, and valid
// characters that cp1252 lacks.
std::string Refusal(const std::string& path, const std::string& where, const Unconvertible& bad,
                    const CodePage& codePage) {
  const std::string what = bad.invalidBytes
                               ? bad.Describe() + ", which are no character of " + codePage.Name()
                               : bad.Describe() +
                                     ", which Vorn's tables cannot hold (they use the Western European "
                                     "character set, Windows-1252)";
  return Quoted(path) + " cannot be read: " + where + " holds " + what + ".\nNothing was loaded.";
}

}  // namespace

// Returns the whole text converted or throws FileError; where is put before "holds" in the
// message, so it must read as its subject.
std::string ConvertTextToCp1252(std::string_view text, CodePage& codePage, const std::string& path,
                                const std::string& where) {
  std::string out;
  Unconvertible bad;
  if (!codePage.ToCp1252(text, out, &bad)) throw FileError(Refusal(path, where, bad, codePage));
  return out;
}

// Works in place, column by column: a throw leaves the earlier columns already converted.
void ConvertTableToCp1252(WorkTable& table, CodePage& codePage, const std::string& path) {
  if (codePage.IsCp1252()) return;
  for (int col = 0; col < table.FieldCount(); ++col) {
    FieldDef def = table.Field(col);
    // Fields are counted from 1 in messages, so col 0 is "field 1".
    def.Name = ConvertTextToCp1252(def.Name, codePage, path, "the name of field " + std::to_string(col + 1));
    // Copied because def is moved from on the next line and the message below still needs the
    // name.
    const std::string name = def.Name;
    table.SetFieldDef(col, std::move(def));

    // Each distinct text is converted once, at its own index, because the rows refer to texts by
    // that code.
    const std::vector<std::string>& texts = table.Distinct(col);
    std::vector<std::string> converted(texts.size());
    Unconvertible bad;
    for (size_t code = 0; code < texts.size(); ++code) {
      if (codePage.ToCp1252(texts[code], converted[code], &bad)) continue;
      // The first row that holds the value, for the message.
      int32_t row = 0;
      // Row 0 means that no row uses the text; the message then names only the field.
      for (int32_t r = 1; r <= table.RowCount() && row == 0; ++r)
        if (table.Code(col, r) == code) row = r;
      // The name is in cp1252 by now, so it is turned into UTF-8 for the message.
      const std::string where =
          (row > 0 ? "row " + std::to_string(row) + ", " : std::string()) + "field " + Cp1252ToUtf8(name);
      throw FileError(Refusal(path, where, bad, codePage));
    }
    table.ReplaceTexts(col, std::move(converted));
  }
}

}  // namespace vorn::readers
