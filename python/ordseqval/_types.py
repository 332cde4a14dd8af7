"""The results of the checks: immutable named tuples of plain values and enumerations."""

import enum
from typing import NamedTuple, Tuple


def _raw(text: str) -> bytes:
    """The bytes that `text` was decoded from."""
    return text.encode("utf-8", "surrogateescape")


def _document(cls: type, **fields: str) -> None:
    """Gives each field of the named tuple `cls` its docstring, which help() shows."""
    for name, doc in fields.items():
        getattr(cls, name).__doc__ = doc


class ClauseKind(enum.Enum):
    """What seqval made of a clause.

    ACCEPTED: the clause is correct, and the text is its canonical form.
    LEXICAL_ERROR: a byte begins no token; the text is "Lexicographical error!".
    SYNTAX_ERROR: the tokens form no clause; the text is "Syntactical error!".
    FATAL: the program would have ended with status 2; the text is its line on standard error.
    """

    ACCEPTED = "accepted"
    LEXICAL_ERROR = "lexical_error"
    SYNTAX_ERROR = "syntax_error"
    FATAL = "fatal"


class LineKind(enum.Enum):
    """What became of one line of a signature.

    ACCEPTED: the declaration holds and was applied to the table.
    END: the end line "[]".
    LEXICAL_ERROR: a byte begins no token; the line was not applied.
    SYNTAX_ERROR: the tokens form no declaration; the line was not applied.
    NOT_MINIMAL: the line put an operator below "=" or beside it; it was undone.
    CYCLE: the line put an operator below itself; it was undone.
    """

    ACCEPTED = "accepted"
    END = "end"
    LEXICAL_ERROR = "lexical_error"
    SYNTAX_ERROR = "syntax_error"
    NOT_MINIMAL = "not_minimal"
    CYCLE = "cycle"


class SignatureKind(enum.Enum):
    """Whether ordval read a signature up to its end line.

    ACCEPTED: read up to the end line; the lines and the table are set.
    FATAL: the input ended before the end line; the program would have ended with status 2.
    """

    ACCEPTED = "accepted"
    FATAL = "fatal"


class Clause(NamedTuple):
    """What seqval makes of one clause.

    Positions count bytes of the input: for a str, bytes of its UTF-8 encoding.
    """

    kind: ClauseKind
    text: str
    consumed: int
    offset: int
    line: int
    column: int
    reason: str

    @property
    def accepted(self) -> bool:
        """Whether the clause is correct."""
        return self.kind is ClauseKind.ACCEPTED

    @property
    def status(self) -> int:
        """The program's exit status: 0, or 2 on its fatal path."""
        return 2 if self.kind is ClauseKind.FATAL else 0

    @property
    def report(self) -> bytes:
        """Exactly what seqval writes on standard output for the same input."""
        return b"" if self.kind is ClauseKind.FATAL else _raw(self.text)


_document(
    Clause,
    kind="The outcome.",
    text="Accepted: the canonical clause; errors: the program's message; fatal: its fatal line.",
    consumed="Bytes of the clause, up to and including the line feed that ends it.",
    offset="Errors: the byte offset (from 0) of the offending byte or token; else 0.",
    line="Errors: the line (from 1) of the offending byte or token; else 0.",
    column="Errors: the column (from 1, in bytes) of the offending byte or token; else 0.",
    reason='Errors: what went wrong, as seqval --explain says it; else "".',
)


class Line(NamedTuple):
    """What became of one line of a signature."""

    line_no: int
    kind: LineKind
    column: int
    message: str
    reason: str
    note: str

    @property
    def failed(self) -> bool:
        """Whether the line is one of those that the report lists."""
        return self.kind not in (LineKind.ACCEPTED, LineKind.END)


_document(
    Line,
    line_no="The line's number (from 0), as the report shows it.",
    kind="The outcome.",
    column="Failed lines: the column (from 1, in bytes) of the byte or token that causes the "
    "failure; lines with a note: the note's column; else 0.",
    message='Failed lines: the message as the report shows it, quotes included; else "".',
    reason='Failed lines: what went wrong, as ordval --explain says it; else "".',
    note='Lines that declare no relation: the note ordval --explain gives them; else "".',
)


class Entry(NamedTuple):
    """One operator of the final table, with those equivalent to it and those below it."""

    name: str
    equivalents: Tuple[str, ...]
    lower: Tuple[str, ...]


_document(
    Entry,
    name="The operator.",
    equivalents="The operators equivalent to it, in report order.",
    lower="The operators below it, in report order.",
)


class Signature(NamedTuple):
    """What ordval makes of one signature."""

    kind: SignatureKind
    lines: Tuple[Line, ...]
    table: Tuple[Entry, ...]
    fatal: str
    reason: str
    consumed: int

    @property
    def failed(self) -> Tuple[Line, ...]:
        """The lines that the report lists, in input order."""
        return tuple(line for line in self.lines if line.failed)

    @property
    def status(self) -> int:
        """The program's exit status: 0, or 2 on its fatal path."""
        return 2 if self.kind is SignatureKind.FATAL else 0

    @property
    def report(self) -> bytes:
        """Exactly what ordval writes on standard output for the same input."""
        if self.kind is SignatureKind.FATAL:
            return b""
        parts = [b"{ {"]
        for line in self.failed:
            parts += [b" { ", str(line.line_no).encode(), b" ", _raw(line.message), b"}"]
        parts.append(b"} {")
        for entry in self.table:
            parts += [b" { ", _raw(entry.name), b" {"]
            parts += [b" " + _raw(name) for name in entry.equivalents]
            parts.append(b"} {")
            parts += [b" " + _raw(name) for name in entry.lower]
            parts.append(b"} }")
        parts.append(b"} }\n")
        return b"".join(parts)


_document(
    Signature,
    kind="The outcome.",
    lines="Every line read, the end line included, in input order.",
    table='The final table in report order, "=" left out; empty when fatal.',
    fatal='Fatal: the line the program writes on standard error, without its line feed; else "".',
    reason='Fatal: what the caller can do about it, as ordval --explain says it; else "".',
    consumed="Bytes read, up to and including the end line's line feed.",
)
