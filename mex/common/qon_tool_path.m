function p = qon_tool_path(name)
% QON_TOOL_PATH  Where the reference tools of the toolbox are.
%
%   p = qon_tool_path(name)
%       The full path of the reference tool NAME: 'qon_acceptor' (an
%       acceptor of send pipes), 'qon_datalog_server' (a data-log server)
%       or 'qon_dataset' (shows and converts dataset files). The tools
%       come with the commands: from an installed package they are in its
%       bin folder, from a build in the build's bin folder beside the
%       toolbox folder. Run a tool with --help for its options.
%
%   p = qon_tool_path()
%       The folder that holds the tools.
%
%   Errors (identifier qon:tool_path):
%     'no reference tool is called NAME; the tools are qon_acceptor, ...'
%     'the reference tool NAME is not in FOLDER (is the toolbox built?)'
%
%   Example: an acceptor on any free port, told to end after one pipe.
%     file = [tempname() '.port'];
%     system([qon_tool_path('qon_acceptor') ' --port 0 --port-file ' file ...
%             ' --exit-after-pipes 1 --no-stdin > /dev/null &']);
%     pause(0.5);                                    % until it listens
%     port = str2double(fileread(file));
%     qon_sendpipe('open', sprintf('127.0.0.1,%d', port - 2050), 'm', 'i', 'x');
%     qon_sendpipe('send', 1, 0);
%     qon_sendpipe('close');
%
%   See also QON_SENDPIPE, DATALOG_CLIENT, QON_DEMO.

  tools = {'qon_acceptor', 'qon_datalog_server', 'qon_dataset'};
  here = fileparts(mfilename('fullpath'));
  % An installed package has bin/ beside the commands; a build has its
  % bin/ beside the toolbox folder.
  folder = fullfile(here, 'bin');
  if ~isfolder(folder)
    folder = fullfile(fileparts(here), 'bin');
  end
  if nargin < 1
    p = folder;
    return;
  end
  if ~ischar(name) || ~any(strcmp(name, tools))
    if ~ischar(name) || size(name, 1) > 1
      name = class(name);
    end
    error('qon:tool_path', 'no reference tool is called %s; the tools are %s', ...
          name, strjoin(tools, ', '));
  end
  p = fullfile(folder, name);
  if ispc()
    p = [p '.exe'];
  end
  if ~exist(p, 'file')
    error('qon:tool_path', 'the reference tool %s is not in %s (is the toolbox built?)', name, folder);
  end
end
