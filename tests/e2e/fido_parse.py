"""Readers of the FidoNet layouts that toval writes, kept apart from the
program's own code: a stored message N.MSG and a type-2 packet.

Every reader is strict: a byte where the layout allows none raises
FidoFormatError, so a test that parses a file also proves its structure.
"""

import struct


class FidoFormatError(ValueError):
    pass


STORED_HEADER_SIZE = 190
PACKET_HEADER_SIZE = 58
PACKET_TERMINATOR = b"\x00\x00\x00\x00\r\n"


def _word(data, offset):
    if offset + 2 > len(data):
        raise FidoFormatError("16-bit field at %d beyond the end" % offset)
    return struct.unpack_from("<H", data, offset)[0]


def _fixed_text(data, offset, width, name):
    """A NUL-filled field of a fixed width: the text before its first NUL.
    Everything after that NUL must be NUL as well."""
    field = data[offset:offset + width]
    if len(field) != width:
        raise FidoFormatError("%s cut short" % name)
    end = field.find(b"\x00")
    if end < 0:
        raise FidoFormatError("%s has no NUL" % name)
    if field[end:] != b"\x00" * (width - end):
        raise FidoFormatError("%s has bytes behind its NUL" % name)
    return field[:end]


def _nul_text(data, offset, limit, name):
    """A NUL-terminated field of variable length, at most limit bytes with
    its NUL; gives the text and the offset behind the NUL."""
    end = data.find(b"\x00", offset)
    if end < 0:
        raise FidoFormatError("%s has no NUL" % name)
    if end - offset + 1 > limit:
        raise FidoFormatError("%s longer than %d bytes" % (name, limit))
    return data[offset:end], end + 1


def split_body(text):
    """The lines of a message text (the bytes before its final NUL).

    Every line but the last ends in CR LF; the last ends in one blank and a
    CR. Gives the lines without their ends and without that final blank."""
    if not text.endswith(b" \r"):
        raise FidoFormatError("text does not end in blank, CR: %r"
                              % text[-8:])
    lines = text[:-2].split(b"\r\n")
    for line in lines:
        if b"\r" in line:
            raise FidoFormatError("a CR without LF inside the text: %r"
                                  % line)
        if b"\x00" in line:
            raise FidoFormatError("a NUL inside the text: %r" % line)
    return lines


def parse_stored(data, strict=True):
    """The fields of a stored message file, as a dict.

    The text runs from offset 190 to the first NUL, which must be the last
    byte of the file. Without strict, as another program's messages are
    read: the bytes behind a field's NUL and behind the text's NUL are not
    looked at, and the text is not split into lines."""
    if not strict:
        return _parse_stored_loosely(data)
    if len(data) < STORED_HEADER_SIZE + 1:
        raise FidoFormatError("file of %d bytes is shorter than a header"
                              " and a NUL" % len(data))
    date_field = data[144:164]
    if date_field[19:] != b"\x00":
        raise FidoFormatError("date field does not end in NUL")
    msg = {
        "from": _fixed_text(data, 0, 36, "fromUserName"),
        "to": _fixed_text(data, 36, 36, "toUserName"),
        "subject": _fixed_text(data, 72, 72, "subject"),
        "date": date_field[:19],
        "timesRead": _word(data, 164),
        "destNode": _word(data, 166),
        "origNode": _word(data, 168),
        "cost": _word(data, 170),
        "origNet": _word(data, 172),
        "destNet": _word(data, 174),
        "fill": data[176:184],
        "replyTo": _word(data, 184),
        "attribute": _word(data, 186),
        "nextReply": _word(data, 188),
    }
    text = data[STORED_HEADER_SIZE:]
    end = text.find(b"\x00")
    if end != len(text) - 1:
        raise FidoFormatError("text NUL at %d, file ends at %d"
                              % (STORED_HEADER_SIZE + end, len(data) - 1))
    msg["text"] = text[:-1]
    msg["lines"] = split_body(msg["text"])
    return msg


def _loose_text(data, offset, width):
    field = data[offset:offset + width]
    end = field.find(b"\x00")
    return field if end < 0 else field[:end]


def _parse_stored_loosely(data):
    if len(data) < STORED_HEADER_SIZE:
        raise FidoFormatError("file of %d bytes is shorter than a header"
                              % len(data))
    msg = {
        "from": _loose_text(data, 0, 36),
        "to": _loose_text(data, 36, 36),
        "subject": _loose_text(data, 72, 72),
        "date": _loose_text(data, 144, 20),
        "destNode": _word(data, 166),
        "origNode": _word(data, 168),
        "origNet": _word(data, 172),
        "destNet": _word(data, 174),
        "attribute": _word(data, 186),
    }
    text = data[STORED_HEADER_SIZE:]
    end = text.find(b"\x00")
    msg["text"] = text if end < 0 else text[:end]
    return msg


def reader_lines(text):
    """The lines of a message text as a message reader shows them: a CR
    ends a line, a LF right behind it is dropped, and control lines (those
    that start with byte 1) are left out."""
    pieces = text.split(b"\r")
    if pieces and pieces[-1] == b"":
        pieces.pop()
    lines = []
    for piece in pieces:
        if piece.startswith(b"\n"):
            piece = piece[1:]
        if not piece.startswith(b"\x01"):
            lines.append(piece)
    return lines


def parse_packet_header(data):
    if len(data) < PACKET_HEADER_SIZE:
        raise FidoFormatError("packet shorter than its header")
    names = ("origNode", "destNode", "year", "month", "day", "hour",
             "minute", "second", "baud", "packetType", "origNet", "destNet")
    header = {name: _word(data, 2 * i) for i, name in enumerate(names)}
    header["rest"] = data[24:PACKET_HEADER_SIZE]
    return header


def _parse_packed(data, offset):
    """One packed message starting at offset (its type word already known
    to be 2); gives the message dict and the offset behind its NUL."""
    start = offset
    names = ("origNode", "destNode", "origNet", "destNet", "attribute",
             "cost")
    msg = {name: _word(data, offset + 2 + 2 * i)
           for i, name in enumerate(names)}
    offset += 14
    date_field = data[offset:offset + 20]
    if len(date_field) != 20 or date_field[19:] != b"\x00":
        raise FidoFormatError("date field at %d is not 19 bytes and NUL"
                              % offset)
    if b"\x00" in date_field[:19]:
        raise FidoFormatError("date field at %d holds a NUL" % offset)
    msg["date"] = date_field[:19]
    offset += 20
    msg["to"], offset = _nul_text(data, offset, 36, "toUserName")
    msg["from"], offset = _nul_text(data, offset, 36, "fromUserName")
    msg["subject"], offset = _nul_text(data, offset, 72, "subject")
    end = data.find(b"\x00", offset)
    if end < 0:
        raise FidoFormatError("message text at %d has no NUL" % offset)
    msg["text"] = data[offset:end]
    msg["lines"] = split_body(msg["text"])
    msg["offset"] = start
    msg["raw"] = data[start:end + 1]
    return msg, end + 1


def parse_packet(data, terminated=True):
    """The header and the packed messages of a type-2 packet, as a dict.

    With terminated, the file must end in the terminator right behind the
    last message; without it, the file must end right behind the last
    message's NUL (a packet whose run ended early)."""
    packet = {"header": parse_packet_header(data), "messages": []}
    offset = PACKET_HEADER_SIZE
    while True:
        if not terminated and offset == len(data):
            packet["terminator"] = b""
            return packet
        kind = _word(data, offset)
        if kind == 0:
            tail = data[offset:]
            if not terminated:
                raise FidoFormatError("a terminator in an unfinished packet")
            if tail != PACKET_TERMINATOR:
                raise FidoFormatError("packet ends in %r, not the"
                                      " terminator" % tail)
            packet["terminator"] = tail
            return packet
        if kind != 2:
            raise FidoFormatError("message type %d at %d" % (kind, offset))
        msg, offset = _parse_packed(data, offset)
        packet["messages"].append(msg)
