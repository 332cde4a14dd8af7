"""The package ordseqval as it is installed, against the programs' end-to-end tables and
examples: every case that runs a program on its plain standard input gives, through the
package, the program's standard output byte for byte, its status, and with --explain the same
positions and reasons.

Environment: ORDSEQVAL_SOURCE_DIR (the source tree: tests/e2e and examples/), EXPECTED_VERSION
(the project's version) and, when set, ORDSEQVAL_EXPECTED_DIR (the directory that the package
must be imported from, so that no other copy is tested).
"""

import concurrent.futures
import doctest
import os
import pathlib
import pickle
import pydoc
import re
import subprocess
import sys
import textwrap
import threading
import time
from typing import Callable, List, Tuple

import pytest

import case_table
import ordseqval
from ordseqval import ClauseKind, LineKind, SignatureKind

SOURCE = pathlib.Path(os.environ["ORDSEQVAL_SOURCE_DIR"])


def cases(program: str) -> List[case_table.Case]:
    return [case for path in sorted((SOURCE / "tests" / "e2e" / program).glob("*.cases"))
            for case in case_table.read(path)]


def skip_reason(case: case_table.Case) -> str:
    """Why the case says nothing about a check in process, or "" when it does: a run without
    arguments (or with --explain, which only adds to standard error) on standard input that
    is a pipe, with a standard output that takes the answer."""
    for flag in case.flags:
        if flag in ("-", "open", "trickle", "arg=--explain"):
            continue  # the same bytes reach the program, however they are written
        if flag == "arg=--each":
            return "many inputs in one run (--each)"
        if flag.startswith("arg="):
            return "an option other than --explain"
        if flag.startswith("stdin="):
            return "standard input is not a pipe"
        return "standard output fails"
    return ""


def parametrize(program: str) -> Callable:
    return pytest.mark.parametrize(
        "case",
        [pytest.param(case, id=case.id,
                      marks=[pytest.mark.skip(reason=skip_reason(case))] if skip_reason(case) else [])
         for case in cases(program)])


def examples(program: str) -> List[Tuple[bytes, bytes]]:
    return [(path.read_bytes(), path.with_suffix(".out").read_bytes())
            for path in sorted((SOURCE / "examples" / program).glob("*.in"))]


def explained(case: case_table.Case) -> bool:
    return "arg=--explain" in case.flags


def told_lines(signature: ordseqval.Signature) -> list[str]:
    """What ordval --explain writes of the lines of `signature`: errors and notes, in order."""
    return [f"<stdin>:{line.line_no + 1}:{line.column}: error: {line.reason}" if line.reason
            else f"<stdin>:{line.line_no + 1}:{line.column}: note: {line.note}"
            for line in signature.lines if line.reason or line.note]


@parametrize("seqval")
def test_clause_report_is_seqvals_answer(case: case_table.Case) -> None:
    clause = ordseqval.check_clause(case.stdin)
    assert (clause.report, clause.status) == (case.stdout, case.status)
    if clause.kind in (ClauseKind.LEXICAL_ERROR, ClauseKind.SYNTAX_ERROR):
        assert clause.consumed <= len(case.stdin)
        if explained(case):
            assert case.stderr.decode() == (
                f"<stdin>:{clause.line}:{clause.column}: error: {clause.reason}\n")
    else:
        assert clause.kind is ClauseKind.ACCEPTED
        assert (clause.offset, clause.line, clause.column, clause.reason) == (0, 0, 0, "")
        assert case.stderr == b""


@parametrize("ordval")
def test_signature_report_is_ordvals_answer(case: case_table.Case) -> None:
    signature = ordseqval.check_signature(case.stdin)
    assert (signature.report, signature.status) == (case.stdout, case.status)
    diagnostics = case.stderr.decode("utf-8", "surrogateescape").splitlines()
    if signature.kind is SignatureKind.FATAL:
        assert signature.table == ()
        assert diagnostics[0] == signature.fatal
        if not explained(case):
            assert len(diagnostics) == 1
            return
        # The fatal line, what the lines before the input ended tell, then the reason, in one
        # error line and its notes.
        told = told_lines(signature)
        assert diagnostics[1:1 + len(told)] == told
        assert "; ".join(d.split(": ", 2)[2] for d in diagnostics[1 + len(told):]) == \
            signature.reason
        return
    assert signature.lines[-1].kind is LineKind.END
    assert signature.consumed <= len(case.stdin)
    assert [line.line_no for line in signature.lines] == list(range(len(signature.lines)))
    if explained(case):
        assert diagnostics == told_lines(signature)
    else:
        assert diagnostics == []


@pytest.mark.parametrize("program", ["ordval", "seqval"])
def test_examples_give_their_answers(program: str) -> None:
    check = ordseqval.check_signature if program == "ordval" else ordseqval.check_clause
    found = examples(program)
    assert found
    for data, expected in found:
        assert check(data).report == expected, data


def test_results_are_typed_and_immutable() -> None:
    clause = ordseqval.check_clause("p(X) => q(#)\n")
    assert clause == ordseqval.check_clause(b"p(X) => q(#)\n")
    assert (clause.kind, clause.text, clause.consumed, clause.offset, clause.line,
            clause.column) == (ClauseKind.LEXICAL_ERROR, "Lexicographical error!", 13, 10, 1, 11)
    assert clause.reason == "'#' begins no token" and not clause.accepted
    signature = ordseqval.check_signature("[a b > c]\n[c = d]\n[d > a]\n[]\n")
    assert signature.table == (
        ordseqval.Entry("c", ("d",), ()), ordseqval.Entry("d", ("c",), ()),
        ordseqval.Entry("a", (), ("d", "c")), ordseqval.Entry("b", (), ("d", "c")))
    (failed,) = signature.failed
    assert (failed.line_no, failed.kind, failed.column) == (2, LineKind.CYCLE, 4)
    assert failed.message == '"Cycle with operator \\"c\\""'
    assert isinstance(failed.message, str) and failed.failed
    for result, field in ((clause, "text"), (signature, "table"), (failed, "reason"),
                          (signature.table[0], "lower")):
        with pytest.raises(AttributeError):
            setattr(result, field, None)
    assert isinstance(signature.table[0].lower, tuple)
    # Results are values: equal inputs give equal, hashable results, which pickle keeps.
    assert len({ordseqval.check_clause("p\n"), ordseqval.check_clause(b"p\n")}) == 1
    for result in (clause, signature):
        assert pickle.loads(pickle.dumps(result)) == result
    assert repr(clause).startswith("Clause(kind=<ClauseKind.LEXICAL_ERROR")


def test_text_is_checked_as_utf8_and_positions_count_bytes() -> None:
    clause = ordseqval.check_clause("p(é) => q(#)\n")
    assert (clause.kind, clause.offset, clause.column) == (ClauseKind.LEXICAL_ERROR, 2, 3)
    assert "0xC3" in clause.reason
    # A str that holds the surrogates of undecodable bytes is checked as those bytes.
    assert ordseqval.check_clause(b"p(\xff)\n".decode("utf-8", "surrogateescape")) == \
        ordseqval.check_clause(b"p(\xff)\n")


@pytest.mark.parametrize("argument", [None, 3, 2.5, bytearray(b"p\n"), memoryview(b"p\n"),
                                      ["p\n"], object()])
def test_other_arguments_are_type_errors(argument: object) -> None:
    for check in (ordseqval.check_clause, ordseqval.check_signature):
        with pytest.raises(TypeError, match="must be str or bytes"):
            check(argument)  # type: ignore[arg-type]
    with pytest.raises(TypeError):
        ordseqval.check_clause()  # type: ignore[call-arg]


def test_threads_give_the_answers_of_one_thread() -> None:
    clauses = [case.stdin for case in cases("seqval") if not skip_reason(case)]
    signatures = [case.stdin for case in cases("ordval") if not skip_reason(case)]
    work = [(ordseqval.check_clause, data) for data in clauses] + \
        [(ordseqval.check_signature, data) for data in signatures]
    expected = [check(data) for check, data in work]
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for _ in range(5):
            got = list(pool.map(lambda item: item[0](item[1]), work))
            assert got == expected


def test_checks_let_other_threads_run() -> None:
    """While one thread checks a long clause, another runs Python code: the check does not
    hold the interpreter's lock."""
    clause = b"p(" + b"a, " * 1_000_000 + b"b) => q\n"
    span: List[int] = []
    started = threading.Event()

    def check() -> None:
        started.set()
        span.append(time.monotonic_ns())
        ordseqval.check_clause(clause)
        span.append(time.monotonic_ns())

    worker = threading.Thread(target=check)
    worker.start()
    started.wait()
    ticks = []
    while worker.is_alive():
        ticks.append(time.monotonic_ns())
    worker.join()
    # Ticks before the check starts prove nothing: the worker may be switched out between its
    # time stamp and the call. The middle half of the span lies inside the check.
    quarter = (span[1] - span[0]) // 4
    assert any(span[0] + quarter < tick < span[1] - quarter for tick in ticks)


def test_memory_exhaustion_is_a_memory_error() -> None:
    # In a process of its own, with its address space limited: a chain of operators whose
    # table holds millions of names cannot be built there. The interpreter goes on afterwards.
    program = textwrap.dedent("""
        import resource, sys
        import ordseqval
        chain = "[" + " > ".join(f"a{i}" for i in range(20000)) + "]\\n[]\\n"
        with open("/proc/self/statm") as statm:
            size = int(statm.read().split()[0]) * resource.getpagesize()
        limit = size + (64 << 20)
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
        try:
            ordseqval.check_signature(chain)
        except MemoryError:
            print(ordseqval.check_clause("p(X)\\n").text)
        else:
            print("no MemoryError")
    """)
    done = subprocess.run([sys.executable, "-c", program], capture_output=True, check=False)
    assert (done.returncode, done.stdout) == (0, b"=> p(x1)\n"), done.stderr


def test_every_public_name_is_documented() -> None:
    assert sorted(ordseqval.__all__) == sorted(
        name for name in dir(ordseqval) if not name.startswith("_") and name not in (
            "annotations",))
    for name in ordseqval.__all__:
        value = getattr(ordseqval, name)
        assert (value.__doc__ or "").strip(), name
        for member, attribute in vars(value).items() if isinstance(value, type) else ():
            if member.startswith("_") or not isinstance(attribute, property) and \
                    not callable(attribute):
                continue
            assert (attribute.__doc__ or "").strip(), f"{name}.{member}"
    for field in ordseqval.Clause._fields:
        assert not getattr(ordseqval.Clause, field).__doc__.startswith("Alias for field")
    page = pydoc.render_doc(ordseqval, renderer=pydoc.plaintext)
    for name in ordseqval.__all__:
        assert name in page


def test_version_and_location() -> None:
    assert ordseqval.version() == ordseqval.__version__ == os.environ["EXPECTED_VERSION"]
    expected = os.environ.get("ORDSEQVAL_EXPECTED_DIR")
    if expected:
        location = pathlib.Path(ordseqval.__file__).resolve().parent
        assert location == pathlib.Path(expected).resolve() / "ordseqval"


def test_sessions_of_the_readme_and_the_docstrings_are_true() -> None:
    readme = (SOURCE / "README.md").read_text()
    sessions = re.findall(r"^```pycon\n(.*?)^```$", readme, re.S | re.M)
    assert sessions
    runner = doctest.DocTestRunner()
    parser = doctest.DocTestParser()
    for number, session in enumerate(sessions, start=1):
        runner.run(parser.get_doctest(session, {}, f"README session {number}", "README.md", 0))
    for test in doctest.DocTestFinder().find(ordseqval):
        runner.run(test)
    assert runner.summarize(verbose=False).failed == 0
