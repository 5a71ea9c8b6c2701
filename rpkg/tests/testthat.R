library(testthat)
library(quillfern)

test_check("quillfern")
