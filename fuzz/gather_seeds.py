#!/usr/bin/env python3
"""Gathers the seed corpora from the fixtures of the test suite: the string
literals (adjacent ones joined) that hold a section line. Run from the source
tree; writes fuzz/corpus/<target>/seed-<hash>."""
import ast
import hashlib
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
literal = re.compile(r'"(?:[^"\\\n]|\\.)*"')
# A run of string literals separated only by blanks (adjacent literals join).
run = re.compile(r'(?:"(?:[^"\\\n]|\\.)*"\s*)+')

def literals(path):
    text = path.read_text(encoding="utf-8", errors="replace")
    for match in run.finditer(text):
        parts = literal.findall(match.group(0))
        value = b""
        try:
            for part in parts:
                value += ast.literal_eval(part).encode("cp1252", errors="replace")
        except (ValueError, SyntaxError):
            continue
        if re.search(rb"^\s*\[[^\]\n]+\]", value, re.M):
            yield value

# target -> (test sources, extra filter on the text)
sources = {
    "fuzz_profile": (["tests/storage/*.cpp", "tests/engine/tst_configuration.cpp",
                      "tests/engine/tst_settingranges.cpp"], None),
    "fuzz_log": (["tests/log/*.cpp", "tests/log/*.h", "tests/evaluation/*.cpp",
                  "tests/evaluation/*.h", "tests/app/tst_report.cpp"], rb"_Event"),
    "fuzz_update": (["tests/engine/*.cpp", "tests/support/TestFiles.h"], None),
    "fuzz_simulation": (["tests/dialup/tst_simulatednetwork.cpp",
                         "tests/app/tst_simulationcheck.cpp", "tests/app/tst_program.cpp"],
                        rb"\[(Internet|Entry|Call|Errors)"),
}

count = {}
for target, (patterns, wanted) in sources.items():
    out = root / "fuzz" / "corpus" / target
    out.mkdir(parents=True, exist_ok=True)
    for pattern in patterns:
        for path in sorted(root.glob(pattern)):
            for value in literals(path):
                if wanted and not re.search(wanted, value):
                    continue
                name = "seed-" + hashlib.sha1(value).hexdigest()[:12]
                (out / name).write_bytes(value)
    count[target] = len(list(out.iterdir()))
for target, n in count.items():
    print(f"{target}: {n} seeds", file=sys.stderr)
