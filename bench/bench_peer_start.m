function peer = bench_peer_start (name, command, script, packages)
  % A peer process that answers one line per request. peer.missing says
  % why it is not there, or is empty; peer.lacks names a package without
  % which some of its methods are missing.
  peer = struct ("name", name, "in", -1, "out", -1, "pid", -1, "missing", "", "lacks", "");
  if (system (sprintf ("command -v '%s' >/dev/null 2>&1", command)) != 0)
    peer.missing = sprintf ("%s not found; Debian packages %s", command, packages);
    return;
  end
  [peer.in, peer.out, peer.pid] = popen2 (command, {script});
  first = bench_peer_line (peer, 120);
  if (strncmp (first, "ready", 5))
    peer.lacks = strtrim (first(6:end));
  else
    peer.missing = strtrim (regexprep (first, "^missing ", "Debian package "));
    bench_peer_stop (peer);
    peer.pid = -1;
  end
end
