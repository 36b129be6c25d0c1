# Rscript read_dbf.R FILE: reads a dBase table with foreign::read.dbf, texts
# kept as they are, and prints the number of rows; for timing against Vorn.
args <- commandArgs(trailingOnly = TRUE)
if (length(args) != 1) stop("usage: Rscript read_dbf.R FILE")
d <- foreign::read.dbf(args[1], as.is = TRUE)
cat(nrow(d), "\n")
