#!/bin/sh
# Runs a Windows program of the cross build under Wine: wine-run.sh WINE
# PROGRAM [ARGUMENTS...]. Quiet (no debug channels) and never with a window
# (no display). One Wine server serves the prefix and stays for 30 seconds
# after its last program: a server that ends just as the next program
# connects would fail that program ("wine client error"). Wine's own
# processes, which live as long as the server, are started by wineboot with
# no streams of ours: inheriting a caller's output, they would keep it open
# (and ctest waiting) until the server ends.
wine=$1
shift
WINEDEBUG=-all
export WINEDEBUG
unset DISPLAY WAYLAND_DISPLAY
server="$(dirname "$wine")/wineserver"
[ -x "$server" ] || server=wineserver
if [ ! -d "${WINEPREFIX:-$HOME/.wine}" ]; then
  "$wine" wineboot </dev/null >/dev/null 2>&1  # makes the prefix
fi
if "$server" -p30 2>/dev/null; then
  "$wine" wineboot </dev/null >/dev/null 2>&1
fi
exec "$wine" "$@"
