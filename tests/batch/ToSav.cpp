// vorn-tosav TABLE OUT.sav
//
// Writes any table Read Data reads as an SPSS file the way a survey program
// would hold it: every character field becomes a numeric variable whose
// codes 1, 2, ... (in the order the values first appear) carry the values as
// value labels, the empty value a user-defined missing code 99 labelled
// "Missing"; every numeric field a numeric variable. For the tests that
// check one analysis gives the same output from every kind of file.
#include <readstat.h>

#include <cstdio>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ClasFund.h"
#include "core/Format.h"
#include "data/TableFile.h"

namespace {

ssize_t WriteBytes(const void* data, size_t length, void* context) {
  return static_cast<ssize_t>(std::fwrite(data, 1, length, static_cast<FILE*>(context)));
}

void Check(readstat_error_t error, const char* what) {
  if (error != READSTAT_OK)
    throw std::runtime_error(std::string(what) + ": " + readstat_error_message(error));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vorn-tosav TABLE OUT.sav\n");
    return 2;
  }
  try {
    const auto table = vorn::ReadTableFile(argv[1]);
    FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) throw std::runtime_error(std::string("cannot create ") + argv[2]);
    readstat_writer_t* writer = readstat_writer_init();
    readstat_set_data_writer(writer, WriteBytes);

    constexpr double kMissing = 99;
    std::vector<readstat_variable_t*> variables;
    std::vector<std::map<std::string, double>> codes(static_cast<size_t>(table->FieldCount()));
    for (int col = 0; col < table->FieldCount(); ++col) {
      const vorn::FieldDef& field = table->Field(col);
      const std::string name = vorn::Cp1252ToUtf8(field.Name);
      readstat_variable_t* variable = readstat_add_variable(writer, name.c_str(), READSTAT_TYPE_DOUBLE, 0);
      if (field.Type == 'C') {
        readstat_label_set_t* labels =
            readstat_add_label_set(writer, READSTAT_TYPE_DOUBLE, ("L" + std::to_string(col)).c_str());
        double next = 1;
        for (const std::string& text : table->Distinct(col)) {
          if (text.empty()) continue;
          codes[static_cast<size_t>(col)][text] = next;
          readstat_label_double_value(labels, next++, vorn::Cp1252ToUtf8(text).c_str());
        }
        readstat_label_double_value(labels, kMissing, "Missing");
        readstat_variable_set_label_set(variable, labels);
        readstat_variable_add_missing_double_value(variable, kMissing);
        readstat_variable_set_format(variable, "F2.0");
      } else {
        const std::string format = "F" + std::to_string(field.Width) + "." + std::to_string(field.Decimals);
        readstat_variable_set_format(variable, format.c_str());
      }
      variables.push_back(variable);
    }
    Check(readstat_begin_writing_sav(writer, out, table->RowCount()), "begin");
    for (int32_t row = 1; row <= table->RowCount(); ++row) {
      Check(readstat_begin_row(writer), "row");
      for (int col = 0; col < table->FieldCount(); ++col) {
        const std::string& text = table->Value(col, row);
        readstat_variable_t* variable = variables[static_cast<size_t>(col)];
        double value = 0;
        if (table->Field(col).Type == 'C') {
          value = text.empty() ? kMissing : codes[static_cast<size_t>(col)][text];
          Check(readstat_insert_double_value(writer, variable, value), "value");
        } else if (text.empty() || !vorn::ParseReal(text, value)) {
          Check(readstat_insert_missing_value(writer, variable), "value");
        } else {
          Check(readstat_insert_double_value(writer, variable, value), "value");
        }
      }
      Check(readstat_end_row(writer), "row");
    }
    Check(readstat_end_writing(writer), "end");
    readstat_writer_free(writer);
    std::fclose(out);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vorn-tosav: %s\n", error.what());
    return 1;
  }
  return 0;
}
