#!/usr/bin/env python3
"""Checks that the mutant lists still fit the code they mutate.

Each mutant is found by its text, not by its line: the mutation tool takes the
line number only as a first guess and otherwise uses the one line of the file
that holds the old text. So every entry's old text must stand on exactly one
line of its file, its new text must differ, and each identifier must be used
once. Run from anywhere: python3 tests/mutants_check.py [--renumber] [LIST ...]
--renumber writes each entry's line field anew from where its text stands, so
the first guess stays right after edits above it.
"""
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent


def check(listing: pathlib.Path, renumber: bool = False) -> list[str]:
    problems = []
    rows = listing.read_text(encoding="utf-8").split("\n")
    seen = set()
    sources = {}
    for number, raw in enumerate(rows, start=1):
        if not raw.strip() or raw.startswith("#"):
            continue
        where = f"{listing.name}:{number}"
        fields = raw.split("@@")
        if len(fields) != 5:
            problems.append(f"{where}: {len(fields)} fields, not 5 (ID@@path@@line@@old@@new)")
            continue
        mid, path, line, old, new = fields
        if mid in seen:
            problems.append(f"{where}: the identifier {mid} is used twice")
        seen.add(mid)
        if not line.isdigit():
            problems.append(f"{where}: {mid}: the line field must be a number")
        if not old:
            problems.append(f"{where}: {mid}: no old text")
            continue
        if old == new:
            problems.append(f"{where}: {mid}: the new text is the old text")
        if path not in sources:
            file = ROOT / path
            sources[path] = file.read_text(encoding="utf-8").split("\n") if file.is_file() else None
        lines = sources[path]
        if lines is None:
            problems.append(f"{where}: {mid}: no file {path}")
            continue
        hits = [k + 1 for k, text in enumerate(lines) if old in text]
        if len(hits) != 1:
            at = ", ".join(map(str, hits[:5])) or "none"
            problems.append(f"{where}: {mid}: the old text stands on {len(hits)} lines of {path} ({at}), not on one")
        elif renumber and line != str(hits[0]):
            rows[number - 1] = "@@".join([mid, path, str(hits[0]), old, new])
    if renumber:
        listing.write_text("\n".join(rows), encoding="utf-8")
    return problems


def main(argv: list[str]) -> int:
    renumber = "--renumber" in argv
    argv = [a for a in argv if a != "--renumber"]
    lists = [pathlib.Path(a) for a in argv] or sorted((ROOT / "tests").glob("mutants*.txt"))
    problems = [p for listing in lists for p in check(listing, renumber)]
    for p in problems:
        print(p)
    if not lists:
        print("no mutant lists found")
        return 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
