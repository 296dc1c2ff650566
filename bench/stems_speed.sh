#!/bin/bash
# Stems against the plain render: a song of 125 pages (DEMO1's nine pages
# again and again, its FM and MIDI tracks on every page) rendered once to
# a WAV file and once with --stems; prints both times (each the fastest of
# three runs) and their ratio, which should stay under 3.
# Usage: bench/stems_speed.sh [BINARY]
set -eu
HERE=$(cd "$(dirname "$0")/.." && pwd)
BIN=${1:-$HERE/build/sambrelovintrax}
WORK=$(mktemp -d /tmp/sambre-stems-XXXXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$WORK"' EXIT

"$BIN" --to-text=DEMO1 > "$WORK/demo1.txt"
python3 - "$WORK/demo1.txt" "$WORK/long.txt" <<'PY'
import re, sys
text = open(sys.argv[1]).read().splitlines()
head, pages, page = [], [], None
for line in text:
    if line.startswith("page "):
        page = [line]
        pages.append(page)
    elif page is not None:
        page.append(line)
    elif not line.startswith("arrangement"):
        head.append(re.sub(r"^name .*", "name LONG", re.sub(r"^pages .*", "pages 125", line)))
out = head[:]
order = list(range(1, 126)) + ["END"]
for start in range(0, 200, 20):
    entries = (order + ["125"] * 200)[start:start + 20]
    out.append("arrangement %d: %s" % (start + 1, " ".join(str(e) for e in entries)))
for n in range(125):
    out.append("page %d" % (n + 1))
    out += pages[n % len(pages)][1:]
open(sys.argv[2], "w").write("\n".join(out) + "\n")
PY
"$BIN" --from-text="$WORK/long.txt" --out="$WORK/LONG.sod" > /dev/null 2>&1

fastest() {
  local best=
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s.%N)
    best=$(python3 -c "a=$end-$start; b='$best'; print(a if not b or a < float(b) else b)")
  done
  echo "$best"
}
plain=$(fastest "$BIN" --render="$WORK/LONG.sod" --out="$WORK/plain.wav")
stems=$(fastest "$BIN" --render="$WORK/LONG.sod" --out="$WORK/stems/" --stems)
song=$("$BIN" --render="$WORK/LONG.sod" --out="$WORK/plain.wav" 2>&1 | grep '^Wrote' || true)
echo "$song"
echo "stems: $(ls "$WORK/stems" | wc -l) files"
python3 -c "p=$plain; s=$stems; print('plain render %.2f s, with --stems %.2f s: %.2f times' % (p, s, s / p))"
