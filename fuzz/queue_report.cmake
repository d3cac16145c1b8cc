# The network-rendering queue manager's announcement as the plug-in's report on the manager reads
# its information.
if(TARGET nkt)
  ov_add_fuzzer(queue_report_fuzz SOURCES queue_report_fuzz.cpp ${PROJECT_SOURCE_DIR}/browser2/src/OV4QueueAnnouncement.cpp
                LIBS nkt)
  target_include_directories(queue_report_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/browser2/include)
endif()
