function bench_clear_peak ()
  % Writing 5 resets the peak (VmHWM) to the present resident size.
  fid = fopen (sprintf ("/proc/%d/clear_refs", getpid ()), "w");
  fputs (fid, "5");
  fclose (fid);
end
