# thumbhost's preview of a content file: the vendor reader's answer turned into the thumbnail.
ov_add_fuzzer(thumbhost_preview_fuzz SOURCES thumbhost_preview_fuzz.cpp ${PROJECT_SOURCE_DIR}/thumbhost/src/PreviewBitmap.cpp
              LIBS rpc_content ovwin32)
