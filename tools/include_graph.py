#!/usr/bin/env python3
"""The include graph of the program's folders, and the layers it must hold.

Lists which header each file of the program folders includes, and the
folder-to-folder edges those includes make, then fails (exit code 1) when
 - the headers include one another in a cycle,
 - a program folder includes a file of host/ or tests/,
 - a program file includes a system header of the host's files
   (POSIX file headers, <filesystem>, <fstream>) or calls fopen,
 - a file defines a member of a class that another folder declares (so
   each layer's procedures are defined in the layer's own folder),
 - two folders include each other, or a folder includes one above it in
   the layer order: pc/ at the bottom, then the folder of each layer in the
   order console/console_layer.h lists them. A folder without a layer
   (formats/) must fit between the folders it includes and those that
   include it.

With --compiler CXX it also has the compiler show that the layers hold:
for each two neighbouring layer classes, a call to a procedure of the upper
one must compile on the upper layer and must not compile on the lower one,
and a call to a procedure of the lower one must compile on the upper one.
Each probe is one compiler run, judged by its exit status alone.

Usage: include_graph.py SOURCE_DIR [--quiet] [--compiler CXX]
"""
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

BOTTOM_FOLDER = "pc"  # the virtual PC, below every layer
FOLDERS_WITHOUT_LAYER = ["formats"]
FORBIDDEN_SYSTEM = {"fcntl.h", "unistd.h", "sys/stat.h", "sys/types.h", "dirent.h", "filesystem", "fstream"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
FOPEN = re.compile(r"\bfopen\s*\(")

# The layer classes from the bottom up, as console/console_layer.h lists them.
LAYER_LINE = re.compile(r"^//\s+([A-Z][A-Za-z]+)\s+([a-z]+/[a-z_]+\.h)\s*$", re.M)
PROCEDURE = re.compile(r"^\s+(?:\[\[noreturn\]\]\s+)?(?:virtual\s+)?(?:void|bool|int|uint8_t|int8_t|uint16_t)\s+"
                       r"([A-Za-z_0-9]+)\(\)", re.M)
# A class or struct with a body (not a forward declaration).
CLASS_DECLARATION = re.compile(r"^\s*(?:class|struct)\s+([A-Za-z_][A-Za-z_0-9]*)(?:\s+final)?\s*[:{]", re.M)
# At the start of a line outside any body: the qualified name of what the
# line defines, the first `A::B::name(` before any other parenthesis or '='.
QUALIFIED_DEFINITION = re.compile(r"^[A-Za-z_][^(=;]*?\b((?:[A-Za-z_][A-Za-z_0-9]*::)+)(~?[A-Za-z_][A-Za-z_0-9]*)\s*\(")


def layers(root):
    path = os.path.join(root, "console/console_layer.h")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return LAYER_LINE.findall(f.read())


def folder_order(stack):
    """The ranked folders from the bottom up: pc/, then each layer's folder."""
    order = [BOTTOM_FOLDER]
    for _, header in stack:
        folder = header.split("/")[0]
        if folder not in order:
            order.append(folder)
    return order


def program_files(root, folders):
    for folder in folders:
        for dirpath, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                if name.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(dirpath, name), root)


def find_cycle(graph):
    """A list of nodes that lead to one another in a circle, or None."""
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


def file_faults(path, text):
    """Host file access in one program file."""
    faults = []
    for kind, name in INCLUDE.findall(text):
        if kind == "<" and name in FORBIDDEN_SYSTEM:
            faults.append(f"{path}: includes <{name}>, a header of the host's files")
        top = name.split("/")[0]
        if top in ("host", "tests"):
            faults.append(f"{path}: includes {name} from {top}/")
    if FOPEN.search(text):
        faults.append(f"{path}: calls fopen")
    return faults


def declared_classes(texts):
    """Each class name a header declares, with the folders declaring it."""
    owners = {}
    for path, text in texts.items():
        if path.endswith(".h"):
            for name in CLASS_DECLARATION.findall(text):
                owners.setdefault(name, set()).add(path.split(os.sep)[0])
    return owners


def definition_faults(texts, owners):
    """Member definitions of a class some other folder declares."""
    faults = []
    for path, text in sorted(texts.items()):
        folder = path.split(os.sep)[0]
        for line in text.splitlines():
            found = QUALIFIED_DEFINITION.match(line)
            if not found:
                continue
            scopes = [s for s in found.group(1).split("::") if s]
            cls = next((s for s in scopes if s in owners), None)
            if cls and folder not in owners[cls]:
                where = ", ".join(f"{o}/" for o in sorted(owners[cls]))
                faults.append(f"{path}: defines {cls}::{found.group(2)}, a member of a class of {where}")
    return faults


def folder_faults(edges, order):
    """Two-way pairs, includes going up, and folders out of the order.

    edges maps (from folder, to folder) to an include that makes the edge."""
    rank = {folder: i for i, folder in enumerate(order)}
    faults = []
    for (a, b), why in sorted(edges.items()):
        if (b, a) in edges:
            if a < b:
                faults.append(f"{a}/ and {b}/ include each other ({why}; {edges[(b, a)]})")
        elif a in rank and b in rank and rank[a] < rank[b]:
            faults.append(f"{a}/ includes {b}/, a folder above it ({why})")
    if faults:
        return faults
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)
    for lower, upper in zip(order, order[1:]):
        graph.setdefault(upper, set()).add(lower)
    cycle = find_cycle(graph)
    if cycle:
        faults.append("folders include one another around the layer order: " + " -> ".join(cycle))
    return faults


def first_procedure(root, cls, header):
    """A procedure without parameters that the layer itself declares."""
    with open(os.path.join(root, header), encoding="utf-8") as f:
        text = f.read()
    body = text[text.index("class " + cls):]
    found = PROCEDURE.search(body)
    return found.group(1) if found else None


def compiles(compiler, root, source):
    """Whether one translation unit compiles: the compiler's exit status."""
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as f:
        f.write(source)
        name = f.name
    try:
        done = subprocess.run([compiler, "-std=c++20", "-fsyntax-only", "-I", root, name], capture_output=True)
    finally:
        os.unlink(name)
    return done.returncode == 0


def layer_probes(root, stack):
    """(what the probe shows, whether it must compile, source) for each probe."""
    calls = [(cls, header, first_procedure(root, cls, header)) for cls, header in stack]
    probes = []
    for (low, _, low_proc), (high, high_header, high_proc) in zip(calls, calls[1:]):
        include = f'#include "{high_header}"\n'
        probes.append((f"{high} cannot call its own {high_proc}", True,
                       f"{include}void own({high}& layer) {{ layer.{high_proc}(); }}\n"))
        probes.append((f"{low} can call {high_proc} of the layer above it", False,
                       f"{include}void up({low}& layer) {{ layer.{high_proc}(); }}\n"))
        probes.append((f"{high} cannot call {low_proc} of the layer below it", True,
                       f"{include}void down({high}& layer) {{ layer.{low_proc}(); }}\n"))
    return probes


def check_layer_calls(compiler, root, stack):
    """Faults found: calls up that compile, calls down or own that do not."""
    if len(stack) < 2:
        return ["console/console_layer.h lists no layers"]
    missing = [cls for cls, header in stack if not first_procedure(root, cls, header)]
    if missing:
        return [f"{cls} declares no procedure without parameters to probe" for cls in missing]
    probes = layer_probes(root, stack)
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
        results = list(pool.map(lambda probe: compiles(compiler, root, probe[2]), probes))
    return [fault for (fault, must_compile, _), compiled in zip(probes, results) if compiled != must_compile]


def read_tree(root, folders):
    texts = {}
    for path in program_files(root, folders):
        with open(os.path.join(root, path), encoding="utf-8") as f:
            texts[path] = f.read()
    return texts


def include_graph(root, texts):
    """The local includes of each file, and the folder edges they make."""
    graph = {}
    edges = {}
    folders = {path.split(os.sep)[0] for path in texts}
    for path, text in texts.items():
        folder = path.split(os.sep)[0]
        graph[path] = []
        for kind, name in INCLUDE.findall(text):
            if kind == '"' and os.path.exists(os.path.join(root, name)):
                graph[path].append(name)
                top = name.split("/")[0]
                if top != folder and top in folders:
                    edges.setdefault((folder, top), f"{path} includes {name}")
    return graph, edges


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    root = argv[1]
    quiet = "--quiet" in argv
    stack = layers(root)
    order = folder_order(stack)
    texts = read_tree(root, order + FOLDERS_WITHOUT_LAYER)
    graph, edges = include_graph(root, texts)
    faults = []
    for path, text in sorted(texts.items()):
        faults.extend(file_faults(path, text))
    faults.extend(definition_faults(texts, declared_classes(texts)))
    faults.extend(folder_faults(edges, order))
    if "--compiler" in argv:
        faults.extend(check_layer_calls(argv[argv.index("--compiler") + 1], root, stack))
    cycle = find_cycle(graph)
    if cycle:
        faults.append("headers include one another in a cycle: " + " -> ".join(cycle))
    if not quiet:
        for path in sorted(graph):
            if path.endswith(".h") and graph[path]:
                print(f"{path}: {' '.join(sorted(graph[path]))}")
        print("folder order:", " < ".join(order), "; without a layer:", ", ".join(FOLDERS_WITHOUT_LAYER))
        print("folder edges:", ", ".join(f"{a}->{b}" for a, b in sorted(edges)))
    for fault in faults:
        print("FAULT:", fault)
    if faults:
        return 1
    print(f"{len(graph)} files, {len(order)} folders in order, no include cycle, no host file access")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
