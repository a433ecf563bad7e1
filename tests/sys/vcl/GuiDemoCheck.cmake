# Runs the demo headless: with the script it must accept the form, print the chosen values and
# leave a picture the form's size; without one it must fail at once instead of waiting.
execute_process(COMMAND ${CMAKE_COMMAND} -E env PELLAM_GUI_BACKEND=headless PELLAM_GUI_SCRIPT=${SCRIPT}
                        PM_BINARY_DIR=${BINARY_DIR} ${DEMO}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT rc EQUAL 0 OR err MATCHES "PELLAM_GUI_SCRIPT:")
  message(FATAL_ERROR "scripted run failed (${rc}):\n${out}\n${err}")
endif()
string(CONCAT expected "result=ok\nname=A name longer than t\nactive=yes\nmode=Test\nbank=Second bank\n"
       "account=Savings\ntab=Advanced\n")
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "values:\n${out}\nexpected:\n${expected}")
endif()
file(READ ${BINARY_DIR}/test-artifacts/gui-demo.png header LIMIT 8 OFFSET 16 HEX)
if(NOT header STREQUAL "000001a4000001a4")  # 420 x 420, the form's size
  message(FATAL_ERROR "snapshot size ${header}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env PELLAM_GUI_BACKEND=headless --unset=PELLAM_GUI_SCRIPT ${DEMO}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(rc EQUAL 0 OR NOT err MATCHES "waits for input that nothing will give")
  message(FATAL_ERROR "unscripted run (${rc}):\n${out}\n${err}")
endif()
