#pragma once
// What ov_term releases of the solution file and the VRML export: their process-wide tables and
// memory, whoever made them last.
void ov_radfile_term(void);
void ov_vrml_term(void);
