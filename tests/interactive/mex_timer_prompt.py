#!/usr/bin/env python3
"""mex_timer at an interactive Octave prompt, and Ctrl-C during its waits.

Octave runs on a pseudo-terminal, as when a user types at it: ticks come
while the prompt waits for input, and Ctrl-C is a key press. Each check
types statements, waits at the prompt without typing, and reads values
back. The timing bounds are loose on purpose: they tell a timer that ticks
at its period from one that does not tick, ticks at the wrong rate or never
stops, and a prompt that comes back after Ctrl-C from one that does not.

usage: mex_timer_prompt.py OCTAVE TOOLBOX_DIR
"""
import os
import re
import sys
import tempfile
import time

from octave_pty import Failure, Octave


def check(condition, message):
    if not condition:
        raise Failure(message)


def ticks_fit_the_period(o):
    """A timer counts at its period; SetCallBack retargets it; KillTimer
    stops it and the count stays still."""
    period = 0.1
    started = time.monotonic()
    o.run("n = 0; m = 0; id = mex_timer('SetTimer', 100, 'n = n + 1;');")
    ran = time.monotonic()
    o.wait(1.5)
    waited = time.monotonic()
    n = o.value("n")
    read = time.monotonic()
    most = (read - started) / period + 1
    least = 0.5 * (waited - ran) / period - 1
    check(least <= n <= most, "%d ticks in %.2f s of a 100 ms timer" % (n, waited - ran))

    o.run("n1 = n; r = mex_timer('SetCallBack', id, 'm = m + 1;');")
    check(o.value("r") == o.value("id"), "SetCallBack did not return the id")
    o.wait(1.0)
    check(o.value("n") == o.value("n1"), "the old text still ran after SetCallBack")
    m = o.value("m")
    check(m >= 3, "the new text ran %d times in 1 s" % m)

    o.run("k = mex_timer('KillTimer', id); m1 = m;")
    check(o.value("k") == 1, "KillTimer of a running timer did not return 1")
    o.wait(0.6)
    check(o.value("m") == o.value("m1"), "the count moved after KillTimer")


def table_rules_with_ticks(o):
    # A text that stops its own timer runs once.
    o.run("s = 0; sid = mex_timer('SetTimer', 20, 's = s + 1; mex_timer(''KillTimer'', sid);');")
    o.wait(0.5)
    check(o.value("s") == 1, "a self-stopping text ran %d times" % o.value("s"))
    check(o.value("mex_timer('KillTimer', sid)") == 0, "the self-stopped timer was still in the table")

    # Long texts run whole, however long: each tick adds what both ends of
    # the text add, and a text whose first 255 characters are another
    # command runs as itself.
    long_texts = [
        # (variable, text, what one tick adds, the text's length)
        ("c", "['c = c + 1;', blanks(245), 'c = c + 100;', blanks(33)]", 101, 300),
        ("d", "[blanks(250), 'd = d + 123456;']", 123456, 265),
        ("f", "['f = f + 1;', blanks(20000), 'f = f + 1000;']", 1001, 20023),
    ]
    for name, text, step, length in long_texts:
        o.run("%s = 0; t = %s;" % (name, text))
        check(o.value("numel(t)") == length, "the text for %s is not %d characters" % (name, length))
        o.run("lid = mex_timer('SetTimer', 50, t);")
        o.wait(0.4)
        o.run("mex_timer('KillTimer', lid);")
        n = o.value(name)
        check(n >= step and n % step == 0, "a %d-character text counted %s to %d" % (length, name, n))
    # SetCallBack keeps its text whole too.
    o.run("g = 0; gid = mex_timer('SetTimer', 50, '');"
          " mex_timer('SetCallBack', gid, [blanks(300), 'g = g + 7;']);")
    o.wait(0.4)
    o.run("mex_timer('KillTimer', gid);")
    g = o.value("g")
    check(g >= 7 and g % 7 == 0, "the text given by SetCallBack counted to %d" % g)

    # An empty text ticks and evaluates nothing; the timer keeps running.
    o.run("eid = mex_timer('SetTimer', 20, '');")
    o.wait(0.3)
    check(o.value("mex_timer('KillTimer', eid)") == 1, "the empty-text timer stopped running")

    # A text that fails does not stop its timer; its first failure is
    # reported at the prompt, once.
    mark = len(o.transcript)
    o.run("e = 0; xid = mex_timer('SetTimer', 50, 'e = e + 1; error(''boom'');');")
    o.wait(0.6)
    o.run("mex_timer('KillTimer', xid);")
    check(o.value("e") >= 3, "a failing text ran only %d times" % o.value("e"))
    said = o.transcript[mark:]
    reported = said.count(b"warning: mex_timer: the text of timer ")
    check(reported == 1 and b"are not reported): boom" in said,
          "a failing text was reported %d times at the prompt" % reported)


def clear_stops_every_timer(o):
    o.run("q = 0; for i = 1:4, mex_timer('SetTimer', 20, 'q = q + 1;'); end")
    o.wait(0.3)
    check(o.value("q") > 0, "the timers did not tick before the clear")
    o.run("clear mex_timer; q1 = q;")
    o.wait(0.6)
    check(o.value("q") == o.value("q1"), "a timer ticked after clear mex_timer")
    check(o.value("mex_timer('KillTimer')") == 0, "timers survived the clear")


def a_text_may_clear_the_command(o):
    o.run("w = 0; mex_timer('SetTimer', 20, 'w = w + 1; clear mex_timer'); "
          "mex_timer('SetTimer', 20, 'w = w + 1;');")
    o.wait(0.5)
    check(o.value("w") == 1, "after a text cleared the command, %d texts ran" % o.value("w"))
    check(o.value("mex_timer('KillTimer')") == 0, "timers survived the clear")
    o.run("v = 0; vid = mex_timer('SetTimer', 20, 'v = v + 1;');")
    o.wait(0.3)
    check(o.value("v") > 0, "a timer started after the reload did not tick")
    o.run("mex_timer('KillTimer', vid);")


# Seconds within which the prompt must be back after Ctrl-C: a fraction of
# a second on an idle machine, more on a loaded one.
PROMPT_LIMIT = 5.0


def ctrl_c_ends_waits_with_ticks(o):
    """Ctrl-C ends mex_timer('Wait') and a pause while ticks run, also when
    it lands inside a tick's own text; the prompt comes back without an
    error, and the timers tick on at the prompt."""
    o.run("w = 0; wid = mex_timer('SetTimer', 50, 'w = w + 1;');")
    waits = [
        # (statement, what it is)
        ("mex_timer('Wait', 60);", "a Wait of 60 s"),
        ("mex_timer('Wait', Inf);", "a Wait without end"),
        ("pause(60);", "a pause of 60 s"),
        ("for k = 1:1e6, mex_timer('Wait', 0.01); end", "a loop of short Waits"),
    ]
    for statement, what in waits:
        o.run("w0 = w;")
        mark = len(o.transcript)
        took = o.interrupt(statement, after=1.0, limit=30)
        check(took < PROMPT_LIMIT, "%s: the prompt came back %.2f s after Ctrl-C" % (what, took))
        check(b"error:" not in o.transcript[mark:], "%s: Ctrl-C printed an error" % what)
        check(o.value("w - w0") >= 5, "%s: %d ticks in a second" % (what, o.value("w - w0")))
        check(o.value("1 + 1") == 2, "%s: the session does not answer" % what)

    # Ctrl-C while a tick's text runs (a text that counts for 0.4 s).
    o.run("mex_timer('KillTimer', wid); b = 0;"
          " bid = mex_timer('SetTimer', 20, 'b = b + 1; t0 = tic; while toc(t0) < 0.4, end');")
    for statement, what in [("mex_timer('Wait', 60);", "a Wait"), ("pause(60);", "a pause")]:
        mark = len(o.transcript)
        took = o.interrupt(statement, after=1.1, limit=30)
        check(took < PROMPT_LIMIT, "%s in a busy tick: the prompt came back %.2f s after Ctrl-C" % (what, took))
        check(b"error:" not in o.transcript[mark:], "%s in a busy tick: Ctrl-C printed an error" % what)
        check(o.value("1 + 1") == 2, "%s in a busy tick: the session does not answer" % what)
    o.run("mex_timer('KillTimer', bid); w = 0; wid = mex_timer('SetTimer', 50, 'w = w + 1;');")
    o.wait(0.6)
    check(o.value("w") >= 3, "after the interrupts the timer ticked %d times at the prompt" % o.value("w"))
    o.run("mex_timer('KillTimer');")


def exit_with_timers_running(o):
    o.run("mex_timer('SetTimer', 20, 'u = 1;'); mex_timer('SetTimer', 30, '');")
    o.wait(0.2)
    o.type("exit")
    code = o.wait_exit()
    check(code == 0, "Octave exited with %d" % code)


def a_text_may_exit(o):
    o.run("mex_timer('SetTimer', 20, 'exit(3)');")
    code = o.wait_exit()
    check(code == 3, "Octave exited with %d" % code)


CHECKS = [
    # (check, ends the session)
    (ticks_fit_the_period, False),
    (table_rules_with_ticks, False),
    (clear_stops_every_timer, False),
    (ctrl_c_ends_waits_with_ticks, False),
    (a_text_may_clear_the_command, False),
    (exit_with_timers_running, True),
    (a_text_may_exit, True),
]

CRASH = re.compile(rb"panic|segmentation|abort|core dumped", re.I)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    octave, toolbox = sys.argv[1], sys.argv[2]
    passed = failed = 0
    with tempfile.TemporaryDirectory() as workdir:
        session = None
        for fn, ends in CHECKS:
            if session is None:
                session = Octave(octave, toolbox, workdir)
            try:
                fn(session)
                crash = CRASH.search(session.transcript)
                check(not crash, "Octave reported %r" % (crash.group(0) if crash else b""))
                passed += 1
                print("ok   %s" % fn.__name__)
            except Failure as e:
                failed += 1
                print("FAIL %s: %s" % (fn.__name__, e))
                print(session.transcript[-2000:].decode(errors="replace"))
                ends = True
            if ends:
                session.close()
                session = None
        if session is not None:
            session.type("exit")
            try:
                session.wait_exit()
            except Failure as e:
                failed += 1
                print("FAIL exit: %s" % e)
            session.close()
    print("%d passed, %d failed" % (passed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
