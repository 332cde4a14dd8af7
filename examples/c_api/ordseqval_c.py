"""The shared libraries' C interface called from another language, here Python through ctypes:
what any language with a foreign function interface does to use the checks. (From Python
itself, the package ordseqval is the way: `pip install .` or the python3-ordseqval package.)

    >>> import ordseqval_c
    >>> ordseqval_c.check_clause("p(X) => q(X)\\n").text
    'p(x1) => q(x1)'
    >>> [e.name for e in ordseqval_c.check_signature("[a > b]\\n[]\\n").table]
    ['a']

The libraries are loaded by their names, libordval.so.0 and libseqval.so.0, from the loader's
search path (where the ordseqval package installs them), or from the directory named by the
environment variable ORDSEQVAL_LIBRARY_PATH. Input is bytes, or text that is encoded as UTF-8;
texts in results are decoded from UTF-8, and positions count bytes. Calls may run at the same
time in several threads (ctypes releases the GIL during each check).
"""

import contextlib
import ctypes
import functools
import os
from dataclasses import dataclass
from typing import Tuple, Union

__all__ = ["Clause", "Line", "Entry", "Signature", "check_clause", "check_signature", "version"]

# The interface this module is written for: the libraries' SONAME version.
_ABI = 0

_CLAUSE_KINDS = {0: "accepted", 1: "lexical_error", 2: "syntax_error", 3: "fatal"}
_SIGNATURE_KINDS = {0: "accepted", 1: "fatal"}
_LINE_KINDS = {0: "accepted", 1: "end", 2: "lexical_error", 3: "syntax_error",
               4: "not_minimal", 5: "cycle"}


@dataclass(frozen=True)
class Clause:
    """What seqval makes of one clause."""
    kind: str      # "accepted", "lexical_error", "syntax_error" or "fatal"
    text: str      # the canonical clause, the program's message, or the fatal line
    consumed: int  # bytes of the clause, up to and including the line feed that ends it
    offset: int    # errors: byte offset (from 0) of the offending byte or token
    line: int      # errors: its line from 1 ...
    column: int    # ... and its column from 1, in bytes; both 0 when accepted
    reason: str    # errors: what went wrong

    @property
    def accepted(self) -> bool:
        return self.kind == "accepted"


@dataclass(frozen=True)
class Line:
    """What became of one line of a signature."""
    line_no: int   # from 0, as the report numbers it
    kind: str      # "accepted", "end", "lexical_error", "syntax_error", "not_minimal", "cycle"
    column: int    # failed lines: column from 1, in bytes, of the cause; noted lines: the note's
    message: str   # failed lines: the message as the report shows it, quotes included
    reason: str    # failed lines: what went wrong
    note: str      # accepted lines that declare no relation: what --explain notes

    @property
    def failed(self) -> bool:
        return self.kind not in ("accepted", "end")


@dataclass(frozen=True)
class Entry:
    """One operator of the final table, with those equivalent to it and those below it."""
    name: str
    equivalents: Tuple[str, ...]
    lower: Tuple[str, ...]


@dataclass(frozen=True)
class Signature:
    """What ordval makes of one signature."""
    kind: str                  # "accepted", or "fatal" when the input ended before its end line
    lines: Tuple[Line, ...]    # every line read, end line included
    table: Tuple[Entry, ...]   # the final table in report order ("=" left out)
    fatal: str                 # fatal: the line the program writes to standard error
    reason: str                # fatal: what the caller can do about it
    consumed: int              # bytes read, up to and including the end line's line feed

    @property
    def failed(self) -> Tuple[Line, ...]:
        return tuple(line for line in self.lines if line.failed)


def _declare(lib, name, restype, *argtypes):
    function = getattr(lib, name)
    function.restype = restype
    function.argtypes = argtypes


@functools.lru_cache(maxsize=None)
def _library(name: str) -> ctypes.CDLL:
    soname = f"lib{name}.so.{_ABI}"
    directory = os.environ.get("ORDSEQVAL_LIBRARY_PATH")
    lib = ctypes.CDLL(os.path.join(directory, soname) if directory else soname)
    handle, size, text = ctypes.c_void_p, ctypes.c_size_t, ctypes.c_char_p
    _declare(lib, f"{name}_version", text)
    _declare(lib, f"{name}_result_free", None, handle)
    if name == "seqval":
        _declare(lib, "seqval_check_clause", handle, text, size)
        _declare(lib, "seqval_result_kind", ctypes.c_int, handle)
        for field in ("text", "reason"):
            _declare(lib, f"seqval_result_{field}", text, handle)
        for field in ("consumed", "offset", "line", "column"):
            _declare(lib, f"seqval_result_{field}", size, handle)
    else:
        _declare(lib, "ordval_check_signature", handle, text, size)
        _declare(lib, "ordval_result_kind", ctypes.c_int, handle)
        for field in ("fatal", "reason"):
            _declare(lib, f"ordval_result_{field}", text, handle)
        for field in ("consumed", "line_count", "entry_count"):
            _declare(lib, f"ordval_result_{field}", size, handle)
        _declare(lib, "ordval_result_line_no", ctypes.c_longlong, handle, size)
        _declare(lib, "ordval_result_line_kind", ctypes.c_int, handle, size)
        _declare(lib, "ordval_result_line_column", size, handle, size)
        for field in ("line_message", "line_reason", "line_note", "entry_name"):
            _declare(lib, f"ordval_result_{field}", text, handle, size)
        for field in ("equivalent", "lower"):
            _declare(lib, f"ordval_result_{field}_count", size, handle, size)
            _declare(lib, f"ordval_result_{field}", text, handle, size, size)
    return lib


def _bytes(text: Union[str, bytes]) -> bytes:
    return text.encode("utf-8") if isinstance(text, str) else bytes(text)


def _str(raw: bytes) -> str:
    return raw.decode("utf-8", "surrogateescape")


def version() -> str:
    """The libraries' version, the same as the programs' and the packages'."""
    return _str(_library("seqval").seqval_version())


@contextlib.contextmanager
def _result(name: str, check: str, text: Union[str, bytes]):
    """The library of `name` and the result of its `check` on `text`, freed when done."""
    lib = _library(name)
    data = _bytes(text)
    result = getattr(lib, f"{name}_{check}")(data, len(data))
    if not result:
        raise MemoryError(f"{name}_{check}")
    try:
        yield lib, result
    finally:
        getattr(lib, f"{name}_result_free")(result)


def check_clause(text: Union[str, bytes]) -> Clause:
    """Checks the clause at the start of `text`, as seqval does on its standard input."""
    with _result("seqval", "check_clause", text) as (lib, result):
        return Clause(kind=_CLAUSE_KINDS[lib.seqval_result_kind(result)],
                      text=_str(lib.seqval_result_text(result)),
                      consumed=lib.seqval_result_consumed(result),
                      offset=lib.seqval_result_offset(result),
                      line=lib.seqval_result_line(result),
                      column=lib.seqval_result_column(result),
                      reason=_str(lib.seqval_result_reason(result)))


def check_signature(text: Union[str, bytes]) -> Signature:
    """Checks the signature at the start of `text`, as ordval does on its standard input."""
    with _result("ordval", "check_signature", text) as (lib, result):
        lines = tuple(
            Line(line_no=lib.ordval_result_line_no(result, i),
                 kind=_LINE_KINDS[lib.ordval_result_line_kind(result, i)],
                 column=lib.ordval_result_line_column(result, i),
                 message=_str(lib.ordval_result_line_message(result, i)),
                 reason=_str(lib.ordval_result_line_reason(result, i)),
                 note=_str(lib.ordval_result_line_note(result, i)))
            for i in range(lib.ordval_result_line_count(result)))
        table = tuple(
            Entry(name=_str(lib.ordval_result_entry_name(result, i)),
                  equivalents=tuple(_str(lib.ordval_result_equivalent(result, i, k))
                                    for k in range(lib.ordval_result_equivalent_count(result, i))),
                  lower=tuple(_str(lib.ordval_result_lower(result, i, k))
                              for k in range(lib.ordval_result_lower_count(result, i))))
            for i in range(lib.ordval_result_entry_count(result)))
        return Signature(kind=_SIGNATURE_KINDS[lib.ordval_result_kind(result)],
                         lines=lines, table=table,
                         fatal=_str(lib.ordval_result_fatal(result)),
                         reason=_str(lib.ordval_result_reason(result)),
                         consumed=lib.ordval_result_consumed(result))
