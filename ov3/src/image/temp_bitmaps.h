#pragma once
// Whether the bitmap reader loads into the dialogs' temporary list (ov_use_temp_bitmap_list): the
// dialogs that replace a picture free the old one only when no list holds it.
bool ov_temp_bitmap_list_in_use();
// How many pictures the temporary list holds.
int ov_temp_bitmap_count();
