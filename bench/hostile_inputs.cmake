# Files a user or a network peer hands over, at the sizes that once cost minutes: a panorama archive
# of 64 MB of distinct sections and a job description line of 1 MiB with 74,000 attributes.
add_executable(hostile_inputs_bench ${CMAKE_CURRENT_LIST_DIR}/hostile_inputs_bench.cpp)
target_link_libraries(hostile_inputs_bench PRIVATE smarchive_sections netrender_formats benchmark::benchmark
                      Threads::Threads)
target_include_directories(hostile_inputs_bench PRIVATE ${PROJECT_SOURCE_DIR}/platform/vendor/smarchive/src)
