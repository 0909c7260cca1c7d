% make demo (examples/demo.sh) runs this script in Octave without a window
% system, with the reference peers it started and the toolbox folder in the
% environment (QON_TOOLBOX and the QON_DEMO_* settings that qon_demo
% describes). The demo itself is qon_demo, which runs from an installed
% package too.
toolbox = getenv ("QON_TOOLBOX");
if (! isempty (toolbox))
  addpath (toolbox);
end
qon_demo ();
