#!/usr/bin/env python3
"""Rule-based mutation testing of the code every implementation shares.

Each mutant changes one token (or one statement) of one source file: a
relational or equality operator swapped, + and - or ++ and -- swapped, an
integer or character constant moved by one, a condition negated, a statement
or a return value dropped. The mutator reads the code's tokens, so comments,
strings and preprocessor lines are never touched. Each mutant is built and run
against the related part of the suite in one of several copies of the tree;
a mutant that the suite fails, or that runs past its time, is killed, and one
that does not compile is stillborn and left out of the score.
"""

import argparse
import dataclasses
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import threading
import time
import zlib
from pathlib import Path

# What is mutated and which tests judge it. A folder names its files and, for
# a file where only some functions belong to it, a pattern of their names; the
# tests are gtest binaries of build/test/tests with their filters, run in
# order, the fast and the likeliest to fail first.
PLACES_TESTS = ("in_memory_tests", "*")
FOLDERS = {
    "framework": {
        "files": ["framework/*.cpp"],
        "tests": [
            ("unit_tests", "*"),
            ("in_memory_tests", "*"),
            ("adapter_tests", "*"),
            ("blackbox_tests", "*"),
            ("hostile_tests",
             "-ResultFile.AFullPipeOrTerminalAtTheResultPathFailsInTimeAndHearsSignals:"
             "ResultFile.AnotherProcesssLockIsWaitedForAWhileAndNeverDeafensTheChecker"),
            ("property_tests", "*/0:*/1:-Property/RandomLayouts.*"),
            ("tally_tests", "*"),
            ("model_tests", "*"),
        ],
    },
    "feedback": {
        "files": ["adapters/feedback/*.cpp"],
        "tests": [
            ("unit_tests", "*"),
            PLACES_TESTS,
            ("adapter_tests", "*"),
            ("model_tests", "*"),
        ],
    },
    "explain": {
        "files": ["adapters/explain/*.cpp"],
        "tests": [
            ("adapter_tests", "*"),
            PLACES_TESTS,
            ("unit_tests", "*Feedback*:Help*"),
            ("model_tests", "ProofModel.*"),
        ],
    },
    "platform": {
        # The path walk, the result file's policy and its POSIX operations.
        "files": ["platform/result_file.cpp", "platform/posix/walk.cpp",
                  "platform/posix/result_file.cpp"],
        "tests": [
            ("unit_tests", "*"),
            ("blackbox_tests", "*"),
            ("hostile_tests", "ResultFile.*:Files.*:Streams.*:FilePromise.*"),
            ("path_walk_tests", "*"),
        ],
    },
}

ROOT = Path(__file__).resolve().parents[2]
SOURCE = ROOT  # the tree mutated and tested

# ---------------------------------------------------------------- the tokens


@dataclasses.dataclass
class Token:
    kind: str  # ident, number, char, string, punct
    text: str
    start: int
    end: int


PUNCTS = sorted("""<<= >>= <=> ... -> ++ -- << >> <= >= == != && || += -= *= /= %= &= |= ^= ::
{ } [ ] ( ) ; : , . ? ! ~ + - * / % & | ^ = < > #""".split(), key=len, reverse=True)
IDENT = re.compile(r"[A-Za-z_][A-Za-z_0-9]*")
NUMBER = re.compile(r"(?:0[xX][0-9A-Fa-f']+|[0-9][0-9']*)(?:\.[0-9']*)?(?:[eE][+-]?[0-9]+)?[A-Za-z_]*")


def tokenize(src):
    """The tokens of C++ source outside comments and preprocessor lines."""
    tokens = []
    i, n = 0, len(src)
    line_start = True
    while i < n:
        c = src[i]
        if c == "\n":
            line_start = True
            i += 1
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        if line_start and c == "#":
            while i < n and src[i] != "\n":
                if src[i] == "\\" and i + 1 < n and src[i + 1] == "\n":
                    i += 1
                i += 1
            continue
        line_start = False
        if src.startswith("//", i):
            i = src.find("\n", i)
            i = n if i < 0 else i
            continue
        if src.startswith("/*", i):
            i = src.find("*/", i + 2) + 2
            continue
        m = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', src[i:i + 40])
        if m:
            close = src.find(")" + m.group(1) + '"', i + m.end())
            end = close + len(m.group(1)) + 2
            tokens.append(Token("string", src[i:end], i, end))
            i = end
            continue
        m = re.match(r'(?:u8|u|U|L)?(["\'])', src[i:i + 3])
        if m and (m.end() == 1 or not IDENT.match(src[i + m.end() - 1:])):
            quote = m.group(1)
            j = i + m.end()
            while j < n and src[j] != quote:
                j += 2 if src[j] == "\\" else 1
            tokens.append(Token("string" if quote == '"' else "char", src[i:j + 1], i, j + 1))
            i = j + 1
            continue
        m = IDENT.match(src, i)
        if m:
            tokens.append(Token("ident", m.group(), i, m.end()))
            i = m.end()
            continue
        m = NUMBER.match(src, i)
        if m:
            tokens.append(Token("number", m.group(), i, m.end()))
            i = m.end()
            continue
        for p in PUNCTS:
            if src.startswith(p, i):
                tokens.append(Token("punct", p, i, i + len(p)))
                i += len(p)
                break
        else:
            i += 1
    return tokens


def matching(tokens, k):
    """The index of the bracket that closes the one at k."""
    pairs = {"(": ")", "{": "}", "[": "]"}
    open_, close = tokens[k].text, pairs[tokens[k].text]
    depth = 0
    for j in range(k, len(tokens)):
        if tokens[j].text == open_:
            depth += 1
        elif tokens[j].text == close:
            depth -= 1
            if depth == 0:
                return j
    return len(tokens) - 1


SCOPES = {"namespace", "struct", "class", "union", "enum", "extern"}


def bodies(tokens):
    """(name, first, last) of every function body at namespace or class scope."""
    found = []
    k = 0
    head = 0  # where the declaration before k starts
    while k < len(tokens):
        t = tokens[k].text
        if t in (";", "}"):
            head = k + 1
        elif t == "{":
            part = [x.text for x in tokens[head:k]]
            if any(x in SCOPES for x in part[:3]) and "(" not in part:
                head = k + 1  # a scope whose members are read in turn
            else:
                end = matching(tokens, k)
                name = None
                if "(" in part and "=" not in part[:part.index("(")]:
                    p = part.index("(")
                    name = part[p - 1] if p > 0 else None
                found.append((name, k, end))
                k = end
                head = k + 1
        k += 1
    return found


# ---------------------------------------------------------------- the mutants


@dataclasses.dataclass
class Mutant:
    file: str
    line: int
    operator: str
    start: int
    end: int
    replacement: str
    place: str = ""  # " #N" for the Nth of its operator on its line, where there are more
    original_line: str = ""
    mutated_line: str = ""
    outcome: str = ""
    seconds: float = 0.0


RELATIONAL = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "=="}
ARITHMETIC = {"+": "-", "-": "+", "++": "--", "--": "++", "+=": "-=", "-=": "+="}
DECLARERS = {"auto", "const", "constexpr", "static", "int", "char", "bool", "unsigned", "long",
             "short", "double", "float", "struct", "enum", "using", "typedef", "thread_local",
             "volatile", "signed", "class", "typename", "template", "static_assert", "case",
             "default", "goto", "else", "do", "if", "for", "while", "switch", "try", "catch",
             "namespace", "friend", "void", "inline", "extern", "co_return"}
DROPPED_VALUES = {"{}", "false", "0", "nullptr", '""'}
ESCAPES = {"n": 10, "r": 13, "t": 9, "0": 0, "\\": 92, "'": 39, "a": 7, "b": 8, "f": 12, "v": 11}


def spaced(src, tok):
    return src[tok.start - 1:tok.start] in (" ", "\n") and src[tok.end:tok.end + 1] in (" ", "\n")


def char_value(text):
    body = text[1:-1]
    if len(body) == 1 and body != "\\":
        return ord(body)
    if body.startswith("\\x"):
        return int(body[2:], 16)
    if len(body) == 2 and body[0] == "\\" and body[1] in ESCAPES:
        return ESCAPES[body[1]]
    return None


def number_moves(text):
    m = re.fullmatch(r"(0[xX][0-9A-Fa-f']+|[0-9][0-9']*)([uUlLzZ]*)", text)
    if not m:
        return []
    digits, suffix = m.group(1).replace("'", ""), m.group(2)
    hexadecimal = digits[:2].lower() == "0x"
    value = int(digits, 16 if hexadecimal else 10)
    if len(digits) > 1 and digits.startswith("0") and not hexadecimal:
        return []  # octal: too rare to be worth its own rule
    moves = []
    for moved in (value + 1, value - 1):
        if moved < 0:
            continue
        shown = f"0x{moved:X}" if hexadecimal else str(moved)
        moves.append((f"{text} -> {shown}{suffix}", shown + suffix))
    return moves


def is_declaration(texts):
    j = 0
    if texts and texts[0] in DECLARERS:
        return True
    while j + 1 < len(texts) and texts[j + 1] == "::":
        j += 2
    if j + 1 < len(texts) and texts[j + 1] == "<":
        return True  # a template's instance opens a declaration here
    nxt = texts[j + 1] if j + 1 < len(texts) else ""
    return bool(IDENT.fullmatch(nxt)) or (nxt in ("&", "*", "&&") and j + 2 < len(texts)
                                          and bool(IDENT.fullmatch(texts[j + 2]))
                                          and (j + 3 >= len(texts) or texts[j + 3] in ("=", "{", "(", ";")))


def compiled_lines(path):
    """The lines of `path` that the preprocessor keeps for this host, or None
    when it cannot tell: a change in a branch of #if never compiled here runs nowhere."""
    try:
        done = subprocess.run(["g++", "-std=c++20", "-E", "-DNDEBUG", f"-I{SOURCE}", str(path)],
                              capture_output=True, text=True, timeout=120)
    except (OSError, subprocess.TimeoutExpired):
        return None
    if done.returncode != 0:
        return None
    kept, line, ours = set(), 0, False
    for text in done.stdout.splitlines():
        marker = re.match(r'# (\d+) "([^"]*)"', text)
        if marker:
            line, ours = int(marker[1]), Path(marker[2]).resolve() == path.resolve()
            continue
        if ours and text.strip():
            kept.add(line)
        line += 1
    return kept


def mutants_of(path, pattern=None):
    src = path.read_text(encoding="utf-8")
    tokens = tokenize(src)
    rel = str(path.relative_to(SOURCE))
    lines = src.split("\n")
    eligible = [False] * len(tokens)
    in_body = [False] * len(tokens)
    for name, first, last in bodies(tokens):
        wanted = pattern is None or (name is not None and re.fullmatch(pattern, name))
        for k in range(first, last + 1):
            eligible[k] = bool(wanted)
            in_body[k] = bool(wanted) and name is not None
    if pattern is None:
        eligible = [True] * len(tokens)
    # No change inside a static_assert or a template's brackets can run, nor
    # inside a contract, which the mutants' Release build never evaluates.
    k = 0
    while k < len(tokens):
        if tokens[k].text in ("static_assert", "CHECKER_EXPECTS") and k + 1 < len(tokens):
            end = matching(tokens, k + 1)
            for j in range(k, end + 1):
                eligible[j] = False
                in_body[j] = False
            k = end
        k += 1

    found = []
    kept = compiled_lines(path)

    def add(first, last, operator, replacement):
        line = src.count("\n", 0, tokens[first].start) + 1
        if kept is None or line in kept:
            found.append(Mutant(rel, line, operator, tokens[first].start, tokens[last].end, replacement))

    for k, tok in enumerate(tokens):
        if not eligible[k]:
            continue
        if tok.kind == "punct" and tok.text in RELATIONAL and spaced(src, tok):
            add(k, k, f"relational {tok.text} -> {RELATIONAL[tok.text]}", RELATIONAL[tok.text])
        elif tok.kind == "punct" and tok.text in ARITHMETIC and (tok.text in ("++", "--") or spaced(src, tok)) \
                and not (tok.text == "+" and "string" in (tokens[k - 1].kind, tokens[k + 1].kind)):
            add(k, k, f"arithmetic {tok.text} -> {ARITHMETIC[tok.text]}", ARITHMETIC[tok.text])
        elif tok.kind == "number":
            for operator, shown in number_moves(tok.text):
                add(k, k, "constant " + operator, shown)
        elif tok.kind == "char":
            value = char_value(tok.text)
            for moved in () if value is None else (value + 1, value - 1):
                if 0 <= moved < 256:
                    add(k, k, f"constant {tok.text} -> '\\x{moved:02x}'", f"'\\x{moved:02x}'")
        elif tok.text in ("if", "while") and in_body[k] and k + 1 < len(tokens) and tokens[k + 1].text == "(":
            close = matching(tokens, k + 1)
            first, depth = k + 2, 0
            for j in range(k + 2, close):  # an if's own declaration stays
                if tokens[j].text in ("(", "[", "{"):
                    depth += 1
                elif tokens[j].text in (")", "]", "}"):
                    depth -= 1
                elif tokens[j].text == ";" and depth == 0:
                    first = j + 1
            if first < close:
                cond = src[tokens[first].start:tokens[close - 1].end]
                add(first, close - 1, f"negated {tok.text}", f"!({cond})")
    # Statements dropped, and return values.
    for k, tok in enumerate(tokens):
        if not in_body[k] or k == 0 or tokens[k - 1].text not in ("{", ";", "}", ":"):
            continue
        if tokens[k - 1].text == ":" and not any(
                tokens[j].text in ("case", "default") for j in range(max(0, k - 6), k - 1)):
            continue
        if tokens[k - 1].text == ";" and enclosed_in_parens(tokens, k):
            continue
        end, depth = k, 0
        while end < len(tokens):
            t = tokens[end].text
            if t in ("(", "["):
                depth += 1
            elif t in (")", "]"):
                depth -= 1
            elif t in ("{", "}") or (depth < 0):
                end = -1
                break
            elif t == ";" and depth == 0:
                break
            end += 1
        if end <= k or end >= len(tokens) or not all(in_body[j] for j in range(k, end + 1)):
            continue
        texts = [t.text for t in tokens[k:end]]
        if texts[0] == "return":
            value = src[tokens[k + 1].start:tokens[end - 1].end] if len(texts) > 1 else ""
            if value and value not in DROPPED_VALUES:
                add(k + 1, end - 1, "return value dropped", "{}")
            continue
        if texts[0] in ("break", "continue") or not is_declaration(texts):
            add(k, end, "statement dropped", ";" if texts[0] not in ("break", "continue") else "{}")
    # Mutants of one operator on one line are told apart by their order there.
    same = {}
    for m in sorted(found, key=lambda m: m.start):
        same.setdefault((m.line, m.operator), []).append(m)
    for group in same.values():
        if len(group) > 1:
            for i, m in enumerate(group):
                m.place = f" #{i + 1}"
    for m in found:
        line_start = src.rfind("\n", 0, m.start) + 1
        line_end = src.find("\n", m.end)
        line_end = len(src) if line_end < 0 else line_end
        m.original_line = " ".join(lines[m.line - 1].split())
        mutated = src[line_start:m.start] + m.replacement + src[m.end:line_end]
        m.mutated_line = " ".join(mutated.split())
    return found


def enclosed_in_parens(tokens, k):
    depth = 0
    for j in range(k - 1, -1, -1):
        t = tokens[j].text
        if t in (")", "]"):
            depth += 1
        elif t in ("(", "["):
            if depth == 0:
                return True
            depth -= 1
        elif t in ("{", "}") and depth == 0:
            return False
    return False


# ---------------------------------------------------------------- equivalents


def read_equivalents(path):
    """(file, operator, line text) -> reason, from lines `file | operator | line | reason`."""
    known = {}
    if not path.exists():
        return known
    for raw in path.read_text(encoding="utf-8").splitlines():
        if not raw.strip() or raw.lstrip().startswith("#"):
            continue
        parts = [p.strip() for p in raw.split(" | ")]
        if len(parts) != 4:
            sys.exit(f"{path}: not `file | operator | line | reason`: {raw}")
        known[(parts[0], parts[1], " ".join(parts[2].split()))] = parts[3]
    return known


def read_survivors(path):
    """(file, operator, line, mutated line) of each mutant that survived in a report."""
    found = set()
    lines = path.read_text(encoding="utf-8").splitlines()
    for at, line in enumerate(lines):
        m = re.match(r"survived  \S+  (\S+):\d+  (.+)$", line)
        if m and at + 2 < len(lines):
            was, now = lines[at + 1].strip(), lines[at + 2].strip()
            found.add((m[1], m[2], was.removeprefix("was:").strip(), now.removeprefix("now:").strip()))
    return found


# ---------------------------------------------------------------- the workers


class Worker:
    def __init__(self, index, base, build_jobs):
        self.index = index
        self.src = base / f"tree-{index}"
        self.build = self.src / "build" / "test"
        self.build_jobs = build_jobs

    def sync(self, files):
        """Copy the tree's files where they differ, so that make rebuilds only those."""
        for rel in files:
            source, target = SOURCE / rel, self.src / rel
            data = source.read_bytes()
            if not target.exists() or target.read_bytes() != data:
                target.parent.mkdir(parents=True, exist_ok=True)
                target.write_bytes(data)
                shutil.copymode(source, target)

    def configure(self):
        if (self.build / "CMakeCache.txt").exists():
            return
        # Release without link-time optimisation, so that each mutant relinks quickly;
        # without it GCC 12 warns falsely, so warnings stay warnings here.
        run_quiet(["cmake", "--preset", "test", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                   "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O3 -DNDEBUG",
                   "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O3 -DNDEBUG",
                   "-DCMAKE_COMPILE_WARNING_AS_ERROR=OFF"], self.src)

    def make(self, targets):
        return run_quiet(["cmake", "--build", str(self.build), "-j", str(self.build_jobs),
                          "--target", *targets], self.src) == 0

    def reap(self):
        """Kills what this copy's programs left running: a checker on a terminal
        has a session of its own, which a test's end does not reach."""
        for entry in Path("/proc").iterdir():
            if not entry.name.isdigit() or int(entry.name) == os.getpid():
                continue
            try:
                exe = os.readlink(entry / "exe")
            except OSError:
                continue
            if exe.startswith(str(self.src) + "/"):
                try:
                    os.kill(int(entry.name), signal.SIGKILL)
                except ProcessLookupError:
                    pass

    def test(self, tests, timeout):
        """'killed', 'survived' or 'timeout' for the tree as it stands."""
        try:
            outcome = self.judge(tests, timeout)
        finally:
            self.reap()
        # The suite runs as root here: a mutant that removes a device in place
        # of a stale verdict has the device made again, and is killed.
        return "killed" if restore_devices() else outcome

    def judge(self, tests, timeout):
        deadline = time.monotonic() + timeout
        for binary, filter_ in tests:
            left = deadline - time.monotonic()
            if left <= 0:
                return "timeout"
            status = run_quiet([str(self.build / "tests" / binary), f"--gtest_filter={filter_}",
                                "--gtest_brief=1", "--gtest_fail_fast"], self.build / "tests", left)
            if status is None:
                return "timeout"
            if status != 0:
                return "killed"
        return "survived"


DEVICES = {"/dev/null": (1, 3), "/dev/zero": (1, 5), "/dev/full": (1, 7)}


def restore_devices():
    """Makes again each device that a test's run replaced; true if one was."""
    replaced = False
    for path, (major, minor) in DEVICES.items():
        try:
            st = os.lstat(path)
            if stat.S_ISCHR(st.st_mode) and st.st_rdev == os.makedev(major, minor):
                continue
            os.unlink(path)
        except FileNotFoundError:
            pass
        except OSError:
            continue
        replaced = True
        try:
            os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(major, minor))
            os.chmod(path, 0o666)
        except OSError as error:
            print(f"cannot make {path} again: {error}", file=sys.stderr, flush=True)
    return replaced


RUNNING = set()  # the process groups of the builds and tests now running


def run_quiet(command, cwd, timeout=None):
    """The exit status, or None when the command ran past its time (its group is killed)."""
    with subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          stdin=subprocess.DEVNULL, start_new_session=True) as process:
        RUNNING.add(process.pid)
        try:
            return process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            return None
        finally:
            RUNNING.discard(process.pid)


def stop(signum, _frame):
    """An interrupted run ends what it started, and leaves each copy as it was."""
    for group in list(RUNNING):
        try:
            os.killpg(group, signal.SIGKILL)
        except ProcessLookupError:
            pass
    for restore in list(RESTORES):
        restore()
    os._exit(128 + signum)


RESTORES = set()


def targets_of(tests):
    return sorted({binary for binary, _ in tests})


def tree_files():
    """The tree's files: git's, or, in a tree that is no clone, all but build/."""
    listed = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            cwd=SOURCE, capture_output=True)
    if listed.returncode == 0 and listed.stdout:
        return [f for f in listed.stdout.decode().split("\0") if f and (SOURCE / f).is_file()]
    return [str(p.relative_to(SOURCE)) for p in SOURCE.rglob("*")
            if p.is_file() and p.relative_to(SOURCE).parts[0] not in ("build", ".git")]


# ---------------------------------------------------------------- the run


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folders", nargs="*", help=f"of {', '.join(FOLDERS)} (all when none)")
    parser.add_argument("--workers", type=int, default=3, help="copies of the tree run side by side")
    parser.add_argument("--build-jobs", type=int, default=2, help="compiler jobs of each copy")
    parser.add_argument("--sample", type=int, default=1, metavar="K",
                        help="only about one mutant in K, the same ones on every run of the same code")
    parser.add_argument("--list", action="store_true", help="list the mutants and run none")
    parser.add_argument("--from", dest="tree", default=str(ROOT),
                        help="the tree to mutate and test (an export of another commit, say); "
                             "the copies stay in this tree's build/mutation")
    parser.add_argument("--again", metavar="REPORT",
                        help="only the mutants that survived in REPORT, an earlier run's report")
    parser.add_argument("--report", default=str(ROOT / "build" / "mutation" / "report.txt"))
    args = parser.parse_args()
    global SOURCE
    SOURCE = Path(args.tree).resolve()
    # The suite's tests mostly wait, on its clocks and its children: three jobs a processor.
    cpus = len(os.sched_getaffinity(0))
    if args.workers * args.build_jobs > 3 * cpus:
        parser.error(f"no more than {3 * cpus} jobs at once, three for each of the {cpus} "
                     "processors this may use: workers times build jobs")
    folders = args.folders or list(FOLDERS)
    for name in folders:
        if name not in FOLDERS:
            parser.error(f"no folder {name}; the folders are {', '.join(FOLDERS)}")

    equivalents = read_equivalents(Path(__file__).with_name("equivalent.txt"))
    # An entry whose line the code no longer has hides nothing, and says so.
    for file, operator, line in equivalents:
        source = SOURCE / file
        if not source.exists() or line not in {" ".join(l.split()) for l in
                                                 source.read_text(encoding="utf-8").splitlines()}:
            print(f"equivalent.txt: no longer in the code: {file} | {operator} | {line}", flush=True)
    again = read_survivors(Path(args.again)) if args.again else set()
    plan = {}
    for name in folders:
        folder = FOLDERS[name]
        found = []
        for pattern in folder["files"]:
            for path in sorted(SOURCE.glob(pattern)):
                found += mutants_of(path, folder.get("functions"))
        if args.sample > 1:
            found = [m for m in found if zlib.crc32(
                f"{m.file}|{m.operator}|{m.original_line}|{m.mutated_line}".encode()) % args.sample == 0]
        if args.again:
            found = [m for m in found if (m.file, m.operator + m.place, m.original_line,
                                          m.mutated_line) in again]
        plan[name] = found
    if args.list:
        for name, found in plan.items():
            for m in found:
                print(f"{name}  {m.file}:{m.line}  {m.operator}{m.place}  {m.mutated_line}")
        print({name: len(found) for name, found in plan.items()})
        return 0

    for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, stop)
    base = ROOT / "build" / "mutation"
    files = tree_files()
    workers = [Worker(i, base, args.build_jobs) for i in range(args.workers)]
    started = time.monotonic()
    print(f"preparing {len(workers)} copies of the tree in {base}", flush=True)
    all_targets = sorted({t for name in folders for t in targets_of(FOLDERS[name]["tests"])})

    def prepare(worker):
        worker.sync(files)
        worker.configure()
        if not worker.make(all_targets):
            failed.append(str(worker.src))

    failed = []
    threads = [threading.Thread(target=prepare, args=(w,)) for w in workers]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if failed:
        sys.exit(f"the unmutated tree does not build in {', '.join(failed)}")

    lines = []
    report_lines = []
    totals = []
    for name in folders:
        folder = FOLDERS[name]
        tests = folder["tests"]
        folder_started = time.monotonic()
        # Each copy rebuilt as the tree is (its last mutant's objects go), and the
        # unmutated tree must pass before any mutant counts.
        threads = [threading.Thread(target=w.make, args=(targets_of(tests),)) for w in workers]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        baseline_started = time.monotonic()
        if workers[0].test(tests, 900) != "survived":
            print(f"{name}: the unmutated tree fails its tests; no mutant of it is run", flush=True)
            report_lines.append(f"{name}: the unmutated tree fails its tests")
            continue
        baseline = time.monotonic() - baseline_started
        timeout = max(30.0, 3 * baseline)
        queue = list(plan[name])
        lock = threading.Lock()
        done = [0]

        def work(worker):
            while True:
                with lock:
                    if not queue:
                        return
                    m = queue.pop(0)
                path = worker.src / m.file
                original = path.read_bytes()
                text = original.decode()
                mutated = text[:m.start] + m.replacement + text[m.end:]
                t0 = time.monotonic()

                def restore(path=path, original=original):
                    path.write_bytes(original)

                RESTORES.add(restore)
                try:
                    path.write_bytes(mutated.encode())
                    if not worker.make(targets_of(tests)):
                        m.outcome = "stillborn"
                    else:
                        m.outcome = worker.test(tests, timeout)
                finally:
                    restore()
                    RESTORES.discard(restore)
                m.seconds = time.monotonic() - t0
                # An entry without "#N" holds for each place of its operator on the line.
                if m.outcome == "survived" and any(
                        (m.file, operator, m.original_line) in equivalents
                        for operator in (m.operator + m.place, m.operator)):
                    m.outcome = "equivalent"
                with lock:
                    done[0] += 1
                    print(f"[{name} {done[0]}/{len(plan[name])}] {m.outcome:10} {m.file}:{m.line} "
                          f"{m.operator}{m.place}", flush=True)

        threads = [threading.Thread(target=work, args=(w,)) for w in workers]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        found = plan[name]
        count = {k: sum(1 for m in found if m.outcome == k)
                 for k in ("killed", "timeout", "survived", "equivalent", "stillborn")}
        judged = count["killed"] + count["timeout"] + count["survived"]
        score = 100.0 * (count["killed"] + count["timeout"]) / judged if judged else 100.0
        elapsed = time.monotonic() - folder_started
        totals.append((name, len(found), count, score, elapsed, baseline))
        for m in found:
            if m.outcome == "survived":
                lines.append(f"survived  {name}  {m.file}:{m.line}  {m.operator}{m.place}\n"
                             f"    was:  {m.original_line}\n    now:  {m.mutated_line}")
    report = ["folder      mutants  killed  timeout  survived  equivalent  stillborn  score    time"]
    for name, n, count, score, elapsed, baseline in totals:
        report.append(f"{name:10} {n:8} {count['killed']:7} {count['timeout']:8} {count['survived']:9} "
                      f"{count['equivalent']:11} {count['stillborn']:10} {score:6.1f}%  {elapsed:5.0f} s"
                      f"  (tests {baseline:.0f} s)")
    report.append(f"whole run: {time.monotonic() - started:.0f} s with {len(workers)} copies")
    report += report_lines + lines
    text = "\n".join(report) + "\n"
    print(text)
    Path(args.report).parent.mkdir(parents=True, exist_ok=True)
    Path(args.report).write_text(text, encoding="utf-8")
    return 1 if report_lines or any(count["survived"] for _, _, count, _, _, _ in totals) else 0


if __name__ == "__main__":
    sys.exit(main())
