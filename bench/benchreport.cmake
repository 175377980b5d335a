# tavrin_bench_report: the report and its CSV, the statistics, the goal
# verdicts, the interleaved timing and the page-aligned frame buffers, in
# standard C++, shared by the Wine bench and the native one (native/).
add_library(tavrin_bench_report STATIC
  ${CMAKE_CURRENT_LIST_DIR}/benchreport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/csvfields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/goalverdicts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/interleavedtiming.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pagebytes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/statistics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texttable.cpp
)
target_include_directories(tavrin_bench_report PUBLIC ${CMAKE_CURRENT_LIST_DIR})
