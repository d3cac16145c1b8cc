# The network queue client's reading of the queue manager's announcements: the client's two
# sources over the window layer, without the rest of the plug-in.
if(TARGET netrender_formats AND TARGET ovmfc)
  ov_add_fuzzer(queue_announcement_fuzz SOURCES queue_announcement_fuzz.cpp
                ${PROJECT_SOURCE_DIR}/browser2/src/Mailslots.cpp ${PROJECT_SOURCE_DIR}/browser2/src/NRQueueClient.cpp
                LIBS netrender_formats ovmfc nkt ovwin32)
  target_include_directories(queue_announcement_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/browser2/include)
endif()
