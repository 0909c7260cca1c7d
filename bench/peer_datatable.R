# A peer of the benchmarks that stays up between its requests: data.table's
# fread of a file of blank-separated numbers without a header, and its
# fwrite of a matrix. Each line on the standard input is one of
#   fread-all FILE | fread-one FILE    read with all the machine's threads, or one
#   matrix FILE FRAMES VARS            take the matrix of little-endian floats, one
#                                      variable after another, as the one to write
#   fwrite-all FILE | fwrite-one FILE  write that matrix as blank-separated rows
# and each answer is one line "SECONDS ROWS COLUMNS SUM" (for a write, SUM
# is the bytes written), the seconds those of the read or the write alone:
# the garbage of the request before is collected first. The first line it
# prints is "ready", or "missing WHAT" when data.table cannot be loaded.
if (!suppressWarnings(suppressMessages(requireNamespace("data.table", quietly = TRUE)))) {
  cat("missing r-cran-data.table\n")
  quit(status = 0)
}
cat("ready\n")
flush(stdout())
input <- file("stdin", open = "r")
written <- NULL
repeat {
  line <- readLines(input, n = 1)
  if (length(line) == 0) break
  words <- strsplit(line, " ", fixed = TRUE)[[1]]
  method <- words[1]
  path <- words[2]
  if (method == "matrix") {
    frames <- as.integer(words[3])
    vars <- as.integer(words[4])
    con <- file(path, "rb")
    v <- readBin(con, "numeric", n = frames * vars, size = 4, endian = "little")
    close(con)
    written <- data.table::as.data.table(matrix(v, nrow = frames, ncol = vars))
    rm(v)
    invisible(gc())
    cat(sprintf("0 %d %d %.17g\n", frames, vars, sum(vapply(written, sum, 0))))
    flush(stdout())
    next
  }
  data.table::setDTthreads(if (method %in% c("fread-one", "fwrite-one")) 1L else 0L)
  invisible(gc())
  if (method %in% c("fwrite-all", "fwrite-one")) {
    start <- Sys.time()
    data.table::fwrite(written, path, sep = " ", col.names = FALSE, showProgress = FALSE)
    seconds <- as.numeric(difftime(Sys.time(), start, units = "secs"))
    cat(sprintf("%.6f %d %d %.17g\n", seconds, nrow(written), ncol(written), file.size(path)))
  } else {
    start <- Sys.time()
    x <- data.table::fread(path, header = FALSE, sep = " ", showProgress = FALSE)
    seconds <- as.numeric(difftime(Sys.time(), start, units = "secs"))
    cat(sprintf("%.6f %d %d %.17g\n", seconds, nrow(x), ncol(x), sum(vapply(x, sum, 0))))
    rm(x)
  }
  flush(stdout())
}
