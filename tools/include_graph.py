#!/usr/bin/env python3
"""The include graph of the program's folders.

Lists which header each file of the program folders includes, and the
folder-to-folder edges those includes make, then fails (exit code 1) when
 - the headers include one another in a cycle,
 - a program folder includes a file of host/ or tests/,
 - a program file includes a system header of the host's files
   (POSIX file headers, <filesystem>, <fstream>) or calls fopen.

With --compiler CXX it also has the compiler show that the layers hold:
for each layer class a call to a procedure of the layer above it must not
compile, and a call to one of the layer below it must.

Usage: include_graph.py SOURCE_DIR [--quiet] [--compiler CXX]
"""
import os
import re
import subprocess
import sys
import tempfile

PROGRAM_FOLDERS = ["pc", "console", "song", "listing", "sound", "player", "formats", "screens", "songfiles", "editor", "shell"]
FORBIDDEN_SYSTEM = {"fcntl.h", "unistd.h", "sys/stat.h", "sys/types.h", "dirent.h",
                    "filesystem", "fstream"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
FOPEN = re.compile(r"\bfopen\s*\(")


def program_files(root):
    for folder in PROGRAM_FOLDERS:
        base = os.path.join(root, folder)
        for dirpath, _, names in os.walk(base):
            for name in sorted(names):
                if name.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(dirpath, name), root)


def find_cycle(graph):
    """A list of files that include one another in a circle, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


# The layer classes from the bottom up, as console/console_layer.h lists them.
LAYER_LINE = re.compile(r"^//\s+([A-Z][A-Za-z]+)\s+([a-z]+/[a-z_]+\.h)\s*$", re.M)
PROCEDURE = re.compile(r"^\s+(?:\[\[noreturn\]\]\s+)?(?:void|bool|int|uint8_t|int8_t|uint16_t)\s+([A-Za-z_0-9]+)\(\)",
                       re.M)


def layers(root):
    with open(os.path.join(root, "console/console_layer.h"), encoding="utf-8") as f:
        return LAYER_LINE.findall(f.read())


def first_procedure(root, cls, header):
    """A procedure without parameters that the layer itself declares."""
    with open(os.path.join(root, header), encoding="utf-8") as f:
        text = f.read()
    body = text[text.index("class " + cls):]
    found = PROCEDURE.search(body)
    return found.group(1) if found else None


def compile_errors(compiler, root, source):
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as f:
        f.write(source)
        name = f.name
    try:
        done = subprocess.run([compiler, "-std=c++20", "-fsyntax-only", "-fmax-errors=100", "-I", root, name],
                              capture_output=True, text=True, env=dict(os.environ, LC_ALL="C"))
    finally:
        os.unlink(name)
    return done.returncode, [line for line in done.stderr.splitlines() if "error:" in line]


def check_layer_calls(compiler, root):
    """Faults found: calls up that compile, calls down that do not."""
    stack = layers(root)
    if len(stack) < 2:
        return ["console/console_layer.h lists no layers"]
    calls = [(cls, header, first_procedure(root, cls, header)) for cls, header in stack]
    top_header = stack[-1][1]
    up = [f'#include "{top_header}"']
    down = [f'#include "{top_header}"']
    for (low, _, _), (_, _, higher_proc) in zip(calls, calls[1:]):
        up.append(f"void up_from_{low}({low}& layer) {{ layer.{higher_proc}(); }}")
    for (_, _, lower_proc), (high, _, _) in zip(calls, calls[1:]):
        down.append(f"void down_from_{high}({high}& layer) {{ layer.{lower_proc}(); }}")
    faults = []
    code, errors = compile_errors(compiler, root, "\n".join(down) + "\n")
    if code != 0:
        faults.append("a layer cannot call the layer below it: " + "; ".join(errors[:3]))
    code, errors = compile_errors(compiler, root, "\n".join(up) + "\n")
    for (low, _, _), (_, _, higher_proc) in zip(calls, calls[1:]):
        if not any(f"'class {low}' has no member named '{higher_proc}'" in e for e in errors):
            faults.append(f"{low} can call {higher_proc} of the layer above it")
    return faults


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    root = argv[1]
    quiet = "--quiet" in argv
    graph = {}
    folder_edges = set()
    faults = []
    for path in program_files(root):
        with open(os.path.join(root, path), encoding="utf-8") as f:
            text = f.read()
        folder = path.split(os.sep)[0]
        local = []
        for kind, name in INCLUDE.findall(text):
            if kind == "<":
                if name in FORBIDDEN_SYSTEM:
                    faults.append(f"{path}: includes <{name}>, a header of the host's files")
                continue
            top = name.split("/")[0]
            if top in ("host", "tests"):
                faults.append(f"{path}: includes {name} from {top}/")
            if not os.path.exists(os.path.join(root, name)):
                continue
            local.append(name)
            if top != folder:
                folder_edges.add((folder, top))
        if FOPEN.search(text):
            faults.append(f"{path}: calls fopen")
        graph[path] = local
    if "--compiler" in argv:
        faults.extend(check_layer_calls(argv[argv.index("--compiler") + 1], root))
    cycle = find_cycle(graph)
    if cycle:
        faults.append("headers include one another in a cycle: " + " -> ".join(cycle))
    if not quiet:
        for path in sorted(graph):
            if path.endswith(".h") and graph[path]:
                print(f"{path}: {' '.join(sorted(graph[path]))}")
        print("folder edges:", ", ".join(f"{a}->{b}" for a, b in sorted(folder_edges)))
    for fault in faults:
        print("FAULT:", fault)
    if faults:
        return 1
    print(f"{len(graph)} files, no include cycle, no host file access")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
