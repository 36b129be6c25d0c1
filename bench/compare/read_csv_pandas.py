#!/usr/bin/python3
"""Reads a delimited-text table with pandas, every column as text, and prints
its size: the work of `vorn-batch info` on the same file, for comparison."""
import sys

import pandas as pd

table = pd.read_csv(sys.argv[1], dtype=str, keep_default_na=False)
print(len(table), len(table.columns))
