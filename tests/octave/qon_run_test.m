function status = qon_run_test (name)
  % Runs the %!test blocks of one test file; the exit status for CTest.
  [n, nmax] = test (name, "normal", stdout);
  printf ("%s: %d of %d tests passed\n", name, n, nmax);
  status = (nmax == 0 || n != nmax);
end
