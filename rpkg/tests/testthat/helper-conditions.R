# The classes of the package's conditions are a contract: callers catch one
# kind or all of them. So they are compared whole, in order; a check that
# any one of them matches would pass a misspelled one.
expect_quillfern_condition <- function(condition, class, kind = "error",
                                       info = NULL) {
  expect_identical(class(condition),
                   c(class, paste0("quillfern_", kind), kind, "condition"),
                   info = info)
}
