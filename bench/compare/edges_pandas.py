#!/usr/bin/env python3
"""edges_pandas.py FILE [LIMIT]: the edges of the intersection graph of every
field of a dBase table, the fastest way a Python user has: the records read
with numpy over the fixed-width file, each column turned into pandas
categorical codes, and for every pair of fields one numpy bincount of
codes_i * card_j + codes_j; the edges are the cells holding at least LIMIT
rows (default 1). Prints the number of edges and the time of each part, for
timing against vorn-batch edges. Needs numpy and pandas (Debian:
python3-pandas, run with /usr/bin/python3); they are for this comparison only.
"""
import sys
import time

import numpy as np
import pandas as pd

from dbf_columns import read_dbf_columns


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: edges_pandas.py FILE [LIMIT]")
    limit = int(sys.argv[2]) if len(sys.argv) == 3 else 1

    t0 = time.perf_counter()
    columns = read_dbf_columns(sys.argv[1])
    t1 = time.perf_counter()
    codes, cards = [], []
    for values in columns.values():
        cat = pd.Categorical(values)
        codes.append(cat.codes.astype(np.int64))
        cards.append(len(cat.categories))
    t2 = time.perf_counter()
    edges = 0
    for i in range(len(codes)):
        for j in range(i + 1, len(codes)):
            cells = np.bincount(codes[i] * cards[j] + codes[j], minlength=cards[i] * cards[j])
            edges += int(np.count_nonzero(cells >= limit)) if limit > 0 else cells.size
    t3 = time.perf_counter()

    print(f"rows {len(codes[0]) if codes else 0}  fields {len(codes)}  atoms {sum(cards)}  edges {edges}")
    print(f"read (numpy)        {t1 - t0:8.3f} s")
    print(f"categorical codes   {t2 - t1:8.3f} s")
    print(f"edges (bincount)    {t3 - t2:8.3f} s")


if __name__ == "__main__":
    main()
