# AVI files read by the Video for Windows stand-in.
ov_add_fuzzer(avi_fuzz SOURCES avi_fuzz.cpp LIBS ovvfw)
