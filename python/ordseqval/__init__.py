"""ordval and seqval in process: check signatures and clauses without starting a program.

    >>> import ordseqval
    >>> clause = ordseqval.check_clause("p(X) => q(X)\\n")
    >>> clause.kind, clause.text
    (<ClauseKind.ACCEPTED: 'accepted'>, 'p(x1) => q(x1)')
    >>> signature = ordseqval.check_signature("[a > b]\\n[b > a]\\n[]\\n")
    >>> [(line.line_no, line.kind.value, line.message) for line in signature.failed]
    [(1, 'cycle', '"Cycle with operator \\\\"a\\\\""')]
    >>> signature.report
    b'{ { { 1 "Cycle with operator \\\\"a\\\\""}} { { a {} { b} }} }\\n'

Each check takes str (checked as its UTF-8 encoding) or bytes and returns an immutable result:
the outcome, the canonical text or the failed lines with their positions and reasons, the
table, and `report`, exactly what the program writes on standard output for the same input.
Positions count bytes. Checks keep no state between calls and release the interpreter's lock
while they run, so threads may check at the same time.
"""

from ordseqval import _core
from ordseqval._types import Clause, ClauseKind, Entry, Line, LineKind, Signature, SignatureKind

__all__ = [
    "Clause",
    "ClauseKind",
    "Entry",
    "Line",
    "LineKind",
    "Signature",
    "SignatureKind",
    "check_clause",
    "check_signature",
    "version",
]

check_clause = _core.check_clause
check_signature = _core.check_signature
version = _core.version

# The types are this package's, wherever they are defined: help() and repr() say so, and
# pickle finds them here.
for _type in (Clause, ClauseKind, Entry, Line, LineKind, Signature, SignatureKind):
    _type.__module__ = __name__

__version__: str = _core.version()
