function [early, late] = qon_long_run (call, count)
  % Calls CALL COUNT times in this session; the process's resident memory
  % (KiB) after the first thousand calls and after the last.
  for k = 1:1000
    call ();
  end
  early = qon_vm_peak ("VmRSS");
  for k = 1001:count
    call ();
  end
  late = qon_vm_peak ("VmRSS");
  printf ("resident memory after 1000 calls %d KiB, after %d calls %d KiB\n", early, count, late);
end
