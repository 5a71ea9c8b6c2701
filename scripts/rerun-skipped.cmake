# Runs again, as an unprivileged user, every test that a CTest run as root
# reported as skipped, and fails unless each of them now runs and passes.
# Tests of files that root may read or write anyway skip themselves as root;
# this is where they are checked.
#
#   cmake -D BUILD_DIR=build -D JUNIT=build/junit.xml -D USER=nobody
#         -P scripts/rerun-skipped.cmake
#
# JUNIT is the report of the first run (ctest --output-junit). Each test is
# run with its own command, working folder and environment, as CTest would
# run it; one that still skips (its skip expression or skip return code)
# counts as a failure, since nothing else may skip where everything is
# installed.
cmake_minimum_required(VERSION 3.25)

foreach(needed BUILD_DIR JUNIT USER)
  if(NOT DEFINED ${needed})
    message(FATAL_ERROR "rerun-skipped.cmake: -D ${needed}=... is needed")
  endif()
endforeach()

file(READ "${JUNIT}" junit)
string(REGEX MATCHALL "<testcase name=\"[^\"]*\"[^>]*status=\"notrun\""
       notRun "${junit}")
set(skipped "")
foreach(entry IN LISTS notRun)
  string(REGEX REPLACE "^<testcase name=\"([^\"]*)\".*" "\\1" name "${entry}")
  string(REPLACE "&quot;" "\"" name "${name}")
  string(REPLACE "&apos;" "'" name "${name}")
  string(REPLACE "&lt;" "<" name "${name}")
  string(REPLACE "&gt;" ">" name "${name}")
  string(REPLACE "&amp;" "&" name "${name}")
  list(APPEND skipped "${name}")
endforeach()
list(LENGTH skipped skippedCount)
if(skippedCount EQUAL 0)
  message(STATUS "No test was skipped.")
  return()
endif()

execute_process(
  COMMAND id -u "${USER}" OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND id -g "${USER}" OUTPUT_VARIABLE gid OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)

execute_process(
  COMMAND ${CMAKE_CTEST_COMMAND} --test-dir "${BUILD_DIR}" --show-only=json-v1
  OUTPUT_VARIABLE json COMMAND_ERROR_IS_FATAL ANY)
string(JSON testCount LENGTH "${json}" tests)
math(EXPR lastTest "${testCount} - 1")

set(failed "")
set(found "")
foreach(i RANGE ${lastTest})
  string(JSON name GET "${json}" tests ${i} name)
  if(NOT name IN_LIST skipped)
    continue()
  endif()
  list(APPEND found "${name}")

  set(command "")
  string(JSON argumentCount LENGTH "${json}" tests ${i} command)
  math(EXPR lastArgument "${argumentCount} - 1")
  foreach(a RANGE ${lastArgument})
    string(JSON argument GET "${json}" tests ${i} command ${a})
    list(APPEND command "${argument}")
  endforeach()

  set(workingDir "${BUILD_DIR}")
  set(environment "")
  set(skipExpressions "")
  set(skipCode "")
  string(JSON propertyCount ERROR_VARIABLE noProperties
         LENGTH "${json}" tests ${i} properties)
  if(noProperties)
    set(propertyCount 0)
  endif()
  if(propertyCount GREATER 0)
    math(EXPR lastProperty "${propertyCount} - 1")
    foreach(p RANGE ${lastProperty})
      string(JSON property GET "${json}" tests ${i} properties ${p} name)
      string(JSON valueType TYPE "${json}" tests ${i} properties ${p} value)
      set(values "")
      if(valueType STREQUAL "ARRAY")
        string(JSON valueCount LENGTH "${json}" tests ${i} properties ${p} value)
        math(EXPR lastValue "${valueCount} - 1")
        foreach(v RANGE ${lastValue})
          string(JSON value GET "${json}" tests ${i} properties ${p} value ${v})
          list(APPEND values "${value}")
        endforeach()
      else()
        string(JSON values GET "${json}" tests ${i} properties ${p} value)
      endif()
      if(property STREQUAL "WORKING_DIRECTORY")
        set(workingDir "${values}")
      elseif(property STREQUAL "ENVIRONMENT")
        set(environment "${values}")
      elseif(property STREQUAL "SKIP_REGULAR_EXPRESSION")
        set(skipExpressions "${values}")
      elseif(property STREQUAL "SKIP_RETURN_CODE")
        set(skipCode "${values}")
      endif()
    endforeach()
  endif()

  message(STATUS "${name}: as user ${USER}")
  execute_process(
    COMMAND setpriv --reuid=${uid} --regid=${gid} --clear-groups
      env ${environment} ${command}
    WORKING_DIRECTORY "${workingDir}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  set(stillSkipped FALSE)
  if(NOT skipCode STREQUAL "" AND result STREQUAL skipCode)
    set(stillSkipped TRUE)
  endif()
  foreach(expression IN LISTS skipExpressions)
    if(output MATCHES "${expression}")
      set(stillSkipped TRUE)
    endif()
  endforeach()
  if(stillSkipped)
    message("${output}")
    message(STATUS "${name}: skipped as user ${USER} too")
    list(APPEND failed "${name}")
  elseif(NOT result EQUAL 0)
    message("${output}")
    message(STATUS "${name}: failed as user ${USER}")
    list(APPEND failed "${name}")
  else()
    message(STATUS "${name}: passed as user ${USER}")
  endif()
endforeach()

foreach(name IN LISTS skipped)
  if(NOT name IN_LIST found)
    message(STATUS "${name}: not found among the tests of ${BUILD_DIR}")
    list(APPEND failed "${name}")
  endif()
endforeach()

if(failed)
  list(JOIN failed ", " failedText)
  message(FATAL_ERROR "Skipped as root and not passed as user ${USER}: "
                      "${failedText}")
endif()
