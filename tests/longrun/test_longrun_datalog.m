% datalog_client: 100,000 gets in one session hold the memory;
% connections made, replaced, refused and ended leave no descriptor behind.

%!shared pid, host
%! [pid, host] = qon_datalog_server ("x:float:4", "y:int:count");

%!test
%! evalc ("datalog_client ('connect', host)");
%! evalc ("datalog_client ('record', 1, 1); datalog_client ('record', 2, 1);");
%! [early, late] = qon_long_run (@() datalog_client ("get"), 100000);
%! assert (late <= 1.1 * early);
%! assert (datalog_client ("get"), [4; 100001]);

%!test
%! datalog_client ("disconnect");
%! before = qon_open_descriptors ();
%! for k = 1:100
%!   evalc ("datalog_client ('connect', host)");
%! end
%! datalog_client ("disconnect");
%! assert (qon_open_descriptors (), before);
%! nowhere = qon_loopback_address ();
%! for k = 1:100
%!   evalc ("datalog_client ('connect', host)");
%!   evalc ("datalog_client ('record', 1, 1)");
%!   datalog_client ("get");
%!   datalog_client ("disconnect");
%!   evalc ("datalog_client ('connect', nowhere)");
%! end
%! assert (qon_open_descriptors (), before);

%!test
%! datalog_client ("disconnect");
%! kill (pid, 15);
