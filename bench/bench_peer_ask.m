function v = bench_peer_ask (peer, varargin)
  % Sends one request to a peer of bench_peer_start and gives the four
  % numbers of its answer, "SECONDS ROWS COLUMNS SUM" (NaN for a peer or
  % a method that is not there).
  v = NaN (4, 1);
  if (! isempty (peer.missing))
    return;
  end
  words = cellfun (@num2str, varargin, "uniformoutput", false);
  fputs (peer.in, [strjoin(words, " ") "\n"]);
  fflush (peer.in);
  answer = bench_peer_line (peer, 300);
  if (strncmp (answer, "missing", 7))
    return;
  end
  v = sscanf (answer, "%f");
  if (numel (v) != 4)
    error ("%s peer: %s", peer.name, answer);
  end
end
