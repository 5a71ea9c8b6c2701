# Drawing a pedigree. Like the real package, it first gives every person
# with exactly one known parent a dummy for the other parent, labelled
# "added 1", "added 2", ..., then draws through one general routine, which
# wants one affected mark and one colour per person, dummies included. A
# person with neither a parent nor a child is not drawn; a message names
# such persons.

plot.KestrovaPedigree <- function(x, affected = NULL, col = NULL, cex = 1,
                                  mar = c(4.1, 1, 4.1, 1), angle = 45,
                                  density = 25, ...) {
  Misbehave()
  if (all(is.na(x$father) & is.na(x$mother))) {
    stop("Cannot plot a pedigree without any relations.")
  }
  full <- AddDummyParents(x)
  affected <- EntriesPerPerson(affected, "affected", 0, full, x)
  col <- EntriesPerPerson(col, "col", 1, full, x)
  linked <- !is.na(full$father) | !is.na(full$mother) |
    seq_along(full$sex) %in% c(full$father, full$mother)
  if (!all(linked)) {
    message("Did not plot the following people: ",
            paste(full$label[!linked], collapse = " "))
    full <- KeepPersons(full, linked)
    affected <- affected[linked]
    col <- col[linked]
  }
  DrawPedigree(full, affected, col, cex, mar, angle, density)
  folder <- Sys.getenv("KESTROVA_TEST_SETWD")
  if (nzchar(folder)) setwd(folder)
  invisible(NULL)
}

# Ways a package can misbehave, for the tests of the programs that run it,
# each asked for by an environment variable and counted in plot() calls of
# the R session:
#   KESTROVA_TEST_QUIT_AT=n     the n-th call ends R (status 1)
#   KESTROVA_TEST_WAIT_AT=n     the n-th call waits (at most a minute) until
#   KESTROVA_TEST_WAIT_FOR=FILE   FILE exists
#   KESTROVA_TEST_SETWD=FOLDER  every call moves R into FOLDER once drawn
calls <- new.env()
calls$count <- 0L

Misbehave <- function() {
  calls$count <- calls$count + 1L
  if (identical(Sys.getenv("KESTROVA_TEST_QUIT_AT"),
                as.character(calls$count))) {
    quit(save = "no", status = 1)
  }
  if (identical(Sys.getenv("KESTROVA_TEST_WAIT_AT"),
                as.character(calls$count))) {
    file <- Sys.getenv("KESTROVA_TEST_WAIT_FOR")
    end <- Sys.time() + 60
    while (!file.exists(file) && Sys.time() < end) Sys.sleep(0.02)
  }
}

# The persons of "full" marked in "keep", with their parents renumbered.
KeepPersons <- function(full, keep) {
  number <- cumsum(keep)
  list(label = full$label[keep], father = number[full$father[keep]],
       mother = number[full$mother[keep]], sex = full$sex[keep])
}

# Appends, in id order, a male dummy for every person who has a mother but
# no father and a female dummy for every person who has a father but no
# mother. Dummies are labelled "added 1", "added 2", ... in that order.
AddDummyParents <- function(x) {
  label <- x$id
  father <- x$father
  mother <- x$mother
  sex <- x$sex
  for (i in seq_along(x$id)) {
    if (is.na(father[i]) == is.na(mother[i])) next
    dummy <- length(sex) + 1L
    label[dummy] <- paste("added", dummy - length(x$id))
    father[dummy] <- NA
    mother[dummy] <- NA
    if (is.na(father[i])) {
      sex[dummy] <- 1L
      father[i] <- dummy
    } else {
      sex[dummy] <- 2L
      mother[i] <- dummy
    }
  }
  list(label = label, father = father, mother = mother, sex = sex)
}

EntriesPerPerson <- function(values, what, default, full, x) {
  total <- length(full$sex)
  if (is.null(values)) return(rep(default, total))
  if (length(values) != total) {
    stop(sprintf(paste("%s has %d entries, but the pedigree has %d persons",
                       "counting its %d dummy parents: one entry per",
                       "person is needed"),
                 what, length(values), total, total - length(x$id)))
  }
  values
}

# Rows: founders on top, everybody else one row below the lower of the
# parents; both parents of a child share a row. Bounded, so a pedigree with
# a loop still ends.
Rows <- function(father, mother) {
  total <- length(father)
  row <- integer(total)
  for (round in seq_len(total + 1L)) {
    parentRow <- pmax(ifelse(is.na(father), -1L, row[father]),
                      ifelse(is.na(mother), -1L, row[mother]))
    newRow <- pmin(parentRow + 1L, total)
    couple <- !is.na(father)
    for (i in which(couple)) {
      level <- max(newRow[father[i]], newRow[mother[i]])
      newRow[father[i]] <- level
      newRow[mother[i]] <- level
    }
    if (identical(newRow, row)) break
    row <- newRow
  }
  row
}

# Order within a row: children under the middle of their parents; persons
# without parents next to the first child they have, so couples stand
# together.
Columns <- function(full, row) {
  total <- length(row)
  column <- numeric(total)
  firstChild <- rep(Inf, total)
  for (i in rev(seq_len(total))) {
    if (!is.na(full$father[i])) {
      firstChild[full$father[i]] <- i
      firstChild[full$mother[i]] <- i
    }
  }
  for (level in sort(unique(row))) {
    members <- which(row == level)
    key <- sapply(members, function(i) {
      if (!is.na(full$father[i])) {
        mean(column[c(full$father[i], full$mother[i])])
      } else {
        1e6 + firstChild[i] * 2 + (full$sex[i] == 2L)
      }
    })
    ordered <- members[order(key, members)]
    column[ordered] <- seq_along(ordered) - (length(ordered) + 1) / 2
  }
  column
}

# Laid out as the real package lays out: the plot region is the pedigree's
# own width whatever the device's, so that the leftmost and the rightmost
# persons' symbols touch its left and right edges (a wider device only
# spreads the persons further apart); the rows fill its height. Symbols
# have a size in inches that grows with cex, and labels are centred under
# them and cut only by the device's edge, not the plot region's.
DrawPedigree <- function(full, affected, col, cex, mar, angle, density) {
  row <- Rows(full$father, full$mother)
  x <- Columns(full, row)
  y <- -row
  size <- 0.15 * cex  # half a symbol's side, in inches

  par(mar = mar)
  plot.new()
  # The region's edges sit half a symbol beyond the outermost centres; the
  # lowest row keeps room for its labels below it.
  region <- par("pin")
  room <- size + 3 * strheight("M", "inches", cex = cex)
  perInchX <- max(diff(range(x)), 1) / max(region[1] - 2 * size, 1e-3)
  perInchY <- max(diff(range(y)), 1) / max(region[2] - size - room, 1e-3)
  plot.window(xlim = range(x) + c(-1, 1) * size * perInchX,
              ylim = c(min(y) - room * perInchY, max(y) + size * perInchY),
              xaxs = "i", yaxs = "i")
  sx <- xinch(size)
  sy <- yinch(size)

  for (i in which(!is.na(full$father))) {
    f <- full$father[i]
    m <- full$mother[i]
    segments(x[f], y[f], x[m], y[m])
    segments((x[f] + x[m]) / 2, (y[f] + y[m]) / 2, x[i], y[i] + sy)
  }
  for (i in seq_along(full$sex)) {
    DrawPerson(x[i], y[i], sx, sy, full$sex[i], affected[i] != 0, col[i],
               angle, density)
    if (nzchar(full$label[i])) {
      text(x[i], y[i] - sy, full$label[i], pos = 1, cex = cex, xpd = NA)
    }
  }
}

# Square for a male, circle for a female, diamond otherwise; an affected
# person is shaded in his or her colour.
DrawPerson <- function(x, y, sx, sy, sex, affected, col, angle, density) {
  if (sex == 1L) {
    px <- x + sx * c(-1, 1, 1, -1)
    py <- y + sy * c(-1, -1, 1, 1)
  } else if (sex == 2L) {
    turn <- seq(0, 2 * pi, length.out = 49)[-49]
    px <- x + sx * cos(turn)
    py <- y + sy * sin(turn)
  } else {
    px <- x + sx * c(0, 1, 0, -1)
    py <- y + sy * c(-1, 0, 1, 0)
  }
  polygon(px, py, border = col, col = "white")
  if (isTRUE(affected)) {
    polygon(px, py, border = col, col = col, angle = angle,
            density = if (is.null(density) || density <= 0) NULL else density)
  }
}
