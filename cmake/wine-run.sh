#!/bin/sh
# Runs a Windows program of the cross build under Wine: wine-run.sh WINE
# PROGRAM [ARGUMENTS...]. Quiet (no debug channels) and never with a window
# (no display). One Wine server serves the prefix and stays for 30 seconds
# after its last program: a server that ends just as the next program
# connects would fail that program ("wine client error"). Without a prefix
# yet, the program's own start makes it.
wine=$1
shift
WINEDEBUG=-all
export WINEDEBUG
unset DISPLAY WAYLAND_DISPLAY
server="$(dirname "$wine")/wineserver"
[ -x "$server" ] || server=wineserver
[ -d "${WINEPREFIX:-$HOME/.wine}" ] && "$server" -p30 2>/dev/null
exec "$wine" "$@"
