/*
 * Turns the words of a command line into one Arguments value, or throws UsageError at the first
 * thing that does not fit. ParseArguments splits off a leading study and its file, and
 * ParseCommand then walks the remaining words once, from left to right, so that an option can
 * depend on what came before it, as --or does on --term. The helpers convert single values: field
 * references, cp1252 texts, sizes and row numbers. What needs several options at once is checked
 * after the walk. ParseRows also serves the text of group files, so it reports failures as
 * VornError rather than UsageError.
 */
#include "batch/Arguments.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>

#include "batch/Commands.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "core/Parse.h"
#include "graph/GraphStats.h"

namespace vorn::batch {

namespace {

// --size shares its number parser with --limit. The VornError that parser throws is turned into
// UsageError here, so that a bad size counts as bad usage instead of failed work.
int32_t SizeValue(const std::string& text) {
  try {
    return vorn::ParseLimit(text);
  } catch (const vorn::VornError& error) {
    throw UsageError{std::string("--size: ") + error.what()};
  }
}

// The pieces of a list separated by commas.
std::vector<std::string> SplitAtCommas(const std::string& list) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    // With F1,F2 the first comma is at 2: the piece is F1 and the next search starts at 3, where
    // no comma is left, so F2 is the rest. Empty pieces are kept: A,,B gives three pieces, a
    // trailing comma adds an empty one, and an empty list gives one empty piece.
    const size_t comma = list.find(',', start);
    pieces.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return pieces;
}

// An argument that is matched against the table's names or values, in
// cp1252. A character cp1252 lacks would become '?' and could match the
// wrong text, so such an argument is refused.
std::string MatchedText(const std::string& option, const std::string& utf8) {
  std::string text;
  if (!vorn::Utf8ToCp1252Exact(utf8, text))
    throw UsageError{option + ": \"" + utf8 +
                     "\" is not valid UTF-8 or holds a character that the table's code page (cp1252) lacks"};
  return text;
}

// A field named by an option: #N for column N, else its name, which must
// exist in the table's code page: turned into '?' it could match the wrong
// field.
FieldRef FieldRefOf(const std::string& option, const std::string& utf8) {
  FieldRef ref;
  // A leading # settles the matter: the text is then read as a column number or refused, and is
  // not tried as a name. A field whose own name begins with # therefore has to be given by its
  // column.
  if (!utf8.empty() && utf8[0] == '#') {
    if (!vorn::ParseFieldRef(utf8, ref))
      throw UsageError{option + ": \"" + utf8 + "\" is not a column number (#1 is the first column)"};
    return ref;
  }
  if (!vorn::Utf8ToCp1252Exact(utf8, ref.name)) {
    throw UsageError{option + ": \"" + utf8 +
                     "\" cannot be the name of a field: it is not valid UTF-8 or holds a character that the "
                     "table's code page (cp1252) lacks; name the field by its column number (#1, #2, ...)"};
  }
  return ref;
}

// Fields separated by commas (--fields, --rows, --cols).
std::vector<FieldRef> SplitFieldRefs(const std::string& list, const std::string& option) {
  std::vector<FieldRef> refs;
  for (const std::string& piece : SplitAtCommas(list)) refs.push_back(FieldRefOf(option, piece));
  return refs;
}

// A piece of a group that is not a row number, as a message shows it: its
// control characters escaped, so that a stray byte of a file can neither
// hide the rest of the message nor move the terminal's cursor, and cut when
// it is long.
std::string ShownPiece(const std::string& word) {
  constexpr size_t kShown = 40;
  std::string shown;
  for (size_t i = 0; i < word.size() && i < kShown; ++i) {
    // Unsigned, so that a byte of 0x80 or more is not taken as negative and caught by the test for
    // control characters.
    const auto c = static_cast<unsigned char>(word[i]);
    if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      shown += escaped;
    } else {
      shown += static_cast<char>(c);
    }
  }
  if (word.size() > kShown) shown += "...";
  return shown;
}

}  // namespace

// Gives the numbers in the order read, repeats included; GivenGroup sorts them and drops the
// repeats. For the text 4, 9 and then 17 on a new line, the comma ends 4, the blank after it finds
// no word, the line end closes 9 and the last flush adds 17. A text of nothing but separators
// gives an empty list.
std::vector<int32_t> ParseRows(const std::string& text) {
  std::vector<int32_t> rows;
  std::string word;
  auto flush = [&] {
    if (word.empty()) return;
    try {
      rows.push_back(vorn::ParseLimit(word));
    } catch (const vorn::VornError&) {
      throw vorn::VornError("\"" + ShownPiece(word) + "\" is not a row number.");
    }
    word.clear();
  };
  for (char c : text) {
    if (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      flush();
    } else {
      word += c;
    }
  }
  flush();
  return rows;
}

namespace {

// What a saved study gives in place of the command's own options: its
// table stands for TABLE with its sheet, database table and key column.
const std::set<std::string> kStudyGives = {
    "--fields", "--limit",      "--rows",     "--cols",  "--view",       "--group",      "--group-file",
    "--term",   "--or",         "--title",    "--size",  "--node-color", "--fill-color", "--shape",
    "--style",  "--edge-color", "--sort-key", "--sheet", "--table",      "--order-by"};

// The command args[0] and its options. From a study, there is no TABLE and
// the study's own state stands for the options it gives; what the command
// needs of them is checked once the study is read.
Arguments ParseCommand(const std::vector<std::string>& args, bool fromStudy) {
  Arguments parsed;
  const std::string name = args[0];
  const Command* command = FindCommand(name);
  if (!command) throw UsageError{"unknown command \"" + name + "\""};
  parsed.command = command;
  const bool writesFile = command->writesFile;
  // Options that take one value may be given once; --group, --group-file,
  // --term, --or and --sort add up.
  std::set<std::string> given;

  // With a study the table is already settled, so the first word that is no option is OUT, or an
  // error for a command that writes no file.
  bool haveTable = fromStudy;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string option = args[i];
    std::string value;
    bool inlineValue = false;
    if (option.rfind("--", 0) == 0) {
      // The first = separates: --term=SEX=M gives the option --term and the value SEX=M, which the
      // --term branch splits again.
      const size_t equals = option.find('=');
      if (equals != std::string::npos) {
        value = option.substr(equals + 1);
        option = option.substr(0, equals);
        inlineValue = true;
      }
    }
    // Tested ahead of the branches, so that such an option gets this message whatever its command
    // or value.
    if (fromStudy && kStudyGives.count(option) != 0)
      throw UsageError{option + " does not apply to a study: the study gives it"};
    // Fetches the value of the current option, from behind its = or from the next word, which it
    // skips by moving i on. The next word is taken as it stands, even when it begins with dashes,
    // so that a title may do so. A branch that wants a value calls this once; a second call could
    // take one word too many or report the option as repeated.
    auto takeValue = [&]() -> std::string {
      static const std::set<std::string> repeatable = {"--group", "--group-file", "--term", "--or", "--sort"};
      // insert tells in one step whether the option was seen before. Options without a value do
      // not come through here, so --timings twice is accepted.
      if (repeatable.count(option) == 0 && !given.insert(option).second)
        throw UsageError{option + " is given more than once"};
      if (inlineValue) return value;
      if (i + 1 >= args.size()) throw UsageError{option + " needs a value"};
      return args[++i];
    };
    // Returns quietly when the command is in the list and throws otherwise. The branches call it
    // before takeValue, so that an option of another command is reported as such and not for its
    // value.
    auto allowed = [&](std::initializer_list<const char*> commands) {
      for (const char* c : commands)
        if (name == c) return;
      throw UsageError{option + " does not apply to \"" + name + "\""};
    };

    if (option == "--timings") {
      if (inlineValue) throw UsageError{"--timings takes no value"};
      parsed.timings = true;
    } else if (option == "--fields") {
      if (!command->needsFields) throw UsageError{option + " does not apply to \"" + name + "\""};
      parsed.fields = SplitFieldRefs(takeValue(), option);
      parsed.haveFields = true;
    } else if (option == "--order") {
      allowed({"nodes"});
      const std::string order = takeValue();
      if (order == "var") {
        parsed.order = vorn::ByVariable;
      } else if (order == "atom") {
        parsed.order = vorn::ByAtom;
      } else if (order == "freq") {
        parsed.order = vorn::ByFrequency;
      } else {
        throw UsageError{"--order must be var, atom or freq, not \"" + order + "\""};
      }
    } else if (option == "--support") {
      allowed({"nodes"});
      if (inlineValue) throw UsageError{"--support takes no value"};
      parsed.support = true;
    } else if (option == "--limit") {
      allowed({"edges", "weights", "degrees", "dot", "graphml", "render"});
      // takeValue stands inside the try, but its UsageError is no VornError and passes through
      // unchanged.
      try {
        parsed.limit = vorn::ParseLimit(takeValue());
      } catch (const vorn::VornError& error) {
        throw UsageError{std::string("--limit: ") + error.what()};
      }
    } else if (option == "--rows") {
      allowed({"table", "chi2", "cells", "save-table"});
      parsed.rows = SplitFieldRefs(takeValue(), option);
    } else if (option == "--cols") {
      allowed({"table", "chi2", "cells", "save-table"});
      parsed.cols = SplitFieldRefs(takeValue(), option);
    } else if (option == "--view") {
      allowed({"table", "chi2", "cells", "save-table"});
      const std::string view = takeValue();
      if (view == "build") {
        parsed.view = vorn::TableView::Build;
      } else if (view == "abs") {
        parsed.view = vorn::TableView::Absolute;
      } else if (view == "rel") {
        parsed.view = vorn::TableView::Relative;
      } else if (view == "log") {
        parsed.view = vorn::TableView::Logarithm;
      } else if (view == "resid") {
        parsed.view = vorn::TableView::Residuals;
      } else {
        throw UsageError{"--view must be build, abs, rel, log or resid, not \"" + view + "\""};
      }
    } else if (option == "--group" || option == "--group-file") {
      allowed({"describe", "neighbours"});
      const std::string text = takeValue();
      if (option == "--group-file") {
        parsed.groupFiles.push_back(text);
      } else {
        try {
          const std::vector<int32_t> rows = ParseRows(text);
          parsed.groupRows.insert(parsed.groupRows.end(), rows.begin(), rows.end());
        } catch (const vorn::VornError& error) {
          throw UsageError{"--group: " + std::string(error.what())};
        }
      }
      parsed.haveGroup = true;
    } else if (option == "--term") {
      allowed({"query", "describe", "neighbours"});
      const std::string term = takeValue();
      // Without an = the position is npos, substr returns the whole text and the term starts with
      // no value. With SEX= an empty value is stored, which is a pick of its own. In A=B=C the
      // field is A and the value B=C, so a field whose name holds an = has to be named by its
      // number.
      const size_t equals = term.find('=');
      Arguments::Term started;
      started.field = FieldRefOf(option, term.substr(0, equals));
      if (equals != std::string::npos) started.values.push_back(MatchedText(option, term.substr(equals + 1)));
      parsed.terms.push_back(std::move(started));
    } else if (option == "--or") {
      allowed({"query", "describe", "neighbours"});
      if (parsed.terms.empty()) throw UsageError{"--or needs a --term before it"};
      // Joins the latest term, so the order of --term and --or matters: --term A=1 --or 2 --term
      // B=3 gives A the values 1 and 2, and B the value 3.
      parsed.terms.back().values.push_back(MatchedText(option, takeValue()));
    } else if (option == "--sort") {
      allowed({"edges"});
      const std::string key = takeValue();
      if (key == "node1") {
        parsed.edgeSorts.push_back(vorn::ByFirstSymbol);
      } else if (key == "node2") {
        parsed.edgeSorts.push_back(vorn::BySecondSymbol);
      } else if (key == "weight") {
        parsed.edgeSorts.push_back(vorn::ByWeight);
      } else {
        throw UsageError{"--sort must be node1, node2 or weight, not \"" + key + "\""};
      }
    } else if (option == "--picture") {
      allowed({"neighbours"});
      parsed.picture = takeValue();
    } else if (option == "--styled") {
      allowed({"dot"});
      if (inlineValue) throw UsageError{"--styled takes no value"};
      parsed.styled = true;
    } else if (option == "--title" || option == "--size" || option == "--node-color" ||
               option == "--fill-color" || option == "--shape" || option == "--style" ||
               option == "--edge-color") {
      allowed({"dot", "render"});
      const std::string text = vorn::Utf8ToCp1252(takeValue());
      if (option == "--title") parsed.params.Title = text;
      if (option == "--node-color") parsed.params.NodeColor = text;
      if (option == "--fill-color") parsed.params.FillColor = text;
      if (option == "--shape") parsed.params.Shape = text;
      if (option == "--style") parsed.params.Style = text;
      if (option == "--edge-color") parsed.params.EdgeColor = text;
      if (option == "--size") {
        // For 7,5 the comma is at 1: SizeX is 7 and SizeY is 5.
        const size_t comma = text.find(',');
        if (comma == std::string::npos) throw UsageError{"--size must be X,Y"};
        parsed.params.SizeX = SizeValue(text.substr(0, comma));
        parsed.params.SizeY = SizeValue(text.substr(comma + 1));
      }
    } else if (option == "--sheet") {
      parsed.sheet = takeValue();
      if (parsed.sheet.empty()) throw UsageError{"--sheet needs the name of a sheet"};
    } else if (option == "--sort-key") {
      parsed.sortKey = MatchedText(option, takeValue());
      parsed.haveSortKey = true;
    } else if (option == "--table") {
      parsed.dbTable = takeValue();
      if (parsed.dbTable.empty()) throw UsageError{"--table needs the name of a table or view"};
    } else if (option == "--order-by") {
      parsed.orderBy = takeValue();
      if (parsed.orderBy.empty()) throw UsageError{"--order-by needs the name of a column"};
    } else if (option == "--in-database") {
      allowed(
          {"nodes", "edges", "weights", "degrees", "freq", "table", "chi2", "cells", "query", "describe"});
      if (inlineValue) throw UsageError{"--in-database takes no value"};
      parsed.inDatabase = true;
    } else if (option == "--field") {
      allowed({"freq"});
      parsed.field = FieldRefOf(option, takeValue());
      parsed.haveField = true;
    } else if (option == "--from" || option == "--to") {
      allowed({"rows"});
      const std::string text = takeValue();
      int32_t number = 0;
      // from_chars takes no leading blank or plus sign and reports a number too large for 32 bits.
      // Comparing end with the end of the text refuses 12x, where it stops after 12. Zero is
      // refused as well, since 0 in from and to means not given.
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
      if (error != std::errc() || end != text.data() + text.size() || number < 1)
        throw UsageError{option + " must be a row number (1 or more), not \"" + text + "\""};
      (option == "--from" ? parsed.from : parsed.to) = number;
    } else if (option.rfind("--", 0) == 0) {
      throw UsageError{"unknown option " + option};
    } else if (!haveTable) {
      // Words without leading double dashes are placed by position: the first is TABLE, the second
      // OUT, and a third, or a second where no file is written, is an error.
      parsed.table = option;
      haveTable = true;
    } else if (writesFile && !parsed.haveOut) {
      parsed.out = option;
      parsed.haveOut = true;
    } else {
      throw UsageError{"unexpected argument \"" + option + "\""};
    }
  }
  if (!haveTable) throw UsageError{"no TABLE given"};
  if (writesFile && !parsed.haveOut && !parsed.styled) throw UsageError{name + " needs OUT"};
  // --styled prints the text in place of writing the file: an OUT beside it
  // would be left unwritten.
  if (parsed.styled && parsed.haveOut)
    throw UsageError{"dot --styled prints the DOT text and writes no file: OUT \"" + parsed.out +
                     "\" is not taken with it"};
  if (parsed.inDatabase && parsed.support)
    throw UsageError{"--in-database counts the atoms without their supports: it does not go with --support"};
  if (parsed.inDatabase && parsed.haveSortKey)
    throw UsageError{
        "--in-database does not read the rows, so it cannot sort them: give --order-by instead "
        "of --sort-key"};
  if (parsed.inDatabase && parsed.haveGroup && name == "describe")
    throw UsageError{
        "--in-database counts the rows of a query (--term) in the database; a group of row numbers "
        "needs the rows read: leave --in-database out"};
  if (fromStudy) return parsed;
  if (command->needsFields && !parsed.haveFields) throw UsageError{name + " needs --fields"};
  if (name == "freq" && !parsed.haveField) throw UsageError{"freq needs --field"};
  if (name == "query" && parsed.terms.empty()) throw UsageError{"query needs at least one --term"};
  // The two sides are equal when both a group and a query are given and when neither is, so one
  // test refuses both cases: with --group 4 and a --term it compares true with true.
  if (name == "describe" && parsed.haveGroup == !parsed.terms.empty())
    throw UsageError{"describe needs a group (--group or --group-file) or a query (--term), not both"};
  if (name == "neighbours" && parsed.haveGroup == !parsed.terms.empty())
    throw UsageError{"neighbours needs a group (--group or --group-file) or a query (--term), not both"};
  return parsed;
}

}  // namespace

Arguments ParseArguments(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError{"no command given"};
  if (args[0] != "study") return ParseCommand(args, false);
  if (args.size() < 2) throw UsageError{"study needs FILE.vornstudy and a COMMAND"};
  if (args.size() < 3) throw UsageError{"study needs a COMMAND after the study file"};
  if (args[2] == "study") throw UsageError{"study runs another command, not study"};
  // study S nodes --order freq hands on nodes --order freq, so that the command's name is again at
  // index 0, where ParseCommand expects it.
  Arguments parsed = ParseCommand(std::vector<std::string>(args.begin() + 2, args.end()), true);
  parsed.studyFile = args[1];
  return parsed;
}

}  // namespace vorn::batch
