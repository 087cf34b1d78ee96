# SPDX-License-Identifier: MIT
# cmake -DCLI=quarvex-cli -DGOLDEN=tests/golden -P reference_cases.cmake
# Runs the binary on every reference case, --format report and --format table, and compares
# standard output with the expected file byte for byte.
file(STRINGS "${GOLDEN}/cases.tsv" lines)
list(REMOVE_AT lines 0)
set(failures 0)
foreach(line IN LISTS lines)
  string(REPLACE "\t" ";" fields "${line}")
  list(GET fields 0 name)
  list(GET fields 1 formula)
  list(GET fields 2 limit)
  list(GET fields 3 charge)
  foreach(format report table)
    execute_process(
      COMMAND "${CLI}" --format ${format} --limit ${limit} --charge ${charge} -- ${formula}
      OUTPUT_VARIABLE actual RESULT_VARIABLE status)
    file(READ "${GOLDEN}/${name}.${format}.txt" expected)
    if(NOT status EQUAL 0 OR NOT actual STREQUAL expected)
      message(SEND_ERROR "${name} ${formula} --format ${format}: status ${status}, output differs")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} outputs differ")
endif()
