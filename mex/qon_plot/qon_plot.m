% QON_PLOT  Plot a recording: its variables against time, one subplot per unit.
%
%   h = qon_plot(s)
%   h = qon_plot(file)
%
%   Draws the recording S, a struct as qon_load returns it, or the file
%   that qon_load reads, in a new figure, and returns the figure's handle.
%
%     - The x axis is time in seconds: the field time when S has one (a
%       value per frame), else the frame index (from 0) times dt. A struct
%       with neither is drawn against the frame index.
%     - One subplot per unit, in the order the variables come: variables
%       that share a unit share an axes, whose y label is the unit; a
%       variable without a unit has an axes of its own, labelled with its
%       name.
%     - Every line is labelled with its variable's name (its DisplayName,
%       and the legend of its axes).
%     - The recording's title (or, when it has none, its file name) is
%       the title above the first subplot and the figure's name.
%
%   S needs the fields names (a cell of texts, or a character matrix whose
%   rows are the names) and values (frames x variables); units, title,
%   file, dt and time are used when they are there.
%
%   Without a display (Octave with no window system, as in octave-cli or
%   with DISPLAY unset) the figure is made invisible and drawn by the
%   toolkit that works there (gnuplot), so it can still be printed:
%     h = qon_plot('walk.txt');
%     print(h, 'walk.png', '-dpng');   % -dpng needs Ghostscript (gs)
%     close(h);
%   With a display the figure shows as any other.
%
%   Errors (the message starts with 'qon_plot: '), by identifier:
%     qon:plot:usage    not one input, or an input that is neither one
%                       recording nor a file name, or a recording without
%                       names and values of one column each
%   and qon_load's errors for a file it cannot read.
%
%   Example:
%     s = qon_load('walk.txt');
%     h = qon_plot(s);
%     print(h, 'walk.png', '-dpng');
%
%   See also QON_LOAD, QON_SAVE.
function h = qon_plot (varargin)
  % Any other count of inputs is refused with the command's own error.
  if (nargin != 1)
    usage_error ("one recording (a struct from qon_load) or a file name");
  end
  s = varargin{1};
  if (ischar (s) && isrow (s))
    s = qon_load (s);
  end
  if (! isstruct (s) || numel (s) != 1)
    usage_error ("s must be one recording (a 1x1 struct from qon_load) or a file name");
  end
  [names, values, units] = variables_of (s);
  [t, axis_name] = time_of (s, rows (values));
  name = title_of (s);

  % Hidden, a figure that no display shows is still drawn, and printed.
  warnings = warning ("off", "Octave:gnuplot-graphics");
  restore = onCleanup (@() warning (warnings));
  if (can_show ())
    h = figure ("name", name, "numbertitle", "off");
  else
    h = figure ("visible", "off", "name", name, "numbertitle", "off");
  end

  groups = unit_groups (units);
  count = max (numel (groups), 1);
  for g = 1:count
    ax = subplot (count, 1, g);
    if (g <= numel (groups))
      draw_group (ax, t, values, names, units, groups{g});
    end
    grid (ax, "on");
    if (g == 1)
      title (ax, name, "interpreter", "none");
    end
    if (g == count)
      xlabel (ax, axis_name);
    end
  end
end

function usage_error (why)
  error ("qon:plot:usage", "qon_plot: %s\nUsage: h = qon_plot(s) or h = qon_plot(file)", why);
end

% The names as a cell column, the values, and a unit per name ('' for none).
function [names, values, units] = variables_of (s)
  if (! isfield (s, "names") || ! isfield (s, "values"))
    usage_error ("the recording needs the fields names and values");
  end
  names = s.names;
  if (ischar (names))
    names = cellstr (names);
  end
  values = s.values;
  if (! iscellstr (names) || ! isnumeric (values) || ! ismatrix (values) ...
      || columns (values) != numel (names))
    usage_error ("names must be texts, and values a matrix with one column per name");
  end
  names = names(:);
  units = repmat ({""}, numel (names), 1);
  if (isfield (s, "units") && iscellstr (s.units) && numel (s.units) == numel (names))
    units = strtrim (s.units(:));
  end
end

% The frame times: s.time when it gives one per frame, else frame x dt.
function [t, axis_name] = time_of (s, frames)
  axis_name = "time (s)";
  if (isfield (s, "time") && isnumeric (s.time) && numel (s.time) == frames)
    t = double (s.time(:));
  elseif (isfield (s, "dt") && isnumeric (s.dt) && isscalar (s.dt))
    t = (0:frames - 1)' * double (s.dt);
  else
    t = (0:frames - 1)';
    axis_name = "frame";
  end
end

function name = title_of (s)
  name = "";
  for field = {"title", "file"}
    if (isfield (s, field{1}) && ischar (s.(field{1})) && ! isempty (s.(field{1})))
      name = s.(field{1});
      return;
    end
  end
end

% The variables of each axes, in the order they come: one group per unit,
% and one of its own for each variable without one.
function groups = unit_groups (units)
  groups = {};
  seen = {};
  for k = 1:numel (units)
    if (isempty (units{k}))
      groups{end+1} = k;
      seen{end+1} = "";
      continue;
    end
    g = find (strcmp (seen, units{k}), 1);
    if (isempty (g))
      groups{end+1} = k;
      seen{end+1} = units{k};
    else
      groups{g}(end+1) = k;
    end
  end
end

function draw_group (ax, t, values, names, units, members)
  y = values(:, members);
  if (isempty (t))
    % Without frames, the lines are there all the same, and named.
    t = NaN;
    y = NaN (1, numel (members));
  end
  drawn = plot (ax, t, y);
  for k = 1:numel (members)
    set (drawn(k), "displayname", names{members(k)});
  end
  legend (ax, names(members), "interpreter", "none");
  if (isempty (units{members(1)}))
    ylabel (ax, names{members(1)}, "interpreter", "none");
  else
    ylabel (ax, units{members(1)}, "interpreter", "none");
  end
end

% Whether a figure can be shown: Octave without a window system has no
% display to show it on.
function yes = can_show ()
  if (exist ("have_window_system"))
    yes = have_window_system ();
  else
    yes = usejava ("awt");
  end
end
