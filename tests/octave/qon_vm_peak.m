function kib = qon_vm_peak (field)
  % A memory figure of this process from /proc/self/status, in KiB: the
  % peak of its address space by default, or FIELD (e.g. "VmRSS").
  if (nargin < 1)
    field = "VmPeak";
  end
  status = fileread ("/proc/self/status");
  kib = str2double (regexp (status, [field ":\\s*(\\d+)"], "tokens", "once"){1});
end
