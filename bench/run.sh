#!/bin/sh
# Times tevo against GNU as for Z80 and pasmo on the same programs and
# prints, on one screen, each tool's wall-clock and CPU seconds, lines per
# second and peak memory, tevo's times as ratios of each peer's, and whether
# tevo's bytes are those of GNU as and pasmo:
#   - the generated program (bench/gen_corpus.py) of each size asked for
#     (1,000,000 and 200,000 lines by default), and the growth of tevo's time
#     from the smallest to the largest;
#   - the loop and macro program (bench/loops.asm and its GNU as form loops.s);
#   - a hand-written-like 10,000-line game (bench/gen_game.py), in each
#     tool's macro dialect;
#   - an empty source (tevo alone: its start-up and exit).
#
# Exits non-zero only when tevo's bytes differ from a peer's (2 when a tool is
# missing); the ratios are figures to read, not pass or fail.
#
# Usage: bench/run.sh [-t path/to/tevo] [-k] [-n] [-r] [-R ROUNDS] [LINES ...]
#   -t  the tevo executable (default: build-rel/tevo, else build/tevo)
#   -k  keep the generated programs and outputs (printed at the end)
#   -n  leave out the loop and macro program and the game
#   -r  also time tevo with line replay off (TEVO_REPLAY=off), for comparison
#   -R  time each peer and tevo ROUNDS times in turn (default 1); the summary
#       then gives the medians and the median of the pairwise ratios
#   LINES  generated program sizes to measure (default: 1000000 200000)
set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
tevo=""
keep=0
others=1
replayoff=0
rounds=1
while getopts "t:knrR:" opt; do
  case $opt in
    t) tevo=$OPTARG ;;
    k) keep=1 ;;
    n) others=0 ;;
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
[ -x "$tevo" ] || { echo "run.sh: no tevo at $tevo (build it, or give -t)" >&2; exit 2; }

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
# which times the command alone) and sets rc, secs (wall clock), cpu (user
# and system) and kb (peak resident memory); the tool's own output goes to
# DIR/NAME.out.
measure() {
  name=$1; dir=$2; shift 2
  { read -r rc; read -r secs; read -r kb; read -r cpu; } <<EOF
$("$work/measure" "$dir" "$name" "$@")
EOF
  secs=$(awk -v s="$secs" 'BEGIN { printf "%.3f", s }')
  cpu=$(awk -v s="$cpu" 'BEGIN { printf "%.3f", s }')
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
rate() { awk -v n="$1" -v s="$2" 'BEGIN { if (s > 0) printf "%.0f", n / s; else print "-" }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
row() { printf "%-9s %-9s %8s %8s %12s %9s\n" "$@"; }

# rounds_vs DIR PEERNAME PEERCMD... -- : times the peer and tevo (DIR/tevo.asm)
# ROUNDS times in turn; sets p_s, p_c (the peer's median wall and CPU), t_s,
# t_c, t_kb (tevo's), rw and rc_ (the medians of the pairwise ratios) and t_rc.
rounds_vs() {
  d=$1; pname=$2; shift 2
  ps="" pc="" ts="" tc="" rws="" rcs="" t_rc=0 t_kb=0
  i=0
  while [ $i -lt "$rounds" ]; do
    i=$((i + 1))
    measure "$pname" "$d" "$@"
    [ "$rc" = 0 ] || { echo "$pname failed:"; head -n 5 "$d/$pname.out"; }
    local_ps=$secs local_pc=$cpu
    measure tevo "$d" "$tevo" tevo.asm
    [ "$rc" = 0 ] || t_rc=$rc
    [ "$kb" -gt "$t_kb" ] && t_kb=$kb
    ps="$ps $local_ps"; pc="$pc $local_pc"; ts="$ts $secs"; tc="$tc $cpu"
    rws="$rws $(ratio "$secs" "$local_ps")"; rcs="$rcs $(ratio "$cpu" "$local_pc")"
  done
  p_s=$(median $ps); p_c=$(median $pc); t_s=$(median $ts); t_c=$(median $tc)
  rw=$(median $rws); rc_=$(median $rcs)
}

# check_bytes DIR KIND FILE ORIGIN : tevo's 64K view DIR/tevo.bin against a
# peer's output: KIND gnu (an object, its .text from address 0; code above
# 0FFFFh folded into 64K as the 48K model stores it) or pasmo (a binary from
# ORIGIN). Prints "same" or the first difference; sets wrong on one.
check_bytes() {
  if [ "$2" = gnu ]; then
    z80-unknown-coff-objcopy -O binary -j .text "$1/$3" "$1/peer.bin"
  else
    cp "$1/$3" "$1/peer.bin"
  fi
  verdict=$(python3 - "$1/peer.bin" "$1/tevo.bin" "$2" "$4" <<'PY'
import os, sys
peer = open(sys.argv[1], "rb").read()
if not os.path.exists(sys.argv[2]):
    print("tevo wrote no file"); sys.exit(1)
tevo = open(sys.argv[2], "rb").read()
image = bytearray(0x10000)
start = int(sys.argv[4])
if sys.argv[3] == "gnu":
    for i in range(start, len(peer)):
        image[i & 0xFFFF] = peer[i]
    if tevo == bytes(image):
        print("same"); sys.exit(0)
    want = bytes(image)
else:
    want = bytes(tevo[:start]) + peer + bytes(tevo[start + len(peer):])
    if len(tevo) == 0x10000 and tevo[start:start + len(peer)] == peer:
        print("same"); sys.exit(0)
diff = next((i for i in range(min(len(tevo), len(want))) if tevo[i] != want[i]), min(len(tevo), len(want)))
print("DIFFER at %04Xh" % diff); sys.exit(1)
PY
)
  [ $? -eq 0 ] || wrong=1
}

summary=""
wrong=0
add_summary() { summary="$summary$(printf '%-22s %-7s %7s %7s %7s %7s %6s %6s %7s %s' "$@")
"; }

echo "tevo:    $tevo"
echo "GNU as:  $(z80-unknown-coff-as --version | head -n 1)"
echo "pasmo:   $(dpkg-query -W -f='${Version}' pasmo 2>/dev/null || echo unknown version)"
echo "machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo); $rounds round(s) in turn"

# ---- The generated programs.
first_lines="" first_t="" last_lines="" last_t=""
for lines in "$@"; do
  dir=$work/$lines
  mkdir -p "$dir"
  python3 "$here/gen_corpus.py" "$lines" >"$dir/prog.asm" 2>"$dir/gen.out" || {
    echo "run.sh: the corpus generator failed:" >&2; cat "$dir/gen.out" >&2; exit 1; }
  # tevo writes nothing unless asked: the same program plus one output line.
  cp "$dir/prog.asm" "$dir/tevo.asm"
  echo ' OUTPUT_BIN "tevo.bin",0,10000h' >>"$dir/tevo.asm"
  echo
  echo "== $lines lines ($(sed 's/^gen_corpus: //' "$dir/gen.out")) =="
  row tool status wall-s cpu-s lines/s "peak MB"
  measure pasmo "$dir" pasmo --bin prog.asm prog.bin
  row pasmo "exit $rc" "$secs" "$cpu" "$(rate "$lines" "$secs")" "$(mb "$kb")"
  pa_s=$secs pa_c=$cpu
  rounds_vs "$dir" gnuas z80-unknown-coff-as -o prog.o prog.asm
  row "GNU as" "" "$p_s" "$p_c" "$(rate "$lines" "$p_s")" ""
  row tevo "exit $t_rc" "$t_s" "$t_c" "$(rate "$lines" "$t_s")" "$(mb "$t_kb")"
  if [ $replayoff -eq 1 ]; then
    measure tevo-off "$dir" env TEVO_REPLAY=off "$tevo" tevo.asm
    row "(no rep)" "exit $rc" "$secs" "$cpu" "$(rate "$lines" "$secs")" "$(mb "$kb")"
  fi
  check_bytes "$dir" gnu prog.o 32768
  add_summary "$lines lines" "GNU as" "$t_s" "$t_c" "$p_s" "$p_c" "$rw" "$rc_" "$(mb "$t_kb")" "bytes $verdict"
  [ -z "$first_lines" ] || [ "$lines" -lt "$first_lines" ] && { first_lines=$lines; first_t=$t_s; }
  [ -z "$last_lines" ] || [ "$lines" -gt "$last_lines" ] && { last_lines=$lines; last_t=$t_s; }
done

if [ $others -eq 1 ]; then
  # ---- The loop and macro program: the same bytes from REPT, FOR, LOOP and
  # a macro in tevo and from .rept, .irp and .macro in GNU as.
  dir=$work/loops
  mkdir -p "$dir"
  cp "$here/loops.s" "$dir/prog.s"
  cp "$here/loops.asm" "$dir/tevo.asm"
  echo ' OUTPUT_BIN "tevo.bin",0,10000h' >>"$dir/tevo.asm"
  echo
  echo "== loops and macros (bench/loops.asm, about 1,000,000 statements per pass) =="
  row tool status wall-s cpu-s "" "peak MB"
  rounds_vs "$dir" gnuas z80-unknown-coff-as -o prog.o prog.s
  row "GNU as" "" "$p_s" "$p_c" "" ""
  row tevo "exit $t_rc" "$t_s" "$t_c" "" "$(mb "$t_kb")"
  if [ $replayoff -eq 1 ]; then
    measure tevo-off "$dir" env TEVO_REPLAY=off "$tevo" tevo.asm
    row "(no rep)" "exit $rc" "$secs" "$cpu" "" "$(mb "$kb")"
  fi
  check_bytes "$dir" gnu prog.o 32768
  add_summary "loops and macros" "GNU as" "$t_s" "$t_c" "$p_s" "$p_c" "$rw" "$rc_" "$(mb "$t_kb")" "bytes $verdict"

  # ---- The game, in each tool's dialect.
  dir=$work/game
  mkdir -p "$dir"
  for d in tevo pasmo gnu; do
    python3 "$here/gen_game.py" 10000 $d >"$dir/$d.asm" 2>"$dir/gen.out" || {
      echo "run.sh: the game generator failed:" >&2; cat "$dir/gen.out" >&2; exit 1; }
  done
  echo ' OUTPUT_BIN "tevo.bin",0,10000h' >>"$dir/tevo.asm"
  echo
  echo "== a 10,000-line game (bench/gen_game.py: $(sed 's/^gen_game: //' "$dir/gen.out")) =="
  row tool status wall-s cpu-s "" "peak MB"
  rounds_vs "$dir" gnuas z80-unknown-coff-as -o prog.o gnu.asm
  g_s=$p_s g_c=$p_c g_rw=$rw g_rc=$rc_
  row "GNU as" "" "$p_s" "$p_c" "" ""
  rounds_vs "$dir" pasmo pasmo --bin pasmo.asm prog.bin
  row pasmo "" "$p_s" "$p_c" "" ""
  row tevo "exit $t_rc" "$t_s" "$t_c" "" "$(mb "$t_kb")"
  check_bytes "$dir" gnu prog.o 24576
  add_summary "game 10,000 lines" "GNU as" "$t_s" "$t_c" "$g_s" "$g_c" "$g_rw" "$g_rc" "$(mb "$t_kb")" "bytes $verdict"
  check_bytes "$dir" pasmo prog.bin 24576
  add_summary "" "pasmo" "$t_s" "$t_c" "$p_s" "$p_c" "$rw" "$rc_" "" "bytes $verdict"

  # ---- An empty source: what every run costs.
  dir=$work/empty
  mkdir -p "$dir"
  : >"$dir/tevo.asm"
  es="" ec="" i=0
  while [ $i -lt "$rounds" ]; do
    i=$((i + 1))
    measure tevo "$dir" "$tevo" tevo.asm
    es="$es $secs"; ec="$ec $cpu"
  done
  add_summary "empty source" "" "$(median $es)" "$(median $ec)" "" "" "" "" "$(mb "$kb")" ""
fi

echo
if [ "$rounds" -gt 1 ]; then
  echo "== summary (medians of $rounds rounds in turn; ratios: medians of the pairwise ratios) =="
else
  echo "== summary (one run; take the medians of several, for example with -R 7) =="
fi
printf '%-22s %-7s %7s %7s %7s %7s %6s %6s %7s %s\n' program peer "tevo" "(cpu)" "peer" "(cpu)" wall cpu "tevo MB" ""
printf "%s" "$summary"
if [ -n "$first_lines" ] && [ "$first_lines" != "$last_lines" ]; then
  echo "growth of tevo's time from $first_lines to $last_lines lines: $(ratio "$last_t" "$first_t")x"
fi
[ $keep -eq 1 ] && echo && echo "kept: $work"
if [ $wrong -ne 0 ]; then
  echo "tevo's bytes differ from a peer's"
  exit 1
fi
exit 0
