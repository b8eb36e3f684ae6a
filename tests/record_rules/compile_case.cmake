# Compiles one record-rule case (the object is thrown away) and
# checks the outcome its first line asks for.
file(STRINGS ${SOURCE} first LIMIT_COUNT 1)
execute_process(
  COMMAND ${CXX} -std=c++20 -fno-exceptions -c -o ${OBJECT} -I ${INCLUDE} ${SOURCE}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(first MATCHES "^// refused: (.+)$")
  set(expected "${CMAKE_MATCH_1}")
  if(status EQUAL 0)
    message(FATAL_ERROR "${SOURCE} compiled, but it breaks the rule: ${expected}")
  endif()
  string(FIND "${err}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${SOURCE} failed to compile without naming the rule '${expected}':\n${err}")
  endif()
elseif(NOT status EQUAL 0)
  message(FATAL_ERROR "${SOURCE} keeps every rule but does not compile:\n${err}")
endif()
