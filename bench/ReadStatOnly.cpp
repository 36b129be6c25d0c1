/* readstat-only FILE.sav
 *
 * Reads an SPSS file with ReadStat's own parser and handlers that do as
 * little as possible (a count and a sum of the numbers), so that its time is
 * ReadStat's own reading time: the yardstick for Read Data's SPSS reader.
 * Prints the rows, the variables and the sum. */
#include <readstat.h>

#include <cstdio>

struct Totals {
  long rows;
  long variables;
  double sum;
};

static int OnMetadata(readstat_metadata_t* metadata, void* ctx) {
  ((struct Totals*)ctx)->rows = readstat_get_row_count(metadata);
  return READSTAT_HANDLER_OK;
}

static int OnVariable(int index, readstat_variable_t* variable, const char* labels, void* ctx) {
  (void)index;
  (void)variable;
  (void)labels;
  ((struct Totals*)ctx)->variables++;
  return READSTAT_HANDLER_OK;
}

static int OnValue(int row, readstat_variable_t* variable, readstat_value_t value, void* ctx) {
  (void)row;
  (void)variable;
  if (readstat_value_type_class(value) == READSTAT_TYPE_CLASS_NUMERIC &&
      !readstat_value_is_system_missing(value))
    ((struct Totals*)ctx)->sum += readstat_double_value(value);
  return READSTAT_HANDLER_OK;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: readstat-only FILE.sav\n");
    return 2;
  }
  struct Totals totals = {0, 0, 0};
  readstat_parser_t* parser = readstat_parser_init();
  readstat_set_metadata_handler(parser, OnMetadata);
  readstat_set_variable_handler(parser, OnVariable);
  readstat_set_value_handler(parser, OnValue);
  readstat_error_t error = readstat_parse_sav(parser, argv[1], &totals);
  readstat_parser_free(parser);
  if (error != READSTAT_OK) {
    fprintf(stderr, "readstat-only: %s: %s\n", argv[1], readstat_error_message(error));
    return 1;
  }
  printf("rows %ld variables %ld sum %.0f\n", totals.rows, totals.variables, totals.sum);
  return 0;
}
