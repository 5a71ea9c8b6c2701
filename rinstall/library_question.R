# Asked of R at the start of a run: where it looks for packages, the
# folders its variables name that do not exist (yet), whose making would
# change the answer, and those that do, as written. Every path goes as the hex digits of its bytes, so that
# no name can break a line.
#
# It goes to R as one argument of Rscript -e: the program drops the lines
# that are comments and joins the others with a blank, so every statement
# ends with ";" and no line holds a comment after code. Single quotes
# only, for Windows' command lines.
local({
  h <- function(k, p) for (q in p[nzchar(p)]) cat('@quillfern-library', k,
    paste(as.character(charToRaw(q)), collapse = ''), '\n');
  h('home', R.home());
  h('lib', .libPaths());
  v <- unlist(strsplit(Sys.getenv(c('R_LIBS', 'R_LIBS_USER', 'R_LIBS_SITE')),
                       .Platform$path.sep, fixed = TRUE));
  v <- path.expand(v[nzchar(v) & v != 'NULL']);
  h('absent', v[!dir.exists(v)]);
  # The folders as the variables name them, before R resolves their links:
  # a link turned to another library changes the answer.
  h('written', unlist(lapply(v[dir.exists(v)], Sys.glob)));
  cat('@quillfern-library end\n')
})
