# Rscript sort_order.R FILE [F1 F2 F3]: reads a dBase table with
# foreign::read.dbf (texts as they are) and puts its rows in the order of
# three character fields, case ignored: order(tolower(a), tolower(b),
# tolower(c)). Prints the seconds of the sort alone ("sort" line) for timing
# against the data browser's sort. R is for this comparison only.
args <- commandArgs(trailingOnly = TRUE)
if (!(length(args) %in% c(1, 4))) stop("usage: Rscript sort_order.R FILE [F1 F2 F3]")
d <- foreign::read.dbf(args[1], as.is = TRUE)
keys <- if (length(args) == 4) args[2:4] else names(d)[1:3]
start <- proc.time()[["elapsed"]]
o <- order(tolower(d[[keys[1]]]), tolower(d[[keys[2]]]), tolower(d[[keys[3]]]))
took <- proc.time()[["elapsed"]] - start
cat(sprintf("sort\t%.6f\n", took))
cat(length(o), "\n")
