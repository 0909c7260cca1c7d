# A peer of the benchmarks that stays up between its reads: data.table's
# fread of a file of blank-separated numbers without a header. Each line
# on the standard input is "fread-all FILE" (all the machine's threads) or
# "fread-one FILE" (one thread); each answer is one line "SECONDS ROWS
# COLUMNS SUM", the seconds those of the read alone. The first line it
# prints is "ready", or "missing WHAT" when data.table cannot be loaded.
if (!suppressWarnings(suppressMessages(requireNamespace("data.table", quietly = TRUE)))) {
  cat("missing r-cran-data.table\n")
  quit(status = 0)
}
cat("ready\n")
flush(stdout())
input <- file("stdin", open = "r")
repeat {
  line <- readLines(input, n = 1)
  if (length(line) == 0) break
  space <- regexpr(" ", line, fixed = TRUE)
  method <- substr(line, 1, space - 1)
  path <- substr(line, space + 1, nchar(line))
  data.table::setDTthreads(if (method == "fread-one") 1L else 0L)
  start <- Sys.time()
  x <- data.table::fread(path, header = FALSE, sep = " ", showProgress = FALSE)
  seconds <- as.numeric(difftime(Sys.time(), start, units = "secs"))
  cat(sprintf("%.6f %d %d %.17g\n", seconds, nrow(x), ncol(x), sum(vapply(x, sum, 0))))
  flush(stdout())
  rm(x)
}
