"""The end-to-end case tables of tests/e2e, read as the C++ runner reads them: one case a line,
`name | flags | stdin | stdout | stderr | status`, with the escapes \\n \\r \\t \\0 \\s \\\\ \\|
and \\xHH; blanks around a field are not part of it; blank lines and # lines are skipped."""

import pathlib
from typing import List, NamedTuple

_ESCAPES = {"n": b"\n", "r": b"\r", "t": b"\t", "0": b"\0", "s": b" ", "\\": b"\\", "|": b"|"}


class Case(NamedTuple):
    table: str
    line: int
    name: str
    flags: List[str]
    stdin: bytes
    stdout: bytes
    stderr: bytes
    status: int

    @property
    def id(self) -> str:
        return f"{self.table}:{self.line}"


def _fields(text: bytes, where: str) -> List[bytes]:
    fields: List[bytes] = []
    field = bytearray()
    escaped: List[bool] = []
    out: List[tuple] = []
    i = 0
    while i < len(text):
        c = text[i:i + 1]
        if c == b"|":
            out.append((bytes(field), escaped))
            field, escaped = bytearray(), []
            i += 1
            continue
        if c == b"\\":
            code = text[i + 1:i + 2].decode("latin-1")
            if code == "x":
                field += bytes([int(text[i + 2:i + 4], 16)])
                i += 4
            elif code in _ESCAPES:
                field += _ESCAPES[code]
                i += 2
            else:
                raise ValueError(f"{where}: malformed escape")
            escaped.append(True)
            continue
        field += c
        escaped.append(False)
        i += 1
    out.append((bytes(field), escaped))
    for value, marks in out:
        a, z = 0, len(value)
        while a < z and not marks[a] and value[a:a + 1] in (b" ", b"\t"):
            a += 1
        while z > a and not marks[z - 1] and value[z - 1:z] in (b" ", b"\t"):
            z -= 1
        fields.append(value[a:z])
    return fields


def read(path: pathlib.Path) -> List[Case]:
    """The cases of the table at `path`."""
    cases = []
    table = f"{path.parent.name}/{path.name}"
    for number, raw in enumerate(path.read_bytes().split(b"\n"), start=1):
        stripped = raw.strip(b" \t")
        if not stripped or stripped.startswith(b"#"):
            continue
        fields = _fields(raw, f"{table}:{number}")
        if len(fields) != 6:
            raise ValueError(f"{table}:{number}: malformed case")
        name, flags, stdin, stdout, stderr, status = fields
        cases.append(Case(table, number, name.decode(), flags.decode("latin-1").split(","), stdin, stdout,
                          stderr, int(status)))
    return cases
