#!/usr/bin/env python3
"""Ctrl-C ends every wait of datalog_client at an interactive Octave.

Octave runs on a pseudo-terminal, as when a user types at it, with the
client's time-out set to Inf so that only Ctrl-C can end a wait on a
server that stays silent. For each such server the prompt must come back
soon after Ctrl-C (the goal is half a second; the check allows 5 s for a
loaded machine), the connection must be down, and the session must work
on: a connect to the reference data-log server and a get.

usage: datalog_interrupt.py OCTAVE TOOLBOX_DIR HELPERS_DIR
  (HELPERS_DIR: tests/octave; QON_BIN in the environment names the folder
  of the reference server)
"""
import re
import sys
import tempfile

from octave_pty import Failure, Octave, check

# Seconds from Ctrl-C to the prompt that count as a pass on a loaded
# machine; the figures are printed.
LIMIT = 5.0


def session_works(o):
    """The reference server serves as ever after an interrupted wait."""
    o.run("[spid, shost] = qon_datalog_server('x:float:4', 'y:int:-3');")
    try:
        o.run("evalc('datalog_client(''connect'', shost)'); evalc('datalog_client(''record'', 2, 1)');")
        o.run("[v, f] = datalog_client('get');")
        check(o.value("isequal(v, [0; -3]) && f") == 1, "get from the reference server failed")
    finally:
        o.run("datalog_client('disconnect'); kill(spid, 15);")


def interrupted(o, scenario, prepare, statement):
    """Starts the hostile SCENARIO, runs PREPARE, then STATEMENT, which
    must wait until Ctrl-C; returns the seconds to the prompt."""
    o.run("peer = qon_hostile_start('datalog', '%s');" % scenario)
    try:
        if prepare:
            o.run(prepare)
        mark = len(o.transcript)
        took = o.interrupt(statement, after=1.0, limit=60.0)
        # Octave ends the call as on any Ctrl-C: no error of the command's.
        out = o.transcript[mark:]
        check(not re.search(rb"error: ", out), "an error after Ctrl-C: %r" % out)
        return took
    finally:
        o.run("datalog_client('disconnect'); qon_hostile_stop(peer);")


def connect_never_answered(o):
    """A server that accepts and never sends the variable list."""
    return interrupted(o, "never-answer", None, "datalog_client('connect', peer.host)")


def connect_never_made(o):
    """A server whose queue is full: the connection is never made."""
    return interrupted(o, "full-backlog", None, "datalog_client('connect', peer.host)")


def get_case(scenario):
    def run(o):
        prepare = ("evalc('datalog_client(''connect'', peer.host)'); "
                   "evalc('datalog_client(''record'', 1, 1); datalog_client(''record'', 2, 1)'); "
                   "[v0, f0] = datalog_client('get');")
        o.run("peer = qon_hostile_start('datalog', '%s');" % scenario)
        try:
            o.run(prepare)
            check(o.value("isequal(v0, [1.5; 2.5]) && f0") == 1, "the first get did not read fresh values")
            took = o.interrupt("[v1, f1] = datalog_client('get')", after=1.0, limit=60.0)
            # The interrupted get gave nothing back; the connection is down,
            # so the next get answers at once with the stale values.
            o.run("t = tic(); [v2, f2] = datalog_client('get'); t = toc(t);")
            check(o.value("exist('v1', 'var')") == 0, "the interrupted get returned values")
            check(o.value("isequal(v2, [1.5; 2.5]) && !f2") == 1, "the get after Ctrl-C did not give stale values")
            check(o.value("t < 0.5") == 1, "the get after Ctrl-C waited")
        finally:
            o.run("datalog_client('disconnect'); qon_hostile_stop(peer);")
        return took
    run.__name__ = "get_" + scenario.replace("-", "_")
    return run


CHECKS = [
    connect_never_answered,
    connect_never_made,
    get_case("answer-once"),
    get_case("stop-mid-frame"),
]

CRASH = re.compile(rb"panic|segmentation|abort|core dumped", re.I)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    octave, toolbox, helpers = sys.argv[1:]
    passed = failed = 0
    with tempfile.TemporaryDirectory() as workdir:
        session = None
        for fn in CHECKS:
            if session is None:
                session = Octave(octave, toolbox, workdir)
                session.run("addpath('%s'); datalog_client('timeout', Inf);" % helpers)
            try:
                took = fn(session)
                check(took < LIMIT, "the prompt came back %.2f s after Ctrl-C" % took)
                session_works(session)
                crash = CRASH.search(session.transcript)
                check(not crash, "Octave reported %r" % (crash.group(0) if crash else b""))
                passed += 1
                print("ok   %s: prompt back %.3f s after Ctrl-C" % (fn.__name__, took))
            except Failure as e:
                failed += 1
                print("FAIL %s: %s" % (fn.__name__, e))
                print(session.transcript[-2000:].decode(errors="replace"))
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
