#!/usr/bin/env python3
"""neighbours_pandas.py FILE GROUP_FILE: what the neighbourhood of a group
costs the fastest way a Python user has: the table read with numpy over the
fixed-width file (dbf_columns.py), then the value counts of every
field over the group's rows with pandas, which give every atom's
intersection with the group. GROUP_FILE holds 1-based row numbers separated
by blanks, commas or line ends. Prints the number of (field, value) counts
and the time of each part, for timing against
vorn-batch neighbours FILE --fields ... --group-file GROUP_FILE --timings.
Needs numpy and pandas (Debian: python3-pandas); for this comparison only.
"""
import os
import re
import sys
import time

import numpy as np
import pandas as pd

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dbf_columns import read_dbf_columns  # noqa: E402


def main():
    path, group_path = sys.argv[1], sys.argv[2]
    start = time.perf_counter()
    columns = read_dbf_columns(path)
    with open(group_path) as f:
        group = np.unique(np.array([int(w) for w in re.split(r"[\s,]+", f.read()) if w], dtype=np.int64)) - 1
    read = time.perf_counter()
    counts = {name: pd.Series(values[group]).value_counts() for name, values in columns.items()}
    done = time.perf_counter()
    atoms = sum(len(c) for c in counts.values())
    print(f"group {len(group)} rows, {atoms} atoms counted")
    print(f"read\t{read - start:.6f}\nneighbours\t{done - read:.6f}", file=sys.stderr)


if __name__ == "__main__":
    main()
