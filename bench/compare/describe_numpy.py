#!/usr/bin/env python3
"""describe_numpy.py FILE: the description of the group F01 = Male and
F02 = v1 of a generated table, written the way a numpy user would: every
column turned into categorical codes, the query as two boolean masks, every
atom ranked by 1 - c^2 / (|G| |S|) with a boolean mask per atom, then the 31
conjunctions of the five best scored with the AND of their masks. Prints the
chosen atoms and the seconds of the query and of the description (reading
and coding the table are not counted), for timing against
vorn-batch describe --timings. Needs numpy (Debian: python3-numpy); it is for
this comparison only.
"""
import itertools
import sys
import time

import numpy as np

from dbf_columns import read_dbf_columns


def main():
    columns = read_dbf_columns(sys.argv[1])
    coded = {}
    for name, values in columns.items():
        distinct, codes = np.unique(values, return_inverse=True)
        coded[name] = ([v.rstrip(b" ").decode("cp1252") for v in distinct], codes.astype(np.int16))

    def value_code(field, value):
        return coded[field][0].index(value)

    start = time.perf_counter()
    group = (coded["F01"][1] == value_code("F01", "Male")) & (coded["F02"][1] == value_code("F02", "v1"))
    query_seconds = time.perf_counter() - start

    start = time.perf_counter()
    size = int(np.count_nonzero(group))
    ranked = []
    for name, (values, codes) in coded.items():
        for code, value in enumerate(values):
            mask = codes == code
            support = int(np.count_nonzero(mask))
            shared = int(np.count_nonzero(mask & group))
            ranked.append((1.0 - shared * shared / (size * support), name, code, value))
    ranked.sort(key=lambda atom: atom[0])
    best = ranked[:5]
    masks = [coded[name][1] == code for _, name, code, _ in best]
    scores = []
    for length in range(1, len(best) + 1):
        for ranks in itertools.combinations(range(len(best)), length):
            if length == 1:
                scores.append((best[ranks[0]][0], ranks))
                continue
            mask = masks[ranks[0]]
            for rank in ranks[1:]:
                mask = mask & masks[rank]
            support = int(np.count_nonzero(mask))
            shared = int(np.count_nonzero(mask & group))
            scores.append((100.0 if support == 0 else 1.0 - shared * shared / (size * support), ranks))
    answer = min(scores, key=lambda score: score[0])[1]
    describe_seconds = time.perf_counter() - start

    print(" & ".join(f"{best[r][1]} = {best[r][3]}" for r in answer))
    print(f"query\t{query_seconds:.6f}")
    print(f"describe\t{describe_seconds:.6f}")


if __name__ == "__main__":
    main()
