function bench_line (label, a, b, ratio, goal, met)
  % Prints one figure: the samples of both sides as min/median/max, the
  % ratio of the medians, the goal and whether it is met. A and B are
  % structs with fields name, samples and unit. The lines that start with
  % "fig" are the results that bench/run.sh keeps.
  printf ("%-60s %s  %s  ratio %6.2f  goal %-10s %s\n", label, side (a), side (b), ratio, goal,
          ifelse_text (met, "met", "NOT MET"));
end

function t = side (s)
  v = sort (s.samples(:));
  t = sprintf ("%s %.4g/%.4g/%.4g %s", s.name, v(1), median (v), v(end), s.unit);
end

function t = ifelse_text (c, yes, no)
  if (c)
    t = yes;
  else
    t = no;
  end
end
