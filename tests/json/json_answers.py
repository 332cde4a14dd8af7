#!/usr/bin/python3
"""Runs every end-to-end case of one program again with --format=json and checks the answers.

Each line of standard output must be one JSON object that a real parser reads and that the
program's JSON Schema (docs/) accepts; the text answer rebuilt from the objects must equal the
case's standard output byte for byte, and the status must be the case's.

usage: json_answers.py ordval|seqval PROGRAM SCHEMA TABLE...
"""
import json
import os
import pathlib
import subprocess
import sys
import tempfile

import jsonschema

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "python", "tests"))
import case_table  # noqa: E402  (the tables as the C++ runner reads them)


def operands(args):
    """The operands among the arguments, as the programs tell them from options."""
    found, only = [], False
    skip = False
    for a in args:
        if skip:
            skip = False
        elif only or a == "-" or not a.startswith("-"):
            found.append(a)
        elif a == "--":
            only = True
        elif a == "--format":
            skip = True
    return found


def rebuild_ordval(answer, args):
    if answer["outcome"] == "fatal":
        return ""
    failed = "".join(" { %d %s}" % (f["line_no"], f["message"]) for f in answer["failed"])
    table = "".join(
        " { %s {%s} {%s} }"
        % (e["name"], "".join(" " + n for n in e["equivalents"]), "".join(" " + n for n in e["lower"]))
        for e in answer["table"]
    )
    return "{ {%s} {%s} }\n" % (failed, table)


def rebuild_seqval(answer, args):
    if answer["outcome"] == "fatal":
        return ""
    text = answer["text"] if answer["outcome"] == "accepted" else answer["message"]
    if "--each" in args or len(operands(args)) > 1:
        text += "\n"
    return text


def run_case(program, flags, stdin):
    """Runs the case with --format=json; returns its stdout, its status and its arguments."""
    args = ["--format=json"]
    stdin_mode, stdout_mode = "pipe", "pipe"
    with tempfile.TemporaryDirectory() as scratch:
        cwd = None
        for flag in flags:
            if flag.startswith("arg="):
                args.append(flag[4:])
            elif flag.startswith("file="):
                name, _, content = flag[5:].partition(":")
                with open(os.path.join(scratch.encode(), name.encode("latin-1")), "wb") as f:
                    f.write(content.encode("latin-1"))
                cwd = scratch
            elif flag.startswith("dir="):
                os.mkdir(os.path.join(scratch, flag[4:]))
                cwd = scratch
            elif flag.startswith("stdin="):
                stdin_mode = flag[6:]
            elif flag.startswith("stdout="):
                stdout_mode = flag[7:]
        stdin_file = None
        if stdin_mode == "dir":
            stdin_file = os.open("/", os.O_RDONLY | os.O_DIRECTORY)
        out_file = None
        if stdout_mode == "full":
            out_file = open("/dev/full", "wb")

        def child_setup():
            if stdin_mode == "closed":
                os.close(0)
            if stdout_mode == "closed":
                os.close(1)

        try:
            r = subprocess.run(
                [program] + [a.encode("latin-1") for a in args],
                input=stdin if stdin_mode == "pipe" else None,
                stdin=stdin_file if stdin_mode == "dir" else (subprocess.DEVNULL if stdin_mode != "pipe" else None),
                stdout=out_file if out_file else subprocess.PIPE,
                stderr=subprocess.DEVNULL,
                cwd=cwd,
                preexec_fn=child_setup,
                timeout=20,
            )
        finally:
            if stdin_file is not None:
                os.close(stdin_file)
            if out_file:
                out_file.close()
        return (r.stdout or b""), r.returncode, args[1:]


def main():
    which, program, schema_path = sys.argv[1:4]
    program = os.path.abspath(program)
    with open(schema_path) as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    rebuild = rebuild_ordval if which == "ordval" else rebuild_seqval
    passed = failed = skipped = objects = 0
    for table in sys.argv[4:]:
        for case in case_table.read(pathlib.Path(table)):
            flags, stdin, expected, status = case.flags, case.stdin, case.stdout, case.status
            if "arg=--help" in flags or "arg=--version" in flags:
                skipped += 1  # they print their texts, not answers
                continue
            out, code, args = run_case(program, flags, stdin)
            problems = []
            text = ""
            lines = out.split(b"\n")
            if lines[-1] != b"":
                problems.append("the last answer does not end in a line feed")
            for line in lines[:-1]:
                try:
                    answer = json.loads(line.decode("utf-8"))
                except ValueError as e:
                    problems.append("not JSON: %r (%s)" % (line, e))
                    continue
                objects += 1
                for error in validator.iter_errors(answer):
                    problems.append("schema: %s at %s" % (error.message, list(error.path)))
                text += rebuild(answer, args)
            # A case of JSON answers gives them as its standard output itself.
            if "arg=--format=json" in flags:
                text = out.decode("latin-1")
            if text.encode("latin-1") != expected:
                problems.append("rebuilt %r, expected %r" % (text, expected))
            if code != status:
                problems.append("status %d, expected %d" % (code, status))
            if problems:
                failed += 1
                print("FAIL %s %s" % (case.id, case.name))
                for p in problems:
                    print("  " + p)
            else:
                passed += 1
    print("%d JSON objects checked; %d cases skipped (--help, --version)" % (objects, skipped))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    sys.exit(main())
