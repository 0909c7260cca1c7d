function bench_goal_line (label, a, b, ratio, goal, test, missing)
  % A figure whose peer is not installed says so in place of its ratio.
  if (! isempty (missing) || all (isnan (b.samples)))
    printf ("%-60s peer unavailable (%s)  goal %-10s NOT MEASURED\n", label, missing, goal);
  else
    bench_line (label, a, b, ratio, goal, test (ratio));
  end
end
