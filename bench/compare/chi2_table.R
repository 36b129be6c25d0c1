# Rscript chi2_table.R FILE R1 R2 C1 C2: the contingency table of the
# concatenated fields R1,R2 (rows) against C1,C2 (columns) of a dBase table,
# and Pearson's chi-square test of independence on it, as an R user writes it:
# foreign::read.dbf, table() over paste()d fields, chisq.test(). Prints the
# table's size, X-squared, its degrees of freedom and p; for timing against
# vorn-batch chi2.
args <- commandArgs(trailingOnly = TRUE)
if (length(args) != 5) stop("usage: Rscript chi2_table.R FILE R1 R2 C1 C2")
d <- foreign::read.dbf(args[1], as.is = TRUE)
rows <- paste(d[[args[2]]], d[[args[3]]], sep = ",")
cols <- paste(d[[args[4]]], d[[args[5]]], sep = ",")
t <- table(rows, cols)
r <- suppressWarnings(chisq.test(t, correct = FALSE))
cat(dim(t), unname(r$statistic), unname(r$parameter), r$p.value, "\n")
