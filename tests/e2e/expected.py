"""The fixed texts of an announcement and of the frozen clock's stamps,
written out once for every end-to-end module."""

# The frozen clock of the harness, 2026-07-06 14:05:09.
STAMP = b"* 06 Jul 14:05:09  "
DATE = b"06 Jul 26  14:05:09"
PACKET = "06140509.PKT"


def run_ended(why, code):
    """The log's last line of a run that ended with a fatal report or a
    run-time error; `why` is the report's message or the error line."""
    return STAMP + b"TOVAL - Run ended: " + why + b" (exit %d)\r\n" % code


def runtime_error_ended(code, place):
    return run_ended(b"Runtime error %d at %s." % (code, place), code)

HEADING = (
    b"                                    Estimated Download Times at:\r\n"
    b"   File Name      File Size        1200 Baud  2400 Baud  9600 Baud\r\n"
    b"   -------------  ---------------  ---------  ---------  ---------\r\n")
TABLE_END = (
    b"   ---------------------------------------------------------------\r\n")
NOT_YET = b"   *** File Not Yet Available *** \r\n"
TEAR = b"--- TOVAL v1.11"


def lines(text):
    """The lines of `text` without their CR LF ends."""
    return text.split(b"\r\n")[:-1]
