"""Checks the signature on standard input: writes ordval's report, and on standard error each
failed line with where and why, then what lies below each operator."""

import sys

import ordseqval


def main() -> None:
    signature = ordseqval.check_signature(sys.stdin.buffer.read())
    if signature.kind is ordseqval.SignatureKind.FATAL:
        sys.exit(f"{signature.fatal}: {signature.reason}")
    sys.stdout.buffer.write(signature.report)
    for line in signature.failed:
        print(f"<stdin>:{line.line_no + 1}:{line.column}: {line.kind.value}: {line.reason}",
              file=sys.stderr)
    for entry in signature.table:
        below = " ".join(entry.lower) or "nothing"
        print(f"{entry.name}: above {below}", file=sys.stderr)


if __name__ == "__main__":
    main()
