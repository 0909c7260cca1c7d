function n = qon_open_descriptors ()
  % The number of descriptors this process has open.
  n = numel (dir ("/proc/self/fd"));
end
