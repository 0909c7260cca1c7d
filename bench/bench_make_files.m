function bench_make_files (bench, folder, frames, vars, layouts)
  tool = fullfile (bench, "qon_bench_files");
  [status, out] = system (sprintf ("'%s' '%s' %d %d %s 2>&1", tool, folder, frames, vars, strjoin (layouts, " ")));
  if (status != 0)
    error ("qon_bench_files failed: %s", out);
  end
end
