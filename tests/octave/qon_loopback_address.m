function host = qon_loopback_address ()
  % A loopback address 127.x.y.z chosen at random, so that tests that need
  % a fixed port (the data-log command always uses 5050) run side by side.
  host = sprintf ("127.%d.%d.%d", randi (254, 1, 3));
end
