"""The ctypes module against the programs: on every example and on inputs with errors of each
kind, what the module returns is what the program answers, and the positions it gives point at
the input's bytes.

Environment: ORDVAL_PROGRAM and SEQVAL_PROGRAM (the programs), EXAMPLES_DIR (examples/),
ORDSEQVAL_LIBRARY_PATH (the shared libraries), EXPECTED_VERSION (the project's version).
"""

import os
import pathlib
import subprocess
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ordseqval_c as ordseqval  # noqa: E402

EXAMPLES = pathlib.Path(os.environ["EXAMPLES_DIR"])

ORDVAL_INPUTS = [
    b"",                                   # fatal: no end line
    b"[a > b]\n",                          # fatal after a line
    b"[a > b]\n[b > a]\n[c > =]\n[c = d e]\n[d > ]\n[f > xor]\n[]\n[g > h]\n",
    b"[a\r]\n[]\n",                        # a carriage return
    b"[x > y]\n[\x80 > a]\n[(a > b) > c]\n[]\n",
    b"[-> > a]\n[]\n",                     # a name with spaces in the report
]
SEQVAL_INPUTS = [
    b"",
    b"p(X) => q(X)\n r(%)\n",               # only the first clause is read
    b"p(X) =>\\\n  q(X, )\n",              # a syntax error on the continued line
    b"p(X) => q(\x01)\n",                  # a lexical error
    b"p(X) => q(X) IF X >> { Y, Z }",      # no line feed at the end
    "p(é) => q\n".encode("utf-8"),        # a byte above 0x7F
]


def run(program: str, data: bytes, *arguments: str):
    done = subprocess.run([os.environ[program], *arguments], input=data, capture_output=True,
                          check=False)
    return done.returncode, done.stdout, done.stderr


def report(signature: ordseqval.Signature) -> bytes:
    """The report as ordval prints it, made from the data alone."""
    failed = "".join(f" {{ {line.line_no} {line.message}}}" for line in signature.failed)
    table = "".join(
        f" {{ {e.name} {{{''.join(' ' + n for n in e.equivalents)}}} "
        f"{{{''.join(' ' + n for n in e.lower)}}} }}" for e in signature.table)
    return f"{{ {{{failed}}} {{{table}}} }}\n".encode("utf-8", "surrogateescape")


def examples(program: str):
    return [(path.read_bytes(), path.with_suffix(".out").read_bytes())
            for path in sorted((EXAMPLES / program).glob("*.in"))]


class ProgramCases:
    """What the tests of both programs start from: the program's examples, each giving its
    expected answer, and further inputs with errors of each kind."""
    program = ""
    inputs = []

    def answer(self, data: bytes) -> bytes:
        """The program's answer to `data`, as the module makes it."""
        raise NotImplementedError

    def cases(self):
        return [data for data, _ in examples(self.program)] + self.inputs

    def for_each_run(self, check):
        """Runs the program on every case, each in a subtest of its own, and calls
        check(data, status, out, err) with what it answered."""
        for data in self.cases():
            with self.subTest(data=data):
                check(data, *run(f"{self.program.upper()}_PROGRAM", data))

    def test_examples_give_their_answers(self):
        for data, expected in examples(self.program):
            with self.subTest(data=data):
                self.assertEqual(self.answer(data), expected)


class Clauses(ProgramCases, unittest.TestCase):
    program = "seqval"
    inputs = SEQVAL_INPUTS

    def answer(self, data: bytes) -> bytes:
        return ordseqval.check_clause(data).text.encode()

    def test_answers_are_the_programs(self):
        kinds = set()

        def check(data, status, out, err):
            clause = ordseqval.check_clause(data)
            kinds.add(clause.kind)
            if clause.kind == "fatal":
                self.assertEqual((status, out, err), (2, b"", clause.text.encode() + b"\n"))
                return
            self.assertEqual((status, out, err), (0, clause.text.encode(), b""))
            message = {"lexical_error": b"Lexicographical error!",
                       "syntax_error": b"Syntactical error!"}.get(clause.kind)
            if message is not None:
                self.assertEqual(out, message)
            else:
                self.assertNotIn(out, (b"Lexicographical error!", b"Syntactical error!"))
        self.for_each_run(check)
        self.assertEqual(kinds, {"accepted", "lexical_error", "syntax_error"})

    def test_error_positions_point_into_the_input(self):
        for data in self.cases():
            clause = ordseqval.check_clause(data)
            with self.subTest(data=data):
                self.assertLessEqual(clause.consumed, len(data))
                if clause.accepted:
                    self.assertEqual((clause.offset, clause.line, clause.column), (0, 0, 0))
                    self.assertEqual(clause.reason, "")
                    continue
                # The line and column are those of the byte at the offset.
                before = data[:clause.offset]
                self.assertLessEqual(clause.offset, len(data))
                self.assertEqual(clause.line, before.count(b"\n") + 1)
                self.assertEqual(clause.column, clause.offset - (before.rfind(b"\n") + 1) + 1)
                self.assertNotEqual(clause.reason, "")

    def test_positions_and_reasons_are_the_programs_explanations(self):
        errors = 0
        for data in self.cases():
            clause = ordseqval.check_clause(data)
            if clause.kind not in ("lexical_error", "syntax_error"):
                continue
            errors += 1
            with self.subTest(data=data):
                _, out, err = run("SEQVAL_PROGRAM", data, "--explain")
                self.assertEqual(out, clause.text.encode())
                self.assertEqual(err.decode("utf-8", "surrogateescape"),
                                 f"<stdin>:{clause.line}:{clause.column}: error: {clause.reason}\n")
        self.assertGreater(errors, 2)

    def test_text_and_bytes_are_the_same_input(self):
        self.assertEqual(ordseqval.check_clause("p(X) => q(X)\n"),
                         ordseqval.check_clause(b"p(X) => q(X)\n"))


class Signatures(ProgramCases, unittest.TestCase):
    program = "ordval"
    inputs = ORDVAL_INPUTS

    def answer(self, data: bytes) -> bytes:
        return report(ordseqval.check_signature(data))

    def test_answers_are_the_programs(self):
        kinds = set()

        def check(data, status, out, err):
            signature = ordseqval.check_signature(data)
            kinds.update(line.kind for line in signature.lines)
            if signature.kind == "fatal":
                self.assertEqual((status, out, err), (2, b"", signature.fatal.encode() + b"\n"))
                self.assertEqual(signature.table, ())
                self.assertNotEqual(signature.reason, "")
            else:
                self.assertEqual((status, out, err), (0, report(signature), b""))
                self.assertEqual(signature.lines[-1].kind, "end")
        self.for_each_run(check)
        self.assertEqual(kinds, set(ordseqval._LINE_KINDS.values()))

    def test_positions_and_reasons_are_the_programs_explanations(self):
        for data in self.cases():
            signature = ordseqval.check_signature(data)
            with self.subTest(data=data):
                _, _, err = run("ORDVAL_PROGRAM", data, "--explain")
                diagnostics = err.decode("utf-8", "surrogateescape").splitlines()
                if signature.kind == "fatal":
                    self.assertEqual(diagnostics[0], signature.fatal)
                    self.assertTrue(diagnostics[-1].endswith(f": error: {signature.reason}"))
                    continue
                self.assertEqual(diagnostics,
                                 [f"<stdin>:{line.line_no + 1}:{line.column}: error: {line.reason}"
                                  for line in signature.failed])

    def test_lines_in_order_with_positions_on_the_line(self):
        for data in self.cases():
            signature = ordseqval.check_signature(data)
            texts = data.split(b"\n")
            with self.subTest(data=data):
                self.assertEqual([line.line_no for line in signature.lines],
                                 list(range(len(signature.lines))))
                self.assertLessEqual(signature.consumed, len(data))
                for line in signature.lines:
                    if line.failed:
                        self.assertGreaterEqual(line.column, 1)
                        self.assertLessEqual(line.column, len(texts[line.line_no]) + 1)
                        self.assertNotEqual(line.reason, "")
                    else:
                        self.assertEqual((line.column, line.message, line.reason), (0, "", ""))


class Library(unittest.TestCase):
    def test_version_is_the_projects(self):
        self.assertEqual(ordseqval.version(), os.environ["EXPECTED_VERSION"])

    def test_checks_in_parallel_threads_give_the_same_answers(self):
        inputs = [data for data, _ in examples("ordval")]
        expected = [ordseqval.check_signature(data) for data in inputs]
        mismatches = []

        def work():
            for _ in range(20):
                for data, answer in zip(inputs, expected):
                    if ordseqval.check_signature(data) != answer:
                        mismatches.append(data)

        threads = [threading.Thread(target=work) for _ in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(mismatches, [])


if __name__ == "__main__":
    unittest.main()
