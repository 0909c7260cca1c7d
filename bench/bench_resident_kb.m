function kb = bench_resident_kb (field)
  % A memory figure of this process from /proc/self/status, in KiB
  % ("VmRSS", "VmHWM").
  text = fileread ("/proc/self/status");
  kb = str2double (regexp (text, [field ":\\s*(\\d+)"], "tokens", "once"){1});
end
