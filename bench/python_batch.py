"""Times the clauses of a batch file, one a line, through ordseqval.check_clause in this
process: prints the median over RUNS passes of the time that the checks took, in seconds.
Usage: python_batch.py BATCH RUNS"""

import statistics
import sys
import time

import ordseqval


def main() -> None:
    with open(sys.argv[1], "rb") as batch:
        clauses = [line + b"\n" for line in batch.read().split(b"\n") if line]
    check = ordseqval.check_clause
    times = []
    for _ in range(int(sys.argv[2])):
        start = time.perf_counter()
        for clause in clauses:
            check(clause)
        times.append(time.perf_counter() - start)
    print(f"{statistics.median(times):.6f}")


if __name__ == "__main__":
    main()
