# The content vendor stand-in's reader of content files and parameter blocks.
ov_add_fuzzer(rpc_content_fuzz SOURCES rpc_content_fuzz.cpp LIBS rpc_content)
