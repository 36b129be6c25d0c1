# Rscript split_atoms.R FILE: the atoms of every field of a dBase table the
# way an R user gets them, split(seq_len(n), x) per column (the row numbers
# of each distinct value), for timing against Vorn's atom builder.
# Prints the times of reading and of the split alone.
args <- commandArgs(trailingOnly = TRUE)
if (length(args) != 1) stop("usage: Rscript split_atoms.R FILE")

t0 <- proc.time()[["elapsed"]]
d <- foreign::read.dbf(args[1], as.is = TRUE)
t1 <- proc.time()[["elapsed"]]
n <- nrow(d)
rows <- seq_len(n)
atoms <- lapply(d, function(x) split(rows, x))
t2 <- proc.time()[["elapsed"]]


counts <- unlist(lapply(atoms, lengths))
stopifnot(sum(counts) == n * ncol(d))
cat(sprintf("rows %d  fields %d  atoms %d\n", n, ncol(d), length(counts)))
cat(sprintf("read.dbf            %8.3f s\n", t1 - t0))
cat(sprintf("split (characters)  %8.3f s\n", t2 - t1))
