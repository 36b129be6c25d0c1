# Reads a delimited-text table with data.table::fread, every column as text,
# and prints its size: the work of `vorn-batch info` on the same file.
#   Rscript read_csv_fread.R TABLE.csv
args <- commandArgs(trailingOnly = TRUE)
suppressPackageStartupMessages(library(data.table))
table <- fread(args[1], colClasses = "character")
cat(nrow(table), ncol(table), "\n")
