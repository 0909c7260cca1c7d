#!/usr/bin/env python3
"""Ctrl-C ends every qon_sendpipe call that waits on an acceptor.

Octave runs on a pseudo-terminal, as when a user types at it. With the
time-out set to Inf, each call below can only end by Ctrl-C: a stream of
packets to an acceptor that stopped reading, a send and a poll that meet a
frame whose rest never comes, and an open to a listener that never
completes the connection. For each, the prompt must come back soon after
Ctrl-C (within half a second on an idle machine; the check allows 5 s for
a loaded one), without the command's own error, and the session must work
on: the slot reports no pipe, closes, and a new pipe to the reference
acceptor carries a packet.

usage: sendpipe_interrupt.py OCTAVE TOOLBOX_DIR BIN_DIR
"""
import os
import re
import subprocess
import sys
import tempfile
import time

from octave_pty import Failure, Octave, check

HERE = os.path.dirname(os.path.abspath(__file__))
HOSTILE = os.path.join(HERE, "..", "hostile", "hostile_peer.py")
PROMPT_LIMIT = 5.0


def wait_for(path, text, seconds=10.0):
    """Waits until the file at PATH holds TEXT; returns its content."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if os.path.exists(path):
            with open(path) as f:
                content = f.read()
            if text in content:
                return content
        time.sleep(0.01)
    raise Failure("%s never held %r" % (path, text))


class Peer:
    """A process that listens on loopback and writes where to a file."""

    def __init__(self, args, ready, trace):
        self.process = subprocess.Popen(args, stdin=subprocess.PIPE)
        self.trace = trace
        wait_for(ready, "\n")
        with open(ready) as f:
            port = int(f.read().split()[-1])
        self.host = "127.0.0.1,%d" % (port - 2050)

    def wait(self, text):
        return wait_for(self.trace, text)

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


def hostile(workdir, scenario):
    folder = tempfile.mkdtemp(dir=workdir)
    ready, log = os.path.join(folder, "ready"), os.path.join(folder, "log")
    return Peer([sys.executable, HOSTILE, "acceptor", scenario, "--ready", ready, "--log", log],
                ready, log)


def reference(workdir, bin_dir):
    folder = tempfile.mkdtemp(dir=workdir)
    port, trace = os.path.join(folder, "port"), os.path.join(folder, "trace")
    with open(trace, "w"):
        pass
    args = [os.path.join(bin_dir, "qon_acceptor"), "--port", "0", "--port-file", port,
            "--trace", trace, "--timeout", "170"]
    # The port file holds the number alone; Peer reads its last word.
    peer = Peer(args, port, trace)
    return peer


def interrupted(o, statement):
    """Ctrl-C during STATEMENT: the seconds until the prompt is back. The
    call must end as an interrupt, not with the command's own error."""
    start = len(o.transcript)
    took = o.interrupt(statement, after=1.5, limit=60.0)
    said = o.transcript[start:]
    check(not re.search(rb"error: qon_sendpipe", said),
          "the command raised its own error: %r" % said[-300:])
    return took


def session_works(o, acc, value):
    check(o.value("qon_sendpipe(500, 0)") == 0, "the interrupted slot still reports a pipe")
    o.run("qon_sendpipe(300, 0);")
    check(o.value("qon_sendpipe(500, 0)") == 0, "slot 0 did not close")
    o.run("qon_sendpipe(100, '%s', 'M', 'I', 'v', 0); qon_sendpipe(200, %d, 0); "
          "qon_sendpipe(300, 0);" % (acc.host, value))
    acc.wait("(type 11, 8 bytes): %d\n" % value)


def never_read(o, workdir):
    peer = hostile(workdir, "never-read")
    try:
        o.run("qon_sendpipe(100, '%s', 'M', 'I', many, 0);" % peer.host)
        peer.wait("reading no more")
        # The packets fill the socket buffers; then a send waits for room.
        return interrupted(o, "for k = 1:1e8, qon_sendpipe(200, x, 0); end")
    finally:
        peer.stop()


def stalled_send(o, workdir):
    peer = hostile(workdir, "stall-mid-frame")
    try:
        o.run("qon_sendpipe(100, '%s', 'M', 'I', 'v', 0);" % peer.host)
        peer.wait("sent partial frame")
        return interrupted(o, "qon_sendpipe(200, 1, 0)")
    finally:
        peer.stop()


def stalled_poll(o, workdir):
    peer = hostile(workdir, "stall-mid-frame")
    try:
        o.run("qon_sendpipe(100, '%s', 'M', 'I', 'v', 0);" % peer.host)
        peer.wait("sent partial frame")
        return interrupted(o, "qon_sendpipe(400)")
    finally:
        peer.stop()


def connect_never_completed(o, workdir):
    peer = hostile(workdir, "full-backlog")
    try:
        peer.wait("full")
        return interrupted(o, "qon_sendpipe(100, '%s', 'M', 'I', 'v', 0)" % peer.host)
    finally:
        peer.stop()


CASES = [never_read, stalled_send, stalled_poll, connect_never_completed]

CRASH = re.compile(rb"panic|segmentation|abort|core dumped", re.I)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    octave, toolbox, bin_dir = sys.argv[1:]
    passed = failed = 0
    with tempfile.TemporaryDirectory() as workdir:
        acc = reference(workdir, bin_dir)
        o = Octave(octave, toolbox, workdir)
        try:
            o.run("qon_sendpipe('timeout', Inf); x = (1:1000)'; "
                  "many = char(arrayfun(@(k) sprintf('v%04d', k), 1:1000, 'uniformoutput', false));")
            for k, case in enumerate(CASES):
                try:
                    took = case(o, workdir)
                    check(took < PROMPT_LIMIT, "prompt back %.2f s after Ctrl-C" % took)
                    session_works(o, acc, 100 + k)
                    crash = CRASH.search(o.transcript)
                    check(not crash, "Octave reported %r" % (crash.group(0) if crash else b""))
                    passed += 1
                    print("ok   %s: prompt back %.3f s after Ctrl-C" % (case.__name__, took))
                except Failure as e:
                    failed += 1
                    print("FAIL %s: %s" % (case.__name__, e))
                    print(o.transcript[-2000:].decode(errors="replace"))
                    break
            o.type("exit")
            o.wait_exit()
        except Failure as e:
            failed += 1
            print("FAIL %s" % e)
        finally:
            o.close()
            acc.stop()
    print("%d passed, %d failed" % (passed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
