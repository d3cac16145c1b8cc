# The update check's reader of the server's reply.
ov_add_fuzzer(update_reply_fuzz SOURCES update_reply_fuzz.cpp ${PROJECT_SOURCE_DIR}/browser2/src/OV4UpdateReply.cpp
              LIBS ovmfc)
target_include_directories(update_reply_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/browser2/include)
