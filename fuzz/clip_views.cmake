# The render host's readers of clipping planes and named views, as a drawing written elsewhere may
# hold them.
if(TARGET ov4acad_parts)
  ov_add_fuzzer(clip_views_fuzz SOURCES clip_views_fuzz.cpp LIBS ov4acad_parts acad ov3core)
endif()
