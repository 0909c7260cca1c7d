"""Recording.plot: the recording's variables against time, with matplotlib."""


def _groups(recording):
    """The columns of each unit, in the order the units first appear; a
    variable without a unit is a group of its own."""
    groups = {}
    for k, unit in enumerate(recording.units):
        groups.setdefault(unit if unit else ("", k), []).append(k)
    return list(groups.items())


def plot(recording, **figure_options):
    try:
        import matplotlib.pyplot as pyplot
    except ImportError as missing:
        raise ImportError("Recording.plot() needs matplotlib (Debian: python3-matplotlib): %s"
                          % missing) from None
    groups = _groups(recording)
    figure = pyplot.figure(**figure_options)
    axes = figure.subplots(max(len(groups), 1), 1, sharex=True, squeeze=False)[:, 0]
    times = recording.time
    for ax, (unit, columns) in zip(axes, groups):
        for k in columns:
            ax.plot(times, recording.values[:, k], label=recording.names[k])
        if isinstance(unit, str):
            ax.set_ylabel(unit)
        ax.legend(loc="upper right", fontsize="small")
    axes[-1].set_xlabel("time (s)")
    figure.suptitle(recording.title or recording.file or "")
    return figure
