#!/usr/bin/python3
"""Looks for ordval inputs whose cost outgrows their bytes.

Each seed picks a random shape: a few steps, each a kind of lines (chains, classes, wide
relations, a line per name, lines that mix a strict relation with an equivalence, reversals,
windows of names) over pools of names, with random parts of the pools in random orders. The shape
is built at size n and 2n and run under callgrind, whose instruction counts do not depend on the
load of the machine; a seed is flagged when its instructions grow more than `--limit` times as
fast as its input and report together. A flagged shape is a candidate for a family of the cost
check (tests/support/ordval_families.h); `--print SEED` writes its input.

    bench/ordval/cost_hunt.py --binary build/release/ordval/ordval --seeds 0 400 --size 150
"""
import argparse
import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile

KINDS = ["chain", "chain_lines", "class", "class_lines", "wide", "per_name", "mixed",
         "per_mixed", "reversals", "windows", "pairs_eq"]


def part(r, pool, n):
    """Some names of a pool of n, in some order; the choices do not depend on n."""
    share = r.choice(["all", "half", "third", "random", "few"])
    order = r.choice(["given", "reversed", "shuffled"])
    r = random.Random(r.random())
    picked = list(range(n))
    if share == "half":
        picked = picked[: max(1, n // 2)]
    elif share == "third":
        picked = picked[::3]
    elif share == "random":
        picked = [i for i in picked if r.random() < 0.5] or [0]
    elif share == "few":
        picked = r.sample(picked, min(n, 3))
    if order == "reversed":
        picked.reverse()
    elif order == "shuffled":
        r.shuffle(picked)
    return [pool + str(i) for i in picked]


def shape(seed, n):
    """The input of a seed's shape at size n."""
    r = random.Random(seed)
    steps = [(r.choice(KINDS), r.randint(0, 10**9)) for _ in range(r.randint(2, 5))]
    pools = "ghkm"[: r.randint(2, 4)]
    lines = []
    for kind, step_seed in steps:
        r = random.Random(step_seed)
        p, q, s = r.choice(pools), r.choice(pools), r.choice(pools)
        rel = r.choice([">", "<", "="]) if r.random() < 0.3 else r.choice([">", "<"])
        rel2 = r.choice([">", "<", "="])
        upper_first = r.random() < 0.5
        reversal = r.choice([3, 10, 20])
        width = r.choice([1, 2, 5])
        window = r.choice([2, 5, 10])
        if kind == "chain":
            lines.append("[" + " > ".join(part(r, p, n)) + "]")
        elif kind == "chain_lines":
            g = part(r, p, n)
            lines += ["[%s > %s]" % (a, b) for a, b in zip(g, g[1:])]
        elif kind == "class":
            g = part(r, p, n)
            lines.append("[" + g[0] + " = " + " ".join(g[1:] or g) + "]")
        elif kind == "class_lines":
            g = part(r, p, n)
            lines += ["[%s = %s]" % (a, b) for a, b in zip(g, g[1:])]
        elif kind == "wide":
            lines.append("[%s %s %s]" % (" ".join(part(r, p, n)), rel, " ".join(part(r, q, n))))
        elif kind == "per_name":
            g, h = part(r, p, n), " ".join(part(r, q, n))
            lines += ["[%s %s %s]" % ((x, rel, h) if upper_first else (h, rel, x)) for x in g]
        elif kind == "mixed":
            lines.append("[%s %s %s %s %s]" % (" ".join(part(r, p, n)), rel,
                                               " ".join(part(r, q, n)), rel2,
                                               " ".join(part(r, s, n))))
        elif kind == "per_mixed":
            g, h = part(r, p, n), " ".join(part(r, q, n))
            for i, x in enumerate(g):
                e = " ".join(s + str((i + j) % n) for j in range(width))
                lines.append("[%s %s %s = %s]" % (x, rel, h, e))
        elif kind == "reversals":
            for i in range(n):
                lines.append("[" + " > ".join(p + str((i + j) % n)
                                              for j in reversed(range(reversal))) + "]")
        elif kind == "windows":
            for i, y in enumerate(part(r, q, n)):
                names = " ".join(p + str((i + j) % n) for j in range(window))
                lines.append("[%s %s %s]" % (names, rel, y))
        elif kind == "pairs_eq":
            lines += ["[%s = %s]" % (x, y) for x, y in zip(part(r, p, n), part(r, q, n))]
    return "\n".join(lines) + "\n[]\n"


def cost(binary, text):
    """Instructions of one run under callgrind, and the bytes of its input and report."""
    with tempfile.TemporaryDirectory() as work:
        counts = os.path.join(work, "callgrind.out")
        run = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + counts,
                              binary], input=text.encode(), capture_output=True, timeout=1200,
                             check=False)
    for line in run.stderr.decode(errors="replace").splitlines():
        if "refs:" in line:
            return int(line.split("refs:")[1].replace(",", "")), len(text) + len(run.stdout)
    raise RuntimeError("callgrind gave no count: " + run.stderr.decode(errors="replace")[-400:])


def measure(binary, seed, n, limit, least):
    try:
        small, small_bytes = cost(binary, shape(seed, n))
        large, large_bytes = cost(binary, shape(seed, 2 * n))
    except subprocess.TimeoutExpired:
        return "seed %d n %d: timed out FLAG" % (seed, n)
    growth = (large / small) / (large_bytes / small_bytes)
    flag = " FLAG" if growth > limit and large >= least else ""
    return "seed %d n %d: instructions %d -> %d, bytes %d -> %d, growth %.2f%s" % (
        seed, n, small, large, small_bytes, large_bytes, growth, flag)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default="build/release/ordval/ordval")
    parser.add_argument("--seeds", type=int, nargs=2, default=[0, 100], metavar=("FROM", "TO"))
    parser.add_argument("--size", type=int, default=150)
    parser.add_argument("--limit", type=float, default=1.25,
                        help="growth of instructions over growth of bytes that flags a seed")
    parser.add_argument("--least", type=int, default=20_000_000,
                        help="instructions at 2n below which a seed is never flagged")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--print", type=int, metavar="SEED",
                        help="write the input of SEED at --size and stop")
    args = parser.parse_args()
    if args.print is not None:
        sys.stdout.write(shape(args.print, args.size))
        return
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        runs = [pool.submit(measure, args.binary, seed, args.size, args.limit, args.least)
                for seed in range(*args.seeds)]
        for run in runs:
            print(run.result(), flush=True)


if __name__ == "__main__":
    main()
