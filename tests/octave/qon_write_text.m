function path = qon_write_text (text, name)
  % Writes TEXT byte for byte to a new file in a fresh temporary folder.
  folder = tempname ();
  mkdir (folder);
  if (nargin < 2)
    name = "data.txt";
  end
  path = fullfile (folder, name);
  fid = fopen (path, "wb");
  fwrite (fid, text, "char");
  fclose (fid);
end
