#!/usr/bin/env python3
"""How closely mex_timer keeps its period at an idle Octave prompt.

Runs an interactive Octave on a pseudo-terminal, lets a 130 ms timer (and a
50 ms one) record the time of every tick while the prompt waits, and prints
the intervals' mean and worst error. For comparison, the same is done with
a timer made from Octave's own input event hook (add_input_event_hook),
which Octave polls at its default rate; the ratio of the mean errors,
mex_timer / hook, closes the report.

usage: mex_timer_period.py OCTAVE TOOLBOX_DIR [SECONDS]
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "interactive"))
from mex_timer_prompt import Octave  # noqa: E402


def intervals(o, name):
    """The intervals between the recorded ticks, in milliseconds."""
    o.run("d = 1000 * diff(%s);" % name)
    count = o.value("numel(d)")
    values = []
    for start in range(0, count, 50):
        stop = min(start + 50, count)
        o.type('printf("=i=%%s=\\n", sprintf("%%.3f ", d(%d:%d)))' % (start + 1, stop))
        m, _ = o.expect(rb"=i=([-0-9. ]*)=")
        values += [float(x) for x in m.group(1).split()]
    return values


def report(label, period, values):
    if not values:
        print("%-34s no ticks" % label)
        return
    errors = [abs(v - period) for v in values]
    mean = sum(values) / len(values)
    print("%-34s %4d intervals  mean %7.2f ms  mean |error| %6.2f ms  worst %6.2f ms"
          % (label, len(values), mean, sum(errors) / len(errors), max(errors)))
    return sum(errors) / len(errors)


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    octave, toolbox = sys.argv[1], sys.argv[2]
    seconds = float(sys.argv[3]) if len(sys.argv) == 4 else 5.0
    with tempfile.TemporaryDirectory() as workdir:
        o = Octave(octave, toolbox, workdir)
        o.run("t0 = tic; a = []; b = [];")
        o.run("ia = mex_timer('SetTimer', 130, 'a(end+1) = toc(t0);'); "
              "ib = mex_timer('SetTimer', 50, 'b(end+1) = toc(t0);');")
        o.wait(seconds)
        o.run("mex_timer('KillTimer');")
        ours = report("mex_timer, 130 ms", 130, intervals(o, "a"))
        report("mex_timer, 50 ms", 50, intervals(o, "b"))

        # A 130 ms timer on Octave's own input event hook.
        o.run("global h_t0 h_next h; h_t0 = tic; h_next = 0.13; h = [];")
        o.run("function hook_tick (), global h_t0 h_next h; "
              "t = toc (h_t0); if (t >= h_next), h(end+1) = t; h_next += 0.13; "
              "if (h_next <= t), h_next = t + 0.13; end, end, end")
        o.run("hid = add_input_event_hook (@hook_tick);")
        o.wait(seconds)
        o.run("remove_input_event_hook (hid);")
        theirs = report("add_input_event_hook, 130 ms", 130, intervals(o, "h"))
        if ours is not None and theirs:
            print("ratio of mean |error| qon / peer: %.3f (below 1: mex_timer keeps its period better)"
                  % (ours / theirs))
        o.type("exit")
        o.wait_exit()
        o.close()


if __name__ == "__main__":
    main()
