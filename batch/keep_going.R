# -----------------------------------
# Keep going: a pedigree that the Kestrova package refuses to build or to
# draw is reported and drawn as far as possible, and the script goes on.
.keepGoing <- new.env()
png <- function(filename = "Rplot%03d.png", ...) {
  .keepGoing$picture <- filename
  grDevices::png(filename, ...)
}
KestrovaPedigree <- function(id, dadid, momid, sex, ...) {
  persons <- list(id = id, sex = sex, linked = any(!is.na(c(dadid, momid))))
  tryCatch(structure(Kestrova::KestrovaPedigree(id = id, dadid = dadid,
      momid = momid, sex = sex, ...), keepGoing.persons = persons),
    error = function(e) structure(list(persons = persons,
      reason = conditionMessage(e)), class = "keepGoingRefused"))
}
plot <- function(x, ...) {
  if (inherits(x, "keepGoingRefused"))
    return(.keepGoing$refused(x$persons, x$reason, FALSE, ...))
  persons <- attr(x, "keepGoing.persons")
  if (is.null(persons)) return(graphics::plot(x, ...))
  tryCatch(graphics::plot(x, ...), error = function(e)
    .keepGoing$refused(persons, conditionMessage(e), TRUE, ...))
}
.keepGoing$refused <- function(persons, reason, built, affected = 0,
    col = 1, cex = 1, mar = c(4, 2, 4, 2), angle = 45, density = 25, ...) {
  message("Kestrova refused the pedigree of \"", .keepGoing$picture,
          "\": ", reason)
  par(mar = mar)
  plot.new()
  n <- length(persons$id)
  if (!built || persons$linked || n == 0) {
    plot.window(c(0, 1), c(0, 1))
    text(0.5, 0.5, paste(strwrap(reason, 50), collapse = "\n"))
    return(invisible(NULL))
  }
  plot.window((n + 1) / 2 + c(-1, 1) * max(n, 4) / 2, c(-2, 2), asp = 1)
  affected <- rep_len(affected, n)
  col <- rep_len(col, n)
  male <- tolower(persons$sex) %in% c("male", "m", "1")
  turn <- seq(0, 2 * pi, length.out = 49)[-49]
  for (i in seq_len(n)) {
    px <- i + 0.3 * if (male[i]) c(-1, 1, 1, -1) else cos(turn)
    py <- 0.3 * if (male[i]) c(-1, -1, 1, 1) else sin(turn)
    polygon(px, py, border = col[i])
    if (affected[i] != 0)
      polygon(px, py, border = col[i], col = col[i], angle = angle,
              density = density)
    text(i, -0.3, persons$id[i], pos = 1, cex = cex)
  }
  invisible(NULL)
}
