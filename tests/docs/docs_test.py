#!/usr/bin/env python3
"""What the README, docs/ and the scripts' opening comments name exists.

Reads README.md, every page of docs/ and the opening comment of every script (scripts/, .ci/run,
tests/**/*.sh), and fails on each name there that the tree or the build disproves: a file or
folder, a script's option, a CMake preset, a test or label, a CMake option or variable, a name of
the code, a link or its anchor. Links to files are checked by LinkChecker (Debian: linkchecker).
docs/testing.md must also name every test that CTest lists in BUILD_DIR, by its own name or by
its GoogleTest program's.
    tests/docs/docs_test.py BUILD_DIR
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
TOP_FOLDERS = "scripts|tests|tools|src|platform|packaging|cmake|docs|\\.ci"
PATH = re.compile(r"(?<![\w./-])((?:" + TOP_FOLDERS + r")/[\w.*/-]*\w/?|CMakePresets\.json|\.clang-(?:tidy|format))")
SCRIPT_CALL = re.compile(r"((?:scripts|tests/[\w/]+)/[\w-]+\.sh|\.ci/run)([^`|;)\n]*)")
PRESET_COMMAND = re.compile(r"(cmake --workflow|cmake --build|ctest|cpack|cmake)\s+--preset[ =]([\w-]+)")
PRESET_PROSE = re.compile(r"\bpresets? `([\w-]+)`|`([\w-]+)` (?:preset|workflow)\b")
LABEL = re.compile(r"\blabels? `(\w+)`|-LE? (\w+)|--label-exclude[ =]\"?(\w+)")
CACHE_NAME = re.compile(r"\b(ROSETTE_[A-Z0-9_]+|BUILD_TESTING|CMAKE_[A-Z_]+)\b")
CODE_SPAN = re.compile(r"`([^`\n]+)`")
IDENTIFIER = re.compile(r"^(?:[a-z][a-z0-9]*(?:_[a-z0-9]+)+|[a-z]+[A-Z]\w*|[A-Z]\w+\.[A-Z]\w+)$")
LINK = re.compile(r"\]\(([^)\s]+)\)")
PRESET_KINDS = {"cmake": "configurePresets", "cmake --build": "buildPresets", "ctest": "testPresets",
                "cpack": "packagePresets", "cmake --workflow": "workflowPresets"}
CODE_SUFFIXES = {".cpp", ".h", ".cmake", ".txt", ".sh", ".json", ".js", ".mjs", ".in", ".html", ".supp", ""}


def texts():
    """Each document read, as (path relative to the tree, its lines that state things)."""
    for page in [SOURCE / "README.md", *sorted((SOURCE / "docs").glob("*.md"))]:
        yield page.relative_to(SOURCE), page.read_text().splitlines()
    scripts = [*sorted((SOURCE / "scripts").glob("*.sh")), SOURCE / ".ci/run", *sorted((SOURCE / "tests").rglob("*.sh"))]
    for script in scripts:
        comment = []
        for line in script.read_text().splitlines()[1:]:
            if not line.startswith("#"):
                break
            comment.append(line)
        yield script.relative_to(SOURCE), comment


def tree_files():
    """The tree's files, as paths relative to it, but for builds, node_modules and git's own."""
    for root, dirs, files in os.walk(SOURCE):
        dirs[:] = [d for d in dirs if d not in (".git", "node_modules") and not (root == str(SOURCE) and d.startswith("build"))]
        yield from (Path(root, name).relative_to(SOURCE) for name in files)


def code_files():
    """The tree's files other than its prose, for the names the prose may give."""
    return [SOURCE / n for n in tree_files() if n.suffix in CODE_SUFFIXES and n.suffix != ".md"]


def exists(path):
    """Whether a path the prose names, which may hold a glob, is in the tree."""
    return any(SOURCE.glob(path.rstrip("/"))) if "*" in path else (SOURCE / path).exists()


def heading_anchors(page):
    """The anchors that GitHub gives a page's headings, which stand outside its code blocks."""
    anchors, in_code = set(), False
    for line in page.read_text().splitlines():
        in_code ^= line.startswith("```")
        if line.startswith("#") and not in_code:
            title = line.lstrip("#").strip().lower()
            anchors.add(re.sub(r"[^\w\- ]", "", title).replace(" ", "-"))
    return anchors


def check_links(pages):
    """Links to files, by LinkChecker, on a copy of the tree that any user may read (it drops root's
    rights); anchors, against the headings of the page they point into."""
    faults = []
    if shutil.which("linkchecker") is None:
        return ["linkchecker was not found: install the Debian package 'linkchecker'"]
    with tempfile.TemporaryDirectory() as work:
        os.chmod(work, 0o755)
        copy = Path(work) / "tree"
        for name in tree_files():
            (copy / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy(SOURCE / name, copy / name)
        config = Path(work) / "linkcheckerrc"
        config.write_text("[MarkdownCheck]\nfilename_re=.*\\.md$\n")
        for root, dirs, files in os.walk(work):
            for name in dirs + files:
                os.chmod(os.path.join(root, name), 0o755 if name in dirs else 0o644)
        run = subprocess.run(["linkchecker", "-f", str(config), "--no-status", "--no-warnings", "-o", "csv",
                              *[str(copy / page) for page in pages]], capture_output=True, text=True, check=False)
        if run.returncode != 0:
            rows = [line.split(";") for line in run.stdout.splitlines() if ";" in line and not line.startswith("#")]
            broken = [f"{row[1].replace(copy.as_uri() + '/', '')}: broken link {row[0]} ({row[3]})" for row in rows[1:]]
            faults += broken or [f"linkchecker failed: {run.stderr.strip()[-400:]}"]
    for page in pages:
        for number, line in enumerate((SOURCE / page).read_text().splitlines(), 1):
            for target in LINK.findall(line):
                if "#" not in target or "://" in target:
                    continue
                file, anchor = target.split("#", 1)
                into = (SOURCE / page).parent / file if file else SOURCE / page
                if into.is_file() and anchor not in heading_anchors(into):
                    faults.append(f"{page}:{number}: links to #{anchor} in {into.relative_to(SOURCE)}, which has no such heading")
    return faults


def code_of(script):
    """A script's lines but its comments and usage messages: where the options it takes are read."""
    return "\n".join(line for line in script.read_text().splitlines()
                     if not line.lstrip().startswith("#") and "usage:" not in line)


def check_names(where, number, line, known):
    """The faults of one line: each name in it that does not exist."""
    faults = []
    for path in PATH.findall(line):
        if not exists(path):
            faults.append(f"names {path}, which does not exist")
    for script, rest in SCRIPT_CALL.findall(line):
        if not (SOURCE / script).is_file():
            continue
        text = code_of(SOURCE / script)
        if "scripts/common.sh" in text:
            text += code_of(SOURCE / "scripts/common.sh")
        for option in re.findall(r"(?<![\w-])(--[a-z][\w-]*)", rest):
            if option not in text:
                faults.append(f"names the option {option} of {script}, which it does not take")
    for command, name in PRESET_COMMAND.findall(line):
        if name not in known["presets"][PRESET_KINDS[command]]:
            faults.append(f"names the {PRESET_KINDS[command][:-1]} {name}, which CMakePresets.json does not have")
    for preset in PRESET_PROSE.findall(line):
        name = preset[0] or preset[1]
        if name not in known["presets"]["configurePresets"] and name not in known["presets"]["workflowPresets"]:
            faults.append(f"names the preset {name}, which CMakePresets.json does not have")
    for label in LABEL.findall(line):
        name = next(part for part in label if part)
        if name not in known["labels"]:
            faults.append(f"names the test label {name}, which no test has")
    for name in CACHE_NAME.findall(line):
        if name not in known["code"]:
            faults.append(f"names {name}, which no CMake file, preset or script uses")
    if where.suffix == ".md":
        for span in CODE_SPAN.findall(line):
            for word in span.split():
                word = word.strip(".,:()")
                if IDENTIFIER.match(word) and not all(part in known["code"] for part in word.split(".")):
                    faults.append(f"names {word}, which is nowhere in the code")
    return [f"{where}:{number}: {fault}" for fault in faults]


def check_preset_columns(where, lines, known):
    """The faults of a table's column headed "preset" or "presets": each name in it is a preset."""
    faults, column = [], None
    for number, line in enumerate(lines, 1):
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")] if line.startswith("|") else None
        if cells is None:
            column = None
        elif column is None:
            column = next((i for i, cell in enumerate(cells) if cell in ("preset", "presets")), None)
        elif column < len(cells):
            for name in CODE_SPAN.findall(cells[column]):
                if name not in known["presets"]["configurePresets"]:
                    faults.append(f"{where}:{number}: names the preset {name}, which CMakePresets.json does not have")
    return faults


def ctest_tests(build):
    """The tests that CTest lists in the build, each with the GoogleTest program it runs, if any."""
    shown = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], capture_output=True, text=True, check=True)
    tests = []
    for test in json.loads(shown.stdout)["tests"]:
        programs = [Path(part).name for part in test.get("command", [])[:1] if Path(part).name.endswith("_test")]
        tests.append((test["name"], programs))
    return tests


def main():
    build = sys.argv[1]
    code = "\n".join(path.read_text(errors="replace") for path in code_files())
    presets = json.loads((SOURCE / "CMakePresets.json").read_text())
    known = {
        "presets": {kind: {p["name"] for p in presets.get(kind, [])} for kind in PRESET_KINDS.values()},
        "labels": set(re.findall(r"LABELS\s+\"?(\w+)", code)),
        "code": set(re.findall(r"[\w-]+", code)),
    }
    faults = []
    documents = list(texts())
    for where, lines in documents:
        for number, line in enumerate(lines, 1):
            faults += check_names(where, number, line, known)
        faults += check_preset_columns(where, lines, known)
    faults += check_links([where for where, _ in documents if where.suffix == ".md"])

    testing = (SOURCE / "docs/testing.md").read_text()
    named = set(CODE_SPAN.findall(testing))
    tests = ctest_tests(build)
    for name, programs in tests:
        if name not in named and not named.intersection(programs):
            faults.append(f"docs/testing.md: does not name the test {name}" + (f" nor its program {programs[0]}" if programs else ""))

    for fault in faults:
        print(f"FAILED: {fault}")
    print(f"{len(documents)} documents read, {len(tests)} tests of CTest looked for in docs/testing.md: "
          f"{len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
