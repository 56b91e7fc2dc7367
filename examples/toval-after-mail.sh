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
#                 tosser, for instance "htick toss"; with it toval is run
#                 with --require-keeptic, so that a configuration with TIC
#                 must set KEEPTIC and the .TIC files stay in the inbound
#                 for it (default: none)
#   TOVAL_TOSS    the tosser, for instance "crashmail TOSS" in packet mode
#                 (default: none); with it toval is run with
#                 --require-packet, so that a configuration without PACKET
#                 fails instead of writing messages the tosser never reads
#   TOVAL_LOCK    the lock file held over the run, the file processor and
#                 the toss, so that two mailer sessions ending together
#                 take turns; its directory must exist
#                 (default: /var/spool/ftn/toval.lock; empty: no lock)
#   TOVAL_LOCK_WAIT  seconds to wait for that lock (default: 600)
#
# The lock file works for every user who runs the step: made by root, it
# is given to the owner of its directory; one that this user may only read
# is locked through a descriptor open for reading.
#
# Exit status: 0 when all went well; 64 for an argument the step does not
# take (it takes only --help); 73 when the lock file is not a regular file
# or cannot be opened; 75 when the lock was still held after
# TOVAL_LOCK_WAIT seconds (nothing was run for those three); else toval's
# status when it is not 0 (10, 100 or a run-time error number, see
# toval(1)), else the file processor's, else the tosser's.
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

# The step's own statuses, apart from every status toval gives.
EXIT_USAGE=64
EXIT_LOCK_FILE=73
EXIT_LOCK_HELD=75

# fail STATUS TEXT: one line on standard error, and the step ends.
fail() {
  status=$1
  shift
  echo "toval-after-mail: $*; nothing done" >&2
  exit "$status"
}

usage() {
  cat <<'USAGE'
Usage: toval-after-mail
       toval-after-mail --help

Runs toval with TOVAL_CONFIG, then TOVAL_FILEPROC after a good run, then
TOVAL_TOSS, under the lock TOVAL_LOCK; toval moves what it announced into
its DONE directory.  With TOVAL_TOSS toval runs with --require-packet,
with TOVAL_FILEPROC with --require-keeptic.

Settings (environment): TOVAL, TOVAL_CONFIG, TOVAL_FILEPROC, TOVAL_TOSS,
TOVAL_LOCK, TOVAL_LOCK_WAIT.
Exit status: 0 all went well; 64 an argument the step does not take; 73
the lock file is not a regular file or cannot be opened; 75 the lock was
still held after TOVAL_LOCK_WAIT seconds; else toval's status when not 0,
else the file processor's, else the tosser's.  See toval-after-mail(1).
USAGE
}

# The step takes no argument but --help, and runs nothing for any other:
# a mistyped option must not announce, move and toss.
for argument in "$@"; do
  case $argument in
    --help) usage; exit 0 ;;
  esac
done
if [ "$#" -gt 0 ]; then
  case $1 in
    -*) fail "$EXIT_USAGE" "unknown option \"$1\" (see toval-after-mail --help)" ;;
    *) fail "$EXIT_USAGE" "unexpected argument \"$1\" (see toval-after-mail --help)" ;;
  esac
fi

# One batch step at a time: the lock is the open descriptor 9, released
# when this script ends, however it ends.  The lock file is never one a
# link points to, and never a FIFO or device: it is refused when it is not
# a regular file, opened for reading and writing (which does not wait for
# a FIFO's other end), and refused when what was opened is not the
# regular file that the name still gives.
if [ -n "$TOVAL_LOCK" ]; then
  if [ -L "$TOVAL_LOCK" ] || { [ -e "$TOVAL_LOCK" ] && [ ! -f "$TOVAL_LOCK" ]; }
  then
    fail "$EXIT_LOCK_FILE" "$TOVAL_LOCK is not a regular file"
  fi
  # A lock file another user made (root, by hand) that this user may only
  # read is locked through a descriptor for reading: flock needs no more.
  # ("command" keeps a failed redirection from ending the shell at once.)
  if [ -f "$TOVAL_LOCK" ] && [ ! -w "$TOVAL_LOCK" ] && [ -r "$TOVAL_LOCK" ]
  then
    command exec 9<"$TOVAL_LOCK" ||
      fail "$EXIT_LOCK_FILE" "cannot open $TOVAL_LOCK"
  else
    command exec 9<>"$TOVAL_LOCK" ||
      fail "$EXIT_LOCK_FILE" "cannot open $TOVAL_LOCK"
  fi
  # -ef is in every sh this runs under (dash, bash, busybox).
  # shellcheck disable=SC3013
  if [ -L "$TOVAL_LOCK" ] || [ ! -f /dev/fd/9 ] ||
    [ ! /dev/fd/9 -ef "$TOVAL_LOCK" ]; then
    fail "$EXIT_LOCK_FILE" "$TOVAL_LOCK is not a regular file"
  fi
  # Made by root in another user's directory, the lock file is given to
  # that user, so that their later steps can take it too.
  if [ "$(id -u)" -eq 0 ]; then
    lock_dir=$(dirname -- "$TOVAL_LOCK")
    if [ "$(stat -c %u -- "$lock_dir")" -ne 0 ] &&
      [ "$(stat -c %u -- "$TOVAL_LOCK")" -eq 0 ]; then
      chown -- "$(stat -c %u:%g -- "$lock_dir")" "$TOVAL_LOCK" || :
    fi
  fi
  if ! flock -w "$TOVAL_LOCK_WAIT" 9; then
    fail "$EXIT_LOCK_HELD" "$TOVAL_LOCK still held after $TOVAL_LOCK_WAIT s"
  fi
fi

# With a tosser, a run that would write stored messages is refused: they
# would lie where nothing reads them, and DONE would move the releases.
# With a file processor, a run that would move the .TIC files it needs into
# DONE is refused likewise.
set --
[ -n "$TOVAL_TOSS" ] && set -- "$@" --require-packet
[ -n "$TOVAL_FILEPROC" ] && set -- "$@" --require-keeptic
"$TOVAL" "$@" "/C$TOVAL_CONFIG" 9>&-
status=$?

# The file processor and the tosser run with the stop signals ignored
# (SIGHUP, SIGINT, SIGTERM, as a mailer sends them to its hook when it
# stops), so that a stop lets them finish what they started: a tosser
# stopped in the middle of a packet tosses it again at the next step and,
# with its dupe record not yet saved, posts its messages twice. toval holds
# the same signals itself while it publishes and moves.
#
# The first status that is not 0 is the step's: toval's, else the file
# processor's, else the tosser's.
if [ "$status" -eq 0 ] && [ -n "$TOVAL_FILEPROC" ]; then
  (trap '' HUP INT TERM; exec $TOVAL_FILEPROC) 9>&-
  status=$?
fi
if [ -n "$TOVAL_TOSS" ]; then
  (trap '' HUP INT TERM; exec $TOVAL_TOSS) 9>&-
  toss_status=$?
  [ "$status" -eq 0 ] && status=$toss_status
fi
exit "$status"
