function qon_load_dump (list, out)
  % Writes what qon_load gives for each file named in the text file LIST
  % (one path a line) to OUT_<k>.json (texts, flags and the shape) and
  % OUT_<k>.bin (every number, as doubles, in a fixed order), k from 1.
  warning ("off", "qon:load:repaired");
  paths = strsplit (fileread (list), "\n");
  paths = paths(! cellfun (@isempty, paths));
  for k = 1:numel (paths)
    s = qon_load (paths{k});
    p = cell (numel (s.params), 1);
    for i = 1:numel (s.params)
      p{i} = {s.params(i).name, s.params(i).units, s.params(i).constant};
    end
    t = struct ("title", s.title, "when", s.when, "source", s.source, "model", s.model, ...
                "individual", s.individual, "layout", s.layout, "scrambled", s.scrambled, ...
                "names", {s.names}, "units", {s.units}, "params", {p}, "comments", {s.comments}, ...
                "repairs", {s.repairs}, "shape", size (s.values));
    f = fopen (sprintf ("%s_%d.json", out, k), "w");
    fputs (f, jsonencode (t));
    fclose (f);
    value = zeros (numel (s.params), 1);
    for i = 1:numel (s.params)
      value(i) = s.params(i).value;
    end
    f = fopen (sprintf ("%s_%d.bin", out, k), "w");
    fwrite (f, [s.dt; s.frames_declared; s.in_mark; s.out_mark; s.range(:); value; s.values(:); s.time], "double");
    fclose (f);
  end
end
