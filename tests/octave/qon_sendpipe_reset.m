function qon_sendpipe_reset ()
  % Frees every slot and empties the request queue, so that each test
  % starts from a freshly loaded command.
  % Closing a free slot does nothing, so every slot is closed by number.
  for slot = 99:-1:0
    qon_sendpipe (300, slot);
  end
  while (qon_sendpipe (400))
  end
end
