# The network-rendering queue manager's announcement, read by the plug-in's report on the manager.
if(TARGET nkt)
  ov_add_fuzzer(queue_announcement_fuzz SOURCES queue_announcement_fuzz.cpp
                ${PROJECT_SOURCE_DIR}/browser2/src/OV4QueueAnnouncement.cpp LIBS nkt)
  target_include_directories(queue_announcement_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/browser2/include)
endif()
