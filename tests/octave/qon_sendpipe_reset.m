function qon_sendpipe_reset ()
  % Frees every slot, empties the request queue and sets the default
  % time-out back, so that each test starts from a freshly loaded command.
  qon_sendpipe ("timeout", 10);
  % Closing a free slot does nothing, so every slot is closed by number.
  for slot = 99:-1:0
    qon_sendpipe (300, slot);
  end
  while (qon_sendpipe (400))
  end
end
