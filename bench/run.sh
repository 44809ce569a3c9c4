#!/bin/sh
# Times tevo against GNU as for Z80 and pasmo on the same generated program
# and prints, from one run, each tool's time, lines per second and peak
# memory, and tevo's time as a ratio of each peer's.
#
# Then the same for the loop and macro program (bench/loops.asm and its GNU as
# form bench/loops.s).
#
# Ends with a summary: every ratio tevo/GNU as and tevo's peak memory. Exits
# non-zero only when tevo's bytes differ from GNU as's (2 when a tool is
# missing); the ratios are figures to read, not pass or fail.
#
# Usage: bench/run.sh [-t path/to/tevo] [-k] [-n] [-r] [-R ROUNDS] [LINES ...]
#   -t  the tevo executable (default: build-rel/tevo, else build/tevo)
#   -k  keep the generated programs and outputs (printed at the end)
#   -n  leave out the loop and macro program
#   -r  also time tevo with line replay off (TEVO_REPLAY=off), for comparison
#   -R  time GNU as and tevo ROUNDS times in turn (default 1); the summary
#       then gives the medians and the median of the pairwise ratios
#   LINES  program sizes to measure (default: 1000000 200000)
set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
tevo=""
keep=0
loops=1
replayoff=0
rounds=1
while getopts "t:knrR:" opt; do
  case $opt in
    t) tevo=$OPTARG ;;
    k) keep=1 ;;
    n) loops=0 ;;
    r) replayoff=1 ;;
    R) rounds=$OPTARG ;;
    *) echo "usage: $0 [-t tevo] [-k] [-n] [-r] [-R rounds] [LINES ...]" >&2; exit 2 ;;
  esac
done
case $rounds in ''|*[!0-9]*|0) echo "run.sh: -R wants a number of rounds, 1 or more" >&2; exit 2 ;; esac
shift $((OPTIND - 1))
[ $# -eq 0 ] && set -- 1000000 200000
if [ -z "$tevo" ]; then
  if [ -x "$root/build-rel/tevo" ]; then tevo=$root/build-rel/tevo; else tevo=$root/build/tevo; fi
fi
case $tevo in /*) ;; *) tevo=$(pwd)/$tevo ;; esac

missing=""
command -v z80-unknown-coff-as >/dev/null 2>&1 || missing="$missing binutils-z80"
command -v pasmo >/dev/null 2>&1 || missing="$missing pasmo"
command -v python3 >/dev/null 2>&1 || missing="$missing python3"
command -v cc >/dev/null 2>&1 || missing="$missing gcc"
if [ -n "$missing" ]; then
  echo "run.sh: missing tools; install the Debian packages:$missing" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tevo-bench-XXXXXX")
[ $keep -eq 1 ] || trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/measure" "$here/measure.c" || { echo "run.sh: cannot build bench/measure.c" >&2; exit 2; }

# measure NAME DIR COMMAND... : runs the command in DIR (bench/measure.c,
# which times the command alone) and sets rc, secs (wall clock) and kb (peak
# resident memory); the tool's own output goes to DIR/NAME.out.
measure() {
  name=$1; dir=$2; shift 2
  { read -r rc; read -r secs; read -r kb; } <<EOF
$("$work/measure" "$dir" "$name" "$@")
EOF
  secs=$(awk -v s="$secs" 'BEGIN { printf "%.3f", s }')
}

# The summary, one line per program, and whether tevo wrote other bytes.
summary=""
wrong=0

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# more_rounds DIR GNUSRC : with -R, the further rounds of GNU as and tevo in
# turn in DIR after the first; t_s and g_s become the medians and r_s the
# median of the pairwise ratios (r_s is the one ratio without -R).
more_rounds() {
  r_s=$(ratio "$t_s" "$g_s")
  [ "$rounds" -gt 1 ] && [ "$t_rc" = 0 ] && [ "$g_rc" = 0 ] || return 0
  local ts=$t_s gs=$g_s rs=$r_s i
  for i in $(seq 2 "$rounds"); do
    measure gnuas "$1" z80-unknown-coff-as -o prog.o "$2"
    local g=$secs
    measure tevo "$1" "$tevo" tevo.asm
    [ "$rc" = 0 ] || { t_rc=$rc; return 0; }
    ts="$ts $secs"; gs="$gs $g"; rs="$rs $(ratio "$secs" "$g")"
  done
  t_s=$(median $ts); g_s=$(median $gs); r_s=$(median $rs)
  echo "$rounds rounds in turn: tevo median $t_s s, GNU as median $g_s s"
}
rate() { awk -v n="$1" -v s="$2" 'BEGIN { if (s > 0) printf "%.0f", n / s; else print "-" }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

echo "tevo:   $tevo"
echo "GNU as: $(z80-unknown-coff-as --version | head -n 1)"
echo "pasmo:  $(dpkg-query -W -f='${Version}' pasmo 2>/dev/null || echo unknown version)"
echo "machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)"

# same_bytes DIR : checks DIR/tevo.bin (tevo's 64K view) against GNU as's
# object DIR/prog.o; on a difference sets t_rc to the reason.
same_bytes() {
  # GNU as's bytes from 8000h on, folded into 64K as the 48K model stores them.
  z80-unknown-coff-objcopy -O binary -j .text "$1/prog.o" "$1/gnu.bin"
  python3 - "$1/gnu.bin" "$1/tevo.bin" >"$1/check.out" <<'PY'
import os, sys
gnu = open(sys.argv[1], "rb").read()
if not os.path.exists(sys.argv[2]):
    print("tevo wrote no output file"); sys.exit(1)
tevo = open(sys.argv[2], "rb").read()
image = bytearray(0x10000)
for i in range(0x8000, len(gnu)):
    image[i & 0xFFFF] = gnu[i]
if tevo != bytes(image):
    diff = next((i for i in range(min(len(tevo), 0x10000)) if tevo[i] != image[i]), min(len(tevo), 0x10000))
    print("tevo's bytes differ from GNU as's (%d bytes written, first difference at %04Xh)" % (len(tevo), diff))
    sys.exit(1)
PY
  [ $? -eq 0 ] || { t_rc="wrong output: $(cat "$1/check.out")"; wrong=1; }
}

# report_tevo EXTRA NAME : after a tevo run (t_rc, t_s, t_kb) and GNU as's (g_s),
# the ratio (or why there is none) and the summary line for program NAME.
report_tevo() {
  if [ "$t_rc" = 0 ]; then
    echo "ratio tevo/GNU as: $r_s$1"
    summary="$summary$(printf '%-28s %8s %8s %8s %10s' "$2" "$t_s" "$g_s" "$r_s" "$(mb "$t_kb")")
"
  elif [ "$t_rc" != missing ]; then
    case $t_rc in [0-9]*) t_rc="exit $t_rc" ;; esac
    summary="$summary$(printf '%-28s %s' "$2" "TEVO FAILED")
"
    echo "TEVO FAILED ($t_rc); no ratio. Its first lines of output:"
    grep -v '^Assembling: ' "$dir/tevo.out" | head -n 8 | sed 's/^/  | /'
  fi
}

for lines in "$@"; do
  dir=$work/$lines
  mkdir -p "$dir"
  python3 "$here/gen_corpus.py" "$lines" >"$dir/prog.asm" 2>"$dir/gen.out" || {
    echo "run.sh: the corpus generator failed:" >&2; cat "$dir/gen.out" >&2; exit 1; }
  echo
  echo "== $lines lines ($(sed 's/^gen_corpus: //' "$dir/gen.out")) =="
  printf "%-8s %-10s %9s %12s %10s\n" tool status seconds lines/s "peak MB"

  measure gnuas "$dir" z80-unknown-coff-as -o prog.o prog.asm
  g_rc=$rc; g_s=$secs
  printf "%-8s %-10s %9s %12s %10s\n" "GNU as" "exit $rc" "$secs" "$(rate "$lines" "$secs")" "$(mb "$kb")"

  measure pasmo "$dir" pasmo --bin prog.asm prog.bin
  p_rc=$rc; p_s=$secs
  printf "%-8s %-10s %9s %12s %10s\n" pasmo "exit $rc" "$secs" "$(rate "$lines" "$secs")" "$(mb "$kb")"

  if [ -x "$tevo" ]; then
    # tevo writes nothing unless asked: the same program plus one output
    # directive for the 64K view, which is checked against GNU as below.
    cp "$dir/prog.asm" "$dir/tevo.asm"
    echo ' OUTPUT_BIN "tevo.bin",0,10000h' >>"$dir/tevo.asm"
    measure tevo "$dir" "$tevo" tevo.asm
    t_rc=$rc; t_s=$secs; t_kb=$kb
    printf "%-8s %-10s %9s %12s %10s\n" tevo "exit $rc" "$secs" "$(rate "$lines" "$secs")" "$(mb "$kb")"
    if [ $replayoff -eq 1 ]; then
      measure tevo-off "$dir" env TEVO_REPLAY=off "$tevo" tevo.asm
      printf "%-8s %-10s %9s %12s %10s\n" "(no rep)" "exit $rc" "$secs" "$(rate "$lines" "$secs")" "$(mb "$kb")"
    fi
  else
    t_rc="missing"; t_s=0
    printf "%-8s %-10s\n" tevo "not found: $tevo"
  fi

  [ "$g_rc" = 0 ] || { echo "GNU as failed:"; head -n 5 "$dir/gnuas.out"; }
  [ "$p_rc" = 0 ] || { echo "pasmo failed:"; head -n 5 "$dir/pasmo.out"; }
  if [ "$t_rc" = 0 ] && [ "$g_rc" = 0 ]; then
    same_bytes "$dir"
  fi
  p_ratio=$(ratio "$t_s" "$p_s")
  more_rounds "$dir" prog.asm
  report_tevo "   ratio tevo/pasmo: $p_ratio" "$lines lines"
done

# The loop and macro program: the same bytes from REPT, FOR, LOOP and a macro
# in tevo and from .rept, .irp and .macro in GNU as.
if [ $loops -eq 1 ]; then
  dir=$work/loops
  mkdir -p "$dir"
  cp "$here/loops.s" "$dir/prog.s"
  echo
  echo "== loops and macros (bench/loops.asm, about 1,000,000 statements per pass) =="
  printf "%-8s %-10s %9s %10s\n" tool status seconds "peak MB"
  measure gnuas "$dir" z80-unknown-coff-as -o prog.o prog.s
  g_rc=$rc; g_s=$secs
  printf "%-8s %-10s %9s %10s\n" "GNU as" "exit $rc" "$secs" "$(mb "$kb")"
  if [ -x "$tevo" ]; then
    cp "$here/loops.asm" "$dir/tevo.asm"
    echo ' OUTPUT_BIN "tevo.bin",0,10000h' >>"$dir/tevo.asm"
    measure tevo "$dir" "$tevo" tevo.asm
    t_rc=$rc; t_s=$secs; t_kb=$kb
    printf "%-8s %-10s %9s %10s\n" tevo "exit $rc" "$secs" "$(mb "$kb")"
    if [ $replayoff -eq 1 ]; then
      measure tevo-off "$dir" env TEVO_REPLAY=off "$tevo" tevo.asm
      printf "%-8s %-10s %9s %10s\n" "(no rep)" "exit $rc" "$secs" "$(mb "$kb")"
    fi
  else
    t_rc="missing"; t_s=0
    printf "%-8s %-10s\n" tevo "not found: $tevo"
  fi
  [ "$g_rc" = 0 ] || { echo "GNU as failed:"; head -n 5 "$dir/gnuas.out"; }
  [ "$t_rc" = 0 ] && [ "$g_rc" = 0 ] && same_bytes "$dir"
  more_rounds "$dir" prog.s
  report_tevo "" "loops and macros"
fi

echo
if [ "$rounds" -gt 1 ]; then
  echo "== summary (medians of $rounds rounds in turn; the ratio is the median of the pairwise ratios) =="
else
  echo "== summary (one run; take the median of several, for example with -R 7) =="
fi
printf "%-28s %8s %8s %8s %10s\n" program "tevo s" "GNU as s" ratio "tevo MB"
printf "%s" "$summary"
[ $keep -eq 1 ] && echo && echo "kept: $work"
if [ $wrong -ne 0 ]; then
  echo "tevo's bytes differ from GNU as's"
  exit 1
fi
exit 0
