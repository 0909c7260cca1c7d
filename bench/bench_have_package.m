function ok = bench_have_package (name)
  % Whether the peer's Octave package loads; a benchmark runs its own side
  % without it.
  try
    pkg ("load", name);
    ok = true;
  catch
    ok = false;
  end
end
