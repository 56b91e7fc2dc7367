#!/bin/sh
# toval-after-mail.sh - the batch step after the mailer.
#
# Runs toval, then moves the description files it announced out of the
# inbound directory, so that the next run does not announce them again
# (toval itself never moves or deletes a file).  When toval ends with any
# status but 0, nothing is moved and the script ends with that status: the
# next run announces the same files again.
#
# With TIC in the configuration, toval also announces the releases that
# came with a .TIC file.  Those .TIC files are moved like the .SDA files
# when no file processor is set; with one (TOVAL_FILEPROC) they are left
# to it, since it needs them and consumes them, and it runs right after
# toval, while the files are still in the inbound, and before the tosser.
#
# Settings, from the environment or changed here:
#   TOVAL         the program                  (default: toval)
#   TOVAL_CONFIG  the configuration file       (default: /etc/ftn/toval.cfg)
#   TOVAL_DONE    where the announced .SDA (and .TIC) files go
#                 (default: /var/spool/ftn/sda-done)
#   TOVAL_FILEPROC  the file processor run after a good run, before the
#                 tosser, for instance "htick toss"; with it the .TIC files
#                 stay in the inbound for it (default: none)
#   TOVAL_TOSS    a command run after a good run, for instance
#                 "crashmail TOSS" in packet mode (default: none)
#   TOVAL_LOCK    the lock file held over the run, the move and the toss,
#                 so that two mailer sessions ending together take turns
#                 and no release is announced twice; its directory must
#                 exist (default: /var/spool/ftn/toval.lock; empty: no lock)
#   TOVAL_LOCK_WAIT  seconds to wait for that lock (default: 600)
#
# The inbound directory is taken from toval's own scan line, and the names
# from its "Creating EchoMsg for:" (stored messages) or "Adding:" (packet)
# lines, so only the files of this run are moved.  Relative paths in the
# configuration are relative to the directory this script runs in.

set -u

TOVAL=${TOVAL:-toval}
TOVAL_CONFIG=${TOVAL_CONFIG:-/etc/ftn/toval.cfg}
TOVAL_DONE=${TOVAL_DONE:-/var/spool/ftn/sda-done}
TOVAL_FILEPROC=${TOVAL_FILEPROC:-}
TOVAL_TOSS=${TOVAL_TOSS:-}
TOVAL_LOCK=${TOVAL_LOCK-/var/spool/ftn/toval.lock}
TOVAL_LOCK_WAIT=${TOVAL_LOCK_WAIT:-600}

# One batch step at a time: the lock is the open descriptor 9, released
# when this script ends, however it ends.
if [ -n "$TOVAL_LOCK" ]; then
  exec 9>>"$TOVAL_LOCK" || exit 1
  if ! flock -w "$TOVAL_LOCK_WAIT" 9; then
    echo "toval-after-mail: $TOVAL_LOCK still held after" \
      "$TOVAL_LOCK_WAIT s; nothing done" >&2
    exit 1
  fi
fi

output=$(mktemp) || exit 1
trap 'rm -f "$output"' EXIT

"$TOVAL" "/C$TOVAL_CONFIG" >"$output" 9>&-
status=$?
cat "$output"
if [ "$status" -ne 0 ]; then
  echo "toval ended with status $status; no description file moved" >&2
  exit "$status"
fi

# The console lines end in CR LF; toval joins paths with "\".
lines=$(tr -d '\r' <"$output")
inbound=$(printf '%s\n' "$lines" |
  sed -n 's/^Checking for \.SDA files in: \(.*\)\\$/\1/p' | tr '\\' '/')
names=$(printf '%s\n' "$lines" | sed -n \
  -e 's/^ *Creating EchoMsg for: \([^ ]*\) .*$/\1/p' \
  -e 's/^ *Adding: .*\\\([^\\]*\)$/\1/p')

if [ -n "$names" ]; then
  mkdir -p "$TOVAL_DONE" || exit 1
  for name in $names; do
    case $name in
      *.[Tt][Ii][Cc]) [ -n "$TOVAL_FILEPROC" ] && continue ;;
    esac
    mv -- "$inbound/$name" "$TOVAL_DONE/" || exit 1
  done
fi

if [ -n "$TOVAL_FILEPROC" ]; then
  $TOVAL_FILEPROC 9>&- || exit
fi
if [ -n "$TOVAL_TOSS" ]; then
  $TOVAL_TOSS 9>&- || exit
fi
exit 0
