#!/bin/sh
# toval-after-mail.sh - the batch step after the mailer.
#
# Runs toval, then the file processor, then the tosser, and ends with
# toval's status.  toval itself moves what it announced into the DONE
# directory of its configuration (and records it in its HISTORY) before it
# ends, so this step reads none of its lines and moves nothing: the
# configuration must set DONE, or every run announces the same files again.
#
# After an early end (toval's status is not 0) the messages toval
# published are whole and their description files already moved, so the
# tosser still runs; the file processor does not, since the .TIC files
# toval could not announce yet must wait for its next run.  The tosser
# runs after a failed file processor too.
#
# Settings, from the environment or changed here:
#   TOVAL         the program                  (default: toval)
#   TOVAL_CONFIG  the configuration file       (default: /etc/ftn/toval.cfg)
#   TOVAL_FILEPROC  the file processor run after a good run, before the
#                 tosser, for instance "htick toss"; with it the
#                 configuration sets KEEPTIC, so that the .TIC files stay
#                 in the inbound for it (default: none)
#   TOVAL_TOSS    the tosser, for instance "crashmail TOSS" in packet mode
#                 (default: none)
#   TOVAL_LOCK    the lock file held over the run, the file processor and
#                 the toss, so that two mailer sessions ending together
#                 take turns; its directory must exist
#                 (default: /var/spool/ftn/toval.lock; empty: no lock)
#   TOVAL_LOCK_WAIT  seconds to wait for that lock (default: 600)
#
# Relative paths in the configuration are relative to the directory this
# script runs in.

set -u

TOVAL=${TOVAL:-toval}
TOVAL_CONFIG=${TOVAL_CONFIG:-/etc/ftn/toval.cfg}
TOVAL_FILEPROC=${TOVAL_FILEPROC:-}
TOVAL_TOSS=${TOVAL_TOSS:-}
TOVAL_LOCK=${TOVAL_LOCK-/var/spool/ftn/toval.lock}
TOVAL_LOCK_WAIT=${TOVAL_LOCK_WAIT:-600}

fail() {
  echo "toval-after-mail: $*; nothing done" >&2
  exit 1
}

# One batch step at a time: the lock is the open descriptor 9, released
# when this script ends, however it ends.  The lock file is never one a
# link points to, and never a FIFO or device: it is refused when it is not
# a regular file, opened for reading and writing (which does not wait for
# a FIFO's other end), and refused when what was opened is not the
# regular file that the name still gives.
if [ -n "$TOVAL_LOCK" ]; then
  if [ -L "$TOVAL_LOCK" ] || { [ -e "$TOVAL_LOCK" ] && [ ! -f "$TOVAL_LOCK" ]; }
  then
    fail "$TOVAL_LOCK is not a regular file"
  fi
  exec 9<>"$TOVAL_LOCK" || fail "cannot open $TOVAL_LOCK"
  # -ef is in every sh this runs under (dash, bash, busybox).
  # shellcheck disable=SC3013
  if [ -L "$TOVAL_LOCK" ] || [ ! -f /dev/fd/9 ] ||
    [ ! /dev/fd/9 -ef "$TOVAL_LOCK" ]; then
    fail "$TOVAL_LOCK is not a regular file"
  fi
  if ! flock -w "$TOVAL_LOCK_WAIT" 9; then
    fail "$TOVAL_LOCK still held after $TOVAL_LOCK_WAIT s"
  fi
fi

"$TOVAL" "/C$TOVAL_CONFIG" 9>&-
status=$?

# The first status that is not 0 is the step's: toval's, else the file
# processor's, else the tosser's.
if [ "$status" -eq 0 ] && [ -n "$TOVAL_FILEPROC" ]; then
  $TOVAL_FILEPROC 9>&-
  status=$?
fi
if [ -n "$TOVAL_TOSS" ]; then
  $TOVAL_TOSS 9>&-
  toss_status=$?
  [ "$status" -eq 0 ] && status=$toss_status
fi
exit "$status"
