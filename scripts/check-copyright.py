#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Orvalen developers
"""Checks a machine-readable Debian copyright file (DEP-5) with Debian's own
parser (python3-debian), strictly:

  scripts/check-copyright.py COPYRIGHT [ROOT...]

- the file parses as format 1.0, with every paragraph's fields known;
- every Files paragraph has a Copyright and a License field;
- every licence named in a License field has its text: in that field or in
  a stand-alone License paragraph; and no stand-alone text goes unused;
- with ROOTs (the source tree, an unpacked package), every Files pattern
  matches at least one file under one of them.

Prints what is wrong and exits 1, or prints a summary and exits 0.
"""
import fnmatch
import os
import re
import sys

from debian import copyright as dep5


def licence_names(synopsis):
    # "GPL-3+ and Flite or EST-2003, with OpenSSL exception" names GPL-3+, Flite, EST-2003.
    names = re.split(r"\s+(?:and|or)\s+|,", synopsis)
    return [n.strip() for n in names if n.strip() and not n.strip().startswith("with ")]


def files_under(roots):
    found = []
    for root in roots:
        for folder, dirs, files in os.walk(root):
            dirs[:] = [d for d in dirs if d != ".git"]
            for name in files:
                found.append(os.path.relpath(os.path.join(folder, name), root))
    return found


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    path, roots = argv[1], argv[2:]
    problems = []
    with open(path, encoding="utf-8") as f:
        try:
            parsed = dep5.Copyright(f, strict=True)
        except (dep5.Error, ValueError) as error:
            print(f"{path}: not a valid DEP-5 file: {error}", file=sys.stderr)
            return 1

    known = {
        "header": {"format", "upstream-name", "upstream-contact", "source", "disclaimer", "comment",
                   "license", "copyright", "files-excluded"},
        "files": {"files", "copyright", "license", "comment"},
        "license": {"license", "comment"},
    }
    if not parsed.header.known_format():
        problems.append(f"unknown Format: {parsed.header.format}")
    for paragraph in parsed.all_paragraphs():
        data = paragraph._underlying_paragraph
        kind = "header" if "format" in (k.lower() for k in data) else "files" if "Files" in data else "license"
        for field in data:
            if field.lower() not in known[kind]:
                problems.append(f"unknown field {field} in a {kind} paragraph")

    texts = {}
    for paragraph in parsed.all_license_paragraphs():
        licence = paragraph.license
        if not licence.text.strip():
            problems.append(f"stand-alone License {licence.synopsis} has no text")
        texts[licence.synopsis] = licence.text

    used = set()
    files = list(parsed.all_files_paragraphs())
    if not files:
        problems.append("no Files paragraph")
    for paragraph in files:
        where = "Files: " + " ".join(paragraph.files)
        if not paragraph.copyright or not paragraph.copyright.strip():
            problems.append(f"{where}: no Copyright")
        if paragraph.license is None:
            problems.append(f"{where}: no License")
            continue
        inline = bool(paragraph.license.text.strip())
        for name in licence_names(paragraph.license.synopsis):
            used.add(name)
            if not inline and name not in texts:
                problems.append(f"{where}: licence {name} has no text in the file")

    for name in texts:
        if name not in used:
            problems.append(f"stand-alone License {name} is used by no Files paragraph")

    if roots:
        everything = files_under(roots)
        for paragraph in files:
            for pattern in paragraph.files:
                if pattern == "*":
                    continue
                if not any(fnmatch.fnmatchcase(f, pattern) for f in everything):
                    problems.append(f"Files pattern {pattern} matches no file under {', '.join(roots)}")

    for problem in problems:
        print(f"{path}: {problem}", file=sys.stderr)
    if problems:
        return 1
    print(f"{path}: DEP-5, {len(files)} Files paragraph(s), licences {', '.join(sorted(used))}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
