function [pid, host] = qon_datalog_server (varargin)
  % Starts the reference data-log server in the background on port 5050 of
  % a loopback address of its own, with ARGS (variables and options), and
  % returns once it listens: its process id and the address. Stop it with
  % kill (pid, 15); it also stops by itself after five minutes.
  bin = fullfile (getenv ("QON_BIN"), "qon_datalog_server");
  args = "";
  for i = 1:numel (varargin)
    args = [args " '" varargin{i} "'"];
  end
  out = "";
  for attempt = 1:20
    host = qon_loopback_address ();
    [status, out] = system (sprintf ("'%s' --background --lifetime 300 --bind %s%s 2>&1", bin, host, args));
    if (status == 0)
      pid = str2double (out);
      return;
    end
  end
  error ("qon_datalog_server did not start: %s", out);
end
