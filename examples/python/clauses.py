"""Checks the clauses on standard input one after another, all in one process: each answer on a
line of standard output, as seqval gives it, and for each wrong clause where and why on
standard error."""

import sys

import ordseqval


def main() -> None:
    data = sys.stdin.buffer.read()
    line = 1
    while data:
        clause = ordseqval.check_clause(data)
        print(clause.text)
        if not clause.accepted:
            print(f"<stdin>:{line + clause.line - 1}:{clause.column}: {clause.reason}",
                  file=sys.stderr)
        line += data.count(b"\n", 0, clause.consumed)
        data = data[clause.consumed:]


if __name__ == "__main__":
    main()
