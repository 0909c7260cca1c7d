% qon_sendpipe: 100,000 frames in one session hold the memory; pipes
% opened and closed, refused or lost leave no descriptor behind.

%!test
%! qon_sendpipe_reset ();
%! acc = qon_acceptor_start ();
%! unwind_protect
%!   qon_sendpipe (100, acc.host, "M", "I", ["a"; "b"; "c"]);
%!   frame = [1; -2.5; 3];
%!   [early, late] = qon_long_run (@() qon_sendpipe (200, frame, 0), 100000);
%!   assert (late <= 1.1 * early);
%!   qon_sendpipe (300, 0);
%!   qon_acceptor_wait (acc, "closed after 100000 data packets");
%! unwind_protect_cleanup
%!   qon_sendpipe_reset ();
%!   qon_acceptor_stop (acc);
%! end_unwind_protect

%!test
%! qon_sendpipe_reset ();
%! acc = qon_acceptor_start ();
%! closing = qon_acceptor_start ("--close-after", "1");
%! unwind_protect
%!   before = qon_open_descriptors ();
%!   for k = 1:100
%!     qon_sendpipe (100, acc.host, "M", "I", "v");
%!     qon_sendpipe (200, k, 0);
%!     qon_sendpipe (300, 0);
%!   end
%!   qon_acceptor_wait (acc, "pipe 100: closed after 1 data packets");
%!   assert (qon_open_descriptors (), before);
%!   ## Refused: nothing listens on port 1.
%!   for k = 1:100
%!     try
%!       qon_sendpipe (150, "127.0.0.1,-2049", "M", "I");
%!     catch
%!     end
%!   end
%!   assert (qon_open_descriptors (), before);
%!   ## Lost: the acceptor closes each pipe after its first packet.
%!   for k = 1:100
%!     qon_sendpipe (150, closing.host, "M", "I");
%!     qon_sendpipe (250, 0, k);
%!     try
%!       qon_sendpipe (200, 1, 0);
%!       ## The close comes when the acceptor gets to it: a busy machine
%!       ## may take a while.
%!       for j = 1:5000
%!         qon_sendpipe (400);
%!         pause (0.001);
%!       end
%!       error ("pipe %d was not lost", k);
%!     catch err
%!       assert (any (strcmp (err.message, {"qon_sendpipe: Error sending on pipe.", ...
%!                                          "qon_sendpipe: Error polling on pipe."})), err.message);
%!     end
%!     qon_sendpipe (300, 0);
%!   end
%!   assert (qon_open_descriptors (), before);
%! unwind_protect_cleanup
%!   qon_sendpipe_reset ();
%!   qon_acceptor_stop (acc);
%!   qon_acceptor_stop (closing);
%! end_unwind_protect
