#!/usr/bin/env python3
"""The figures of a scripts/test run: wall and CPU seconds of each phase, the
15 slowest test cases and the 15 CTest tests that took the most CPU.

    figures.py <phases file> [<ctest JUnit file>...]

The phases file holds one line per phase, "<name> <wall> <user> <system>"
(seconds, as bash's time keyword writes them), and may end with
"elapsed <wall>", the whole run's wall time where phases ran side by side; the JUnit files are those of
ctest --output-junit, one per label. A CTest test that runs a whole test
suite in one process counts its cases from gtest's lines in its output, and
each case is listed among the slowest by its own time. A test program
ends its output with the CPU seconds it and the processes it waited for
took ("[ CPU      ] 12.34 s", tests/support/test_main.cpp): for a program
test, its unit's too.
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

# "[       OK ] Suite.Case (12 ms)", also FAILED and SKIPPED
GTEST_RESULT = re.compile(r"^\[\s*(OK|FAILED|SKIPPED)\s*\] (\S+) \((\d+) ms\)", re.M)
# "[ CPU      ] 12.34 s (user 10.00, system 2.34)"
CPU_LINE = re.compile(r"^\[ CPU\s*\] ([0-9.]+) s", re.M)


def cases_of(case, label):
    """The gtest cases a CTest test ran: (seconds, label, name, failed) each;
    the test itself where its output names none."""
    out = case.findtext("system-out") or ""
    found = [(int(ms) / 1000.0, label, name, result == "FAILED")
             for result, name, ms in GTEST_RESULT.findall(out)]
    if len(found) > 1:
        return found
    try:
        seconds = float(case.get("time", "0"))
    except ValueError:
        seconds = 0.0
    failed = case.find("failure") is not None or case.get("status") == "fail"
    return [(seconds, label, case.get("name", "?"), failed)]


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    print(f"{'phase':<12}{'wall s':>10}{'CPU s':>10}{'user s':>10}{'system s':>10}")
    total = [0.0, 0.0, 0.0]
    elapsed = None
    with open(argv[1], encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            # "elapsed <wall>": the whole run's wall time, its phases side
            # by side counted once.
            if len(parts) == 2 and parts[0] == "elapsed":
                try:
                    elapsed = float(parts[1])
                except ValueError:
                    pass
                continue
            if len(parts) != 4:
                continue
            try:
                wall, user, system = (float(x) for x in parts[1:])
            except ValueError:
                continue
            total = [total[0] + wall, total[1] + user, total[2] + system]
            print(f"{parts[0]:<12}{wall:>10.1f}{user + system:>10.1f}{user:>10.1f}{system:>10.1f}")
    if elapsed is not None:
        total[0] = elapsed
    print(f"{'all':<12}{total[0]:>10.1f}{total[1] + total[2]:>10.1f}{total[1]:>10.1f}{total[2]:>10.1f}")

    tests = []
    entries = {}
    cpu = []  # (CPU seconds, label, CTest test name)
    for path in argv[2:]:
        label = os.path.basename(path).removeprefix("figures-").removesuffix(".xml")
        try:
            root = ET.parse(path).getroot()
        except (OSError, ET.ParseError) as e:
            print(f"{path}: {e}", file=sys.stderr)
            continue
        for case in root.iter("testcase"):
            entries[label] = entries.get(label, 0) + 1
            tests.extend(cases_of(case, label))
            said = CPU_LINE.findall(case.findtext("system-out") or "")
            if said:
                cpu.append((float(said[-1]), label, case.get("name", "?")))
    if tests:
        print()
        for label in sorted({t[1] for t in tests}):
            mine = [t[0] for t in tests if t[1] == label]
            own = [c[0] for c in cpu if c[1] == label]
            print(f"{label}: {len(mine)} test cases in {entries.get(label, 0)} CTest tests, "
                  f"{sum(mine):.1f} s of test time, {sum(own):.1f} CPU s in the {len(own)} that said theirs")
        print()
        print("15 slowest test cases:")
        for seconds, label, name, failed in sorted(tests, reverse=True)[:15]:
            print(f"{seconds:>8.1f} s  {label:<8} {name}{'  (failed)' if failed else ''}")
    if cpu:
        print()
        print("15 CTest tests that took the most CPU (with their units):")
        for seconds, label, name in sorted(cpu, reverse=True)[:15]:
            print(f"{seconds:>8.1f} s  {label:<8} {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
