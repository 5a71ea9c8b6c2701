# The pedigree constructor. It refuses what the real package refuses, and
# nothing else: ids that are not unique, a father who is not male, a mother
# who is not female, and parents that are not ids. A missing parent is NA.

KestrovaPedigree <- function(id, dadid, momid, sex) {
  id <- as.character(id)
  dadid <- as.character(dadid)
  momid <- as.character(momid)
  n <- length(id)
  if (length(dadid) != n || length(momid) != n || length(sex) != n) {
    stop(sprintf(paste("id, dadid, momid and sex must have one entry per",
                       "person: %d, %d, %d and %d entries"),
                 n, length(dadid), length(momid), length(sex)))
  }

  duplicates <- unique(id[duplicated(id)])
  if (length(duplicates) > 0) {
    stop("Duplicate subject ids: ", QuoteIds(duplicates))
  }

  father <- match(dadid, id)
  mother <- match(momid, id)
  strangers <- unique(c(dadid[!is.na(dadid) & is.na(father)],
                        momid[!is.na(momid) & is.na(mother)]))
  if (length(strangers) > 0) {
    stop("Parents that are not ids: ", QuoteIds(strangers))
  }

  sexCode <- SexCode(sex)
  notMale <- unique(dadid[!is.na(father) & sexCode[father] != 1L])
  if (length(notMale) > 0) {
    stop("dadid names persons who are not male: ", QuoteIds(notMale))
  }
  notFemale <- unique(momid[!is.na(mother) & sexCode[mother] != 2L])
  if (length(notFemale) > 0) {
    stop("momid names persons who are not female: ", QuoteIds(notFemale))
  }

  structure(list(id = id, father = father, mother = mother, sex = sexCode),
            class = "KestrovaPedigree")
}

print.KestrovaPedigree <- function(x, ...) {
  cat("Pedigree of", length(x$id), "persons\n")
  invisible(x)
}

# 1 male, 2 female, 3 unknown.
SexCode <- function(sex) {
  if (is.numeric(sex)) {
    code <- as.integer(sex)
  } else {
    word <- tolower(as.character(sex))
    code <- ifelse(word %in% c("male", "m"), 1L,
                   ifelse(word %in% c("female", "f"), 2L, 3L))
  }
  code[is.na(code) | !(code %in% 1:2)] <- 3L
  code
}

QuoteIds <- function(ids) {
  paste0("\"", ids, "\"", collapse = ", ")
}
