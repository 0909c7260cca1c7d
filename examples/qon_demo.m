% The main job end to end, as a user would run it from Octave.
%   examples/demo.sh runs this with the modules of a build on the path.
function qon_demo (root)
  recording = fullfile (root, "examples", "walk.txt");
  [dt, model, individual, names, values] = qon_read_dataset (recording);
  printf ("\nRead %s: model %s, individual %s, %d frames of %d variables at %g s\n", ...
          recording, model, individual, rows (values), rows (names), dt);
  for k = 1:rows (names)
    printf ("  %-12s min %9.4f  max %9.4f\n", strtrim (names(k, :)), min (values(:, k)), max (values(:, k)));
  end
end
