#!/usr/bin/env python3
"""Generates examples/walk.txt: a synthetic gait recording in the ASCII
column layout, with a yaw-roll-pitch triple, a knee angle in radians, a
quaternion and a force channel, sampled at 100 Hz.

    python3 examples/make_walk.py [OUT] [FRAMES]
"""
import math
import sys

out = sys.argv[1] if len(sys.argv) > 1 else "examples/walk.txt"
frames = int(sys.argv[2]) if len(sys.argv) > 2 else 600
dt = 0.01
stride = 1.1  # seconds per gait cycle

variables = [
    ("pelvis_rz", "rad", -0.3, 0.3),
    ("pelvis_rx", "rad", -0.2, 0.2),
    ("pelvis_ry", "rad", -0.2, 0.2),
    ("knee_angle", "rad", 0.0, 1.3),
    ("trunk_qx", "nounits", -1.0, 1.0),
    ("trunk_qy", "nounits", -1.0, 1.0),
    ("trunk_qz", "nounits", -1.0, 1.0),
    ("trunk_qw", "nounits", -1.0, 1.0),
    ("heel_force", "N", 0.0, 900.0),
]


def sample(name, t):
    phase = 2.0 * math.pi * t / stride
    if name == "pelvis_rz":
        return 0.12 * math.sin(phase)
    if name == "pelvis_rx":
        return 0.06 * math.sin(2.0 * phase + 0.4)
    if name == "pelvis_ry":
        return 0.08 * math.cos(phase) + 0.02
    if name == "knee_angle":
        return 0.55 - 0.5 * math.cos(phase) + 0.1 * math.sin(3.0 * phase)
    half = 0.5 * 0.15 * math.sin(phase)
    if name == "trunk_qx":
        return 0.0
    if name == "trunk_qy":
        return 0.0
    if name == "trunk_qz":
        return math.sin(half)
    if name == "trunk_qw":
        return math.cos(half)
    if name == "heel_force":
        c = (t / stride) % 1.0
        return 800.0 * math.sin(math.pi * c / 0.6) if c < 0.6 else 0.0
    raise ValueError(name)


with open(out, "w", newline="\n") as f:
    f.write("$BEGIN_HEADER\n$ASCII\n$COLUMN\n")
    f.write("$TITLE Treadmill walk, synthetic\n")
    f.write("$SOURCE make_walk.py\n$MODEL gait_model\n$INDIVIDUAL subject_07\n")
    f.write("$DT %g\n$N %d\n$NVAR %d\n" % (dt, frames, len(variables)))
    for name, units, lo, hi in variables:
        f.write("$VAR %s %s %g %g\n" % (name, units, lo, hi))
    f.write("$PARAM body_mass 72.5 kg\n$PARAM leg_length 0.92 m\n")
    f.write("$COMMENT generated for the examples and the demo\n")
    f.write("$END_HEADER\n")
    for name, _, _, _ in variables:
        f.write("$%s\n" % name)
        for k in range(frames):
            f.write("%.6g\n" % sample(name, k * dt))
