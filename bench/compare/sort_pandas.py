#!/usr/bin/env python3
"""sort_pandas.py FILE [F1 F2 F3]: the rows of a dBase table in the order of
three character fields, case ignored, the way a pandas user writes it: the
columns read with numpy over the fixed-width file, decoded, trimmed and
lower-cased, then DataFrame.sort_values over the three lower-cased columns
(stable, so equal keys keep their order, like the data browser). Prints the
seconds of the sort alone ("sort" line: lower-casing and sort_values).
Needs numpy and pandas (Debian: python3-pandas, run with /usr/bin/python3);
they are for this comparison only.
"""
import sys
import time

import pandas as pd

from dbf_columns import read_dbf_columns


def main():
    if len(sys.argv) not in (2, 5):
        sys.exit("usage: sort_pandas.py FILE [F1 F2 F3]")
    raw = read_dbf_columns(sys.argv[1])
    frame = pd.DataFrame({name: pd.Series(values).str.decode("cp1252").str.rstrip() for name, values in raw.items()})
    keys = sys.argv[2:5] if len(sys.argv) == 5 else list(frame.columns[:3])

    start = time.perf_counter()
    lowered = pd.DataFrame({f"k{i}": frame[k].str.lower() for i, k in enumerate(keys)})
    order = lowered.sort_values(list(lowered.columns), kind="stable").index
    took = time.perf_counter() - start
    print(f"sort\t{took:.6f}")
    print(len(order))


if __name__ == "__main__":
    main()
