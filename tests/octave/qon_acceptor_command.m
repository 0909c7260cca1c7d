function qon_acceptor_command (acc, line)
  % Types one command line on the acceptor's standard input.
  fputs (acc.in, [line "\n"]);
  fflush (acc.in);
end
