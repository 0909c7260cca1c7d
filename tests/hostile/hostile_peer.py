#!/usr/bin/env python3
"""A peer that misbehaves on purpose, for the hostile-peer tests.

  hostile_peer.py acceptor SCENARIO --ready FILE --log FILE [--lifetime S]
  hostile_peer.py datalog  SCENARIO --ready FILE --log FILE [--lifetime S]

The acceptor listens on a free port of 127.0.0.1 and speaks the pipe
protocol (2-byte big-endian frame lengths); the data-log server listens on
port 5050 of a loopback address of its own choosing and speaks the data-log
protocol (4-byte little-endian frame lengths, 24-byte headers). Once
listening, the peer writes "ADDRESS PORT" to the ready file. Every
connection it accepts gets the same scenario, one connection at a time.
What it does is written to the log file, one line per step, so that a test
can wait for a step before it acts.
"""

import argparse
import os
import random
import select
import signal
import socket
import struct
import sys
import threading
import time

log_file = None


def log(text):
    log_file.write(text + "\n")
    log_file.flush()


def recv_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def drain_until_closed(conn):
    """Reads whatever the other side still sends, until it closes."""
    try:
        while conn.recv(65536):
            pass
    except OSError:
        pass


# ---------------------------------------------------------------- acceptor

def pipe_frame(body):
    return struct.pack(">H", len(body)) + body


def pipe_text(kind, text):
    return pipe_frame(bytes([kind]) + text.encode() + b"\0")


def request(text):
    return pipe_text(8, text)


def read_pipe_frame(conn):
    head = recv_exact(conn, 2)
    if head is None:
        return None
    return recv_exact(conn, struct.unpack(">H", head)[0])


def read_pipe_header(conn):
    """Reads the sender's header messages up to the header end."""
    while True:
        body = read_pipe_frame(conn)
        if body is None:
            return False
        if body[:1] == b"\x02":
            log("header end")
            return True


def wait_data_packet(conn):
    while True:
        body = read_pipe_frame(conn)
        if body is None:
            return False
        if body[:1] in (b"\x04", b"\x0b", b"\x0c"):
            return True


def acceptor_close_at_once(conn):
    # The close message before the sender has said anything.
    conn.sendall(pipe_frame(b"\x7f\0"))
    log("sent close")
    drain_until_closed(conn)


def acceptor_close_mid_frame(conn):
    if not read_pipe_header(conn):
        return
    # A frame that announces 16 body bytes, of which 5 come.
    conn.sendall(struct.pack(">H", 16) + b"\x08part")
    conn.shutdown(socket.SHUT_WR)
    log("sent partial frame")
    drain_until_closed(conn)


def acceptor_oversize(conn):
    if not read_pipe_header(conn):
        return
    # Longer than the 32767 bytes a message may have; then a normal request.
    body = b"\x08big " + b"a" * (40000 - 5)
    conn.sendall(pipe_frame(body) + request("after ok"))
    log("sent oversize frame")
    drain_until_closed(conn)


def acceptor_malformed(conn):
    if not read_pipe_header(conn):
        return
    frames = [
        pipe_frame(b""),                                   # empty frame
        pipe_frame(b"\x00junk"),                           # unused types
        pipe_frame(b"\xc8\xff\xff"),
        pipe_frame(b"\x08noterm x"),                       # no zero byte
        pipe_text(1, "M I 2147483647 2147483647"),         # counts for gigabytes
        pipe_text(4, " 1 2 3"),                            # text data for them
        pipe_frame(b"\x0b\0\0\0\x3f"),                     # short float packet
        pipe_frame(b"\x0c\0\0\0\0\0\0\0\x3f\xf0"),         # short double packet
        pipe_text(3, "n" * 300 + " 1"),                    # name too long
        pipe_text(5, "v"),                                 # value without number
        pipe_text(1, "M"),                                 # header protocol error
        pipe_text(7, "key value"),                         # event
        pipe_frame(b"\x08"),                               # request without text
        request("after ok"),
    ]
    conn.sendall(b"".join(frames))
    log("sent malformed frames")
    drain_until_closed(conn)


def acceptor_lone_header_byte(conn):
    if not read_pipe_header(conn):
        return
    whole = request("late call")
    conn.sendall(whole[:1])
    log("sent one byte")
    # The rest only once the sender has sent a data packet.
    if not wait_data_packet(conn):
        return
    conn.sendall(whole[1:])
    log("sent the rest")
    drain_until_closed(conn)


def acceptor_split_body(conn):
    if not read_pipe_header(conn):
        return
    whole = request("split " + "b" * 100)
    conn.sendall(whole[:20])
    log("sent first part")
    time.sleep(0.3)
    conn.sendall(whole[20:])
    log("sent the rest")
    drain_until_closed(conn)


def acceptor_silent(conn):
    # Never reads and never writes; waits for the sender to go.
    log("silent")
    while True:
        time.sleep(0.05)
        try:
            conn.setblocking(False)
            data = conn.recv(1, socket.MSG_PEEK)
            if data == b"":
                return
        except BlockingIOError:
            pass
        except OSError:
            return


def wait_sender_gone(conn):
    """Waits, reading nothing, until the sender has closed or reset the
    connection."""
    watch = select.poll()
    watch.register(conn, select.POLLRDHUP | select.POLLHUP | select.POLLERR)
    while not watch.poll(1000):
        pass


def acceptor_never_read(conn):
    # Takes the header, then reads nothing more: the sender's packets fill
    # the socket buffers, and then its sends find no room.
    if not read_pipe_header(conn):
        return
    log("reading no more")
    wait_sender_gone(conn)


def reading_in_background(conn):
    """Reads (and drops) everything the sender sends, on a thread of its
    own, so that the sender's packets always find room."""
    thread = threading.Thread(target=drain_until_closed, args=(conn,), daemon=True)
    thread.start()
    return thread


def acceptor_stall_mid_frame(conn):
    if not read_pipe_header(conn):
        return
    # A frame that announces 16 body bytes, of which 5 come; the rest never
    # does, and the connection stays open.
    conn.sendall(struct.pack(">H", 16) + b"\x08part")
    log("sent partial frame")
    drain_until_closed(conn)


def send_for_ever(conn, chunks):
    """Sends the chunks CHUNKS gives, one after another, until the sender
    goes away."""
    reader = reading_in_background(conn)
    try:
        for chunk in chunks:
            conn.sendall(chunk)
    except OSError:
        pass
    reader.join()


def flood_chunks():
    # Thousands of messages of the ignored type, then one numbered request,
    # again and again: far faster than a sender can take them.
    ignored = pipe_frame(b"\x09\0") * 4096
    n = 0
    log("flooding")
    while True:
        n += 1
        yield ignored + request("flood %d" % n)


def request_flood_chunks():
    # Requests as short as a request can be, without end.
    chunk = pipe_frame(b"\x08\0") * 16384
    log("flooding requests")
    while True:
        yield chunk


def garbage_chunks():
    # Bytes at random (the same every run): frames of any length and type.
    rng = random.Random(13)
    log("sending garbage")
    while True:
        yield rng.randbytes(4096)


def acceptor_flood(conn):
    if read_pipe_header(conn):
        send_for_ever(conn, flood_chunks())


def acceptor_request_flood(conn):
    if read_pipe_header(conn):
        send_for_ever(conn, request_flood_chunks())


def acceptor_garbage(conn):
    if read_pipe_header(conn):
        send_for_ever(conn, garbage_chunks())


# ---------------------------------------------------------------- data log

MSG_REQUEST_VARS, MSG_VARS, MSG_SETUP, MSG_RECORD = 0, 1, 2, 4
MSG_REQUEST_DATA, MSG_DATA, MSG_NO_DATA = 6, 8, 9


def dl_frame(payload):
    return struct.pack("<I", len(payload)) + payload


def dl_header(kind, param=0, count=0):
    return struct.pack("<iiiIii", kind, 24, param, count, 0, 0)


def dl_record(kind, name_length, tag=0):
    return struct.pack("<iiIi", tag, kind, name_length, 0)


def dl_vars(names):
    """A complete MSG_VARS reply for float variables with these names."""
    out = dl_frame(dl_header(MSG_VARS, count=len(names)))
    for name in names:
        text = name.encode() + b"\0"
        out += dl_frame(dl_record(0, len(text))) + dl_frame(text)
    return out


def dl_data(payload):
    return dl_frame(dl_header(MSG_DATA, count=len(payload))) + dl_frame(payload)


def read_request(conn):
    """The next request of the client: (type, count), payload read past."""
    head = recv_exact(conn, 4)
    if head is None:
        return None
    body = recv_exact(conn, struct.unpack("<I", head)[0])
    if body is None or len(body) < 24:
        return None
    kind, _, param, count, _, _ = struct.unpack("<iiiIii", body)
    if kind == MSG_RECORD:
        head = recv_exact(conn, 4)
        if head is None or recv_exact(conn, struct.unpack("<I", head)[0]) is None:
            return None
    log("request %d" % kind)
    return kind, count


def wait_request(conn, wanted):
    while True:
        got = read_request(conn)
        if got is None:
            return False
        if got[0] == wanted:
            return True


def serve(conn, vars_reply, data_replies=(), then=None):
    """Answers the variable request with VARS_REPLY and the data requests
    with DATA_REPLIES in turn, then does THEN (by default: the next data
    request is never answered)."""
    if not wait_request(conn, MSG_REQUEST_VARS):
        return
    if vars_reply is None:
        silent_until_closed(conn)
        return
    conn.sendall(vars_reply)
    log("sent variables")
    for reply in data_replies:
        if not wait_request(conn, MSG_REQUEST_DATA):
            return
        conn.sendall(reply)
        log("sent data")
    (then or never_answer)(conn)


def never_answer(conn):
    if wait_request(conn, MSG_REQUEST_DATA):
        silent_until_closed(conn)


def silent_until_closed(conn):
    # Neither answers nor closes: only the client's own bound (or its
    # user) ends the wait.
    log("silent")
    drain_until_closed(conn)


def hang_up(conn):
    # The client is still waiting for bytes that were announced.
    log("silent")
    time.sleep(0.3)
    conn.shutdown(socket.SHUT_RDWR)
    log("closed")


def reset(conn):
    # As a server that dies: the connection ends with a reset, unread
    # requests and all.
    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    conn.close()
    log("reset")


def f32(*values):
    return struct.pack("<%df" % len(values), *values)


def partial_data(values, cut):
    """A data reply for VALUES whose bytes stop CUT bytes short."""
    whole = dl_data(f32(*values))
    return whole[:len(whole) - cut]


def then_partial(reply, end):
    """Answers the next data request with REPLY, then ends with END."""
    def act(conn):
        if wait_request(conn, MSG_REQUEST_DATA):
            conn.sendall(reply)
            log("sent partial data")
            end(conn)
    return act


DATALOG_SCENARIOS = {
    # Closed before anything is read.
    "close-at-once": None,
    # Accepts, reads, and never answers the variable request.
    "never-answer": lambda c: serve(c, None),
    # One data request answered, the next never.
    "answer-once": lambda c: serve(c, dl_vars(["a", "b"]), [dl_data(f32(1.5, 2.5))]),
    # One data request answered; the next reply stops inside its payload
    # and the server stays silent.
    "stop-mid-frame": lambda c: serve(
        c, dl_vars(["a", "b"]), [dl_data(f32(1.5, 2.5))], then_partial(partial_data((3.5, 4.5), 3), silent_until_closed)),
    # The same, but the server closes inside the reply.
    "close-mid-reply": lambda c: serve(
        c, dl_vars(["a", "b"]), [dl_data(f32(1.5, 2.5))], then_partial(partial_data((3.5, 4.5), 3), hang_up)),
    # Data, no data, data; then the next request is never answered.
    "no-data-between": lambda c: serve(
        c, dl_vars(["a", "b"]), [dl_data(f32(1.5, 2.5)), dl_frame(dl_header(MSG_NO_DATA)), dl_data(f32(3.5, 4.5))]),
    # One data request answered; the server dies on the next.
    "die-after-reply": lambda c: serve(
        c, dl_vars(["a", "b"]), [dl_data(f32(1.5, 2.5))], lambda c: wait_request(c, MSG_REQUEST_DATA) and reset(c)),
    # A variable count no client could hold.
    "huge-vars-count": lambda c: serve(c, dl_frame(dl_header(MSG_VARS, count=0xFFFFFFFF)), then=hang_up),
    # Two thousand million variables announced, two sent.
    "many-vars": lambda c: serve(
        c, dl_frame(dl_header(MSG_VARS, count=2000000000)) + (dl_frame(dl_record(0, 0)) * 2), then=hang_up),
    # A name of nearly two gigabytes announced, ten bytes sent.
    "huge-name": lambda c: serve(
        c, dl_frame(dl_header(MSG_VARS, count=1)) + dl_frame(dl_record(0, 0x70000000))
        + struct.pack("<I", 0x70000000) + b"x" * 10, then=hang_up),
    # A data payload of nearly two gigabytes announced, ten bytes sent.
    "huge-data": lambda c: serve(
        c, dl_vars(["a"]), [dl_frame(dl_header(MSG_DATA, count=0x70000000))
                            + struct.pack("<I", 0x70000000) + b"x" * 10], then=hang_up),
    # A data reply where the variable list is due.
    "wrong-reply": lambda c: serve(c, dl_frame(dl_header(MSG_DATA)), then=hang_up),
    # Names without their zero byte, one of them empty; a payload too short
    # for the selection; a payload frame longer than its count, whose extra
    # bytes form a whole MSG_NO_DATA message; and a reply of a type the
    # protocol does not have.
    "malformed": lambda c: serve(
        c,
        dl_frame(dl_header(MSG_VARS, count=3))
        + dl_frame(dl_record(0, 3)) + dl_frame(b"abc")
        + dl_frame(dl_record(0, 1)) + dl_frame(b"\0")
        + dl_frame(dl_record(0, 2)) + dl_frame(b"de"),
        [dl_data(f32(1.5, 2.5, 3.5)),
         dl_data(b"\0\0"),
         dl_frame(dl_header(MSG_DATA, count=12))
         + dl_frame(f32(4.5, 5.5, 6.5) + dl_frame(dl_header(MSG_NO_DATA))),
         dl_data(f32(7.5, 8.5, 9.5)),
         dl_frame(dl_header(77)),
         dl_data(f32(10.5, 11.5, 12.5))],
        then=lambda c: wait_request(c, MSG_REQUEST_DATA) and hang_up(c)),
    # Listens, but its queue of connections is full and nobody accepts:
    # a client's connection is never made.
    "full-backlog": "full-backlog",
}


# ---------------------------------------------------------------- main

ACCEPTOR_SCENARIOS = {
    "close-at-once": acceptor_close_at_once,
    "close-mid-frame": acceptor_close_mid_frame,
    "oversize": acceptor_oversize,
    "malformed": acceptor_malformed,
    "lone-header-byte": acceptor_lone_header_byte,
    "split-body": acceptor_split_body,
    "silent": acceptor_silent,
    "never-read": acceptor_never_read,
    "stall-mid-frame": acceptor_stall_mid_frame,
    "flood": acceptor_flood,
    "request-flood": acceptor_request_flood,
    "garbage": acceptor_garbage,
    # Handled by main: the backlog is full and connections never complete.
    "full-backlog": "full-backlog",
}


def listen(role, backlog=5):
    if role == "acceptor":
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.bind(("127.0.0.1", 0))
        s.listen(backlog)
        return s
    # The data-log client always uses port 5050: a loopback address of our
    # own keeps parallel tests apart.
    for _ in range(50):
        address = "127.%d.%d.%d" % tuple(random.randint(1, 254) for _ in range(3))
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            s.bind((address, 5050))
        except OSError:
            s.close()
            continue
        s.listen(backlog)
        return s
    sys.exit("hostile_peer: no free loopback address for port 5050")


def main():
    global log_file
    parser = argparse.ArgumentParser()
    parser.add_argument("role", choices=["acceptor", "datalog"])
    parser.add_argument("scenario")
    parser.add_argument("--ready", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--lifetime", type=float, default=120)
    args = parser.parse_args()
    table = ACCEPTOR_SCENARIOS if args.role == "acceptor" else DATALOG_SCENARIOS
    if args.scenario not in table:
        sys.exit("hostile_peer: unknown scenario " + args.scenario)
    scenario = table[args.scenario]

    # Started from Octave, the peer inherits a mask that blocks these.
    signal.pthread_sigmask(signal.SIG_UNBLOCK, [signal.SIGTERM, signal.SIGALRM])
    # At once, whatever threads a scenario runs.
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    signal.signal(signal.SIGALRM, lambda *_: sys.exit(0))
    signal.alarm(int(args.lifetime))
    log_file = open(args.log, "w")
    full = scenario == "full-backlog"
    server = listen(args.role, 0 if full else 5)
    address, port = server.getsockname()
    if full:
        # A queue of length 0 holds one connection, ours; later ones wait
        # for a place that never comes.
        filler = socket.create_connection((address, port))
    with open(args.ready + ".tmp", "w") as ready:
        ready.write("%s %d\n" % (address, port))
    os.rename(args.ready + ".tmp", args.ready)

    if full:
        log("full")
        while True:
            time.sleep(1)
    count = 0
    while True:
        conn, _ = server.accept()
        count += 1
        log("connection %d" % count)
        try:
            if scenario is not None:
                scenario(conn)
        except OSError as e:
            log("connection %d: %s" % (count, e))
        conn.close()
        log("connection %d closed" % count)


if __name__ == "__main__":
    main()
