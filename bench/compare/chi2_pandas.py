#!/usr/bin/env python3
"""chi2_pandas.py FILE R1 R2 C1 C2: the contingency table of the concatenated
fields R1,R2 (rows) against C1,C2 (columns) of a dBase table, and Pearson's
chi-square test of independence on it, as a Python user writes it: the
records read with numpy over the fixed-width file (dbf_columns.py),
pandas.crosstab over the two pairs of columns, scipy.stats.chi2_contingency.
Prints the table's size, X-squared, its degrees of freedom and p; for timing
against vorn-batch chi2. Needs python3-pandas and python3-scipy (run with
/usr/bin/python3); they are for this comparison only.
"""
import os
import sys

import pandas as pd
from scipy.stats import chi2_contingency

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dbf_columns import read_dbf_columns  # noqa: E402


def main():
    if len(sys.argv) != 6:
        sys.exit("usage: chi2_pandas.py FILE R1 R2 C1 C2")
    columns = read_dbf_columns(sys.argv[1])
    r1, r2, c1, c2 = (pd.Series(columns[name]) for name in sys.argv[2:6])
    table = pd.crosstab([r1, r2], [c1, c2])
    statistic, p, dof, _ = chi2_contingency(table.to_numpy(), correction=False)
    print(table.shape[0], table.shape[1], statistic, dof, p)


if __name__ == "__main__":
    main()
