# The CAD stand-in: opening and saving drawings of 100,000 entities, in DXF and our drawing file.
add_executable(acad_files_bench ${CMAKE_CURRENT_LIST_DIR}/acad_files_bench.cpp)
target_link_libraries(acad_files_bench PRIVATE acdb benchmark::benchmark Threads::Threads)
