#!/usr/bin/env python3
"""neighbourhood_pandas.py FILE [GROUP_FILE] [ROUNDS]: the in-process
counterpart of NeighbourhoodBench. The table is read with numpy over the
fixed-width file (dbf_columns.py) and every field made a pandas categorical
column (not timed); then, timed, the value counts of every categorical
column over the group's rows, which give every atom's intersection with the
group. The group is every second row unless GROUP_FILE (1-based row numbers
separated by blanks, commas or line ends) is given. Prints the median and
the fastest of ROUNDS rounds (default 9).
Needs numpy and pandas (Debian: python3-pandas); for this comparison only.
"""
import os
import re
import statistics
import sys
import time

import numpy as np
import pandas as pd

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dbf_columns import read_dbf_columns  # noqa: E402


def main():
    path = sys.argv[1]
    group_path = sys.argv[2] if len(sys.argv) > 2 and sys.argv[2] != "-" else None
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 9
    columns = {name: pd.Series(values, dtype="category") for name, values in read_dbf_columns(path).items()}
    rows = len(next(iter(columns.values())))
    if group_path:
        with open(group_path) as f:
            words = [int(w) for w in re.split(r"[\s,]+", f.read()) if w]
        group = np.unique(np.array(words, dtype=np.int64)) - 1
    else:
        group = np.arange(0, rows, 2, dtype=np.int64)
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        counts = [column.iloc[group].value_counts(sort=False) for column in columns.values()]
        times.append(time.perf_counter() - start)
    atoms = sum(int((c > 0).sum()) for c in counts)
    print(f"group of {len(group)} rows, {len(columns)} categorical columns, {atoms} atoms met")
    print(f"value counts: median {statistics.median(times) * 1000:.2f} ms, "
          f"fastest {min(times) * 1000:.2f} ms ({rounds} rounds)")


if __name__ == "__main__":
    main()
