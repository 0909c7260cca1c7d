"""An interactive Octave on a pseudo-terminal, driven as a user at the
keyboard would drive it: typed statements, waits at the prompt, Ctrl-C.

Used by the tests of tests/interactive (standard library only).
"""
import os
import pty
import re
import select
import signal
import time

READ_TIMEOUT = 30.0
# Octave's prompt at the end of what it printed ("octave:7> " by default).
PROMPT = re.compile(rb"> $")


class Failure(Exception):
    pass


class Octave:
    """An interactive Octave on a pseudo-terminal."""

    def __init__(self, octave, toolbox, workdir):
        inputrc = os.path.join(workdir, "inputrc")
        with open(inputrc, "w") as f:
            # readline would pause after every typed ')' to show its match.
            f.write("set blink-matching-paren off\n")
        env = dict(os.environ, INPUTRC=inputrc, TERM="dumb",
                   OCTAVE_HISTFILE=os.path.join(workdir, "history"))
        args = [octave, "--no-gui", "--no-window-system", "-q", "--norc", "-i"]
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.execvpe(args[0], args, env)
            finally:
                os._exit(127)
        self.pending = b""
        self.transcript = b""
        self.marks = 0
        self.status = None
        self.run("addpath('%s');" % toolbox)

    def _read(self, timeout):
        r, _, _ = select.select([self.fd], [], [], max(timeout, 0))
        if not r:
            return False
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        if not data:
            raise Failure("Octave ended unexpectedly")
        self.pending += data
        self.transcript += data
        return True

    def expect(self, pattern):
        end = time.monotonic() + READ_TIMEOUT
        while True:
            m = re.search(pattern, self.pending)
            if m:
                before = self.pending[:m.start()]
                self.pending = self.pending[m.end():]
                return m, before
            if not self._read(end - time.monotonic()) and time.monotonic() >= end:
                raise Failure("no %r from Octave" % pattern)

    def type(self, line):
        os.write(self.fd, line.encode() + b"\n")

    def run(self, statement):
        """Types a statement and waits until Octave has run it; returns what
        it printed (the echo of the typed text included)."""
        self.marks += 1
        self.type(statement)
        self.type('printf("<%%s>\\n", "done%d")' % self.marks)
        _, out = self.expect(rb"<done%d>\r?\n" % self.marks)
        if re.search(rb"^error: ", out, re.M):
            raise Failure("%s: %s" % (statement, out.decode(errors="replace")))
        return out

    def value(self, expression):
        self.type('printf("=v=%%d=\\n", %s)' % expression)
        m, _ = self.expect(rb"=v=(-?\d+)=")
        return int(m.group(1))

    def wait(self, seconds):
        """Sits at the prompt without typing, keeping the terminal drained."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self._read(end - time.monotonic())

    def wait_exit(self, seconds=15):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = status
                return os.waitstatus_to_exitcode(status)
            try:
                self._read(0.1)
            except Failure:
                pass
        raise Failure("Octave did not exit")

    def interrupt(self, statement, after=1.0, limit=60.0):
        """Types a statement that blocks, presses Ctrl-C `after` seconds
        later and returns the seconds until the prompt is back. Fails when
        the statement ended before Ctrl-C or no prompt came within `limit`."""
        self.type(statement)
        end = time.monotonic() + after
        while time.monotonic() < end:
            self._read(end - time.monotonic())
        if PROMPT.search(self.pending):
            raise Failure("%s: ended before Ctrl-C" % statement)
        self.pending = b""
        os.write(self.fd, b"\x03")
        pressed = time.monotonic()
        end = pressed + limit
        while not PROMPT.search(self.pending):
            if not self._read(end - time.monotonic()) and time.monotonic() >= end:
                raise Failure("%s: no prompt %.0f s after Ctrl-C" % (statement, limit))
        took = time.monotonic() - pressed
        self.pending = b""
        return took

    def close(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except OSError:
                pass
        os.close(self.fd)


def check(condition, message):
    if not condition:
        raise Failure(message)
