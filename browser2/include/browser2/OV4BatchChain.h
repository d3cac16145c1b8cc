#pragma once
// The task record of a batch job and the chain of result-buffer items a job is stored as: a leading
// (102 "{"), per task (102 "{") (60 kind) (2 text) (61..68 numbers) (102 "}"), and a trailing
// (102 "{"). Numbers are 16-bit items; the residual is kept as its whole percentage.
#include <acdbads.h>
#include <windows.h>

#include <list>

// One task of a batch job, copied by value.
struct OV3_TASK {
  int kind;                // 1..15, 0 none
  WCHAR text[512];         // a path or the name of a view, camera, environment, layer state, job ...
  int fileType;            // render tasks: image type 0..7
  int flags;               // render tasks: 1 alpha, 2 distance, 4 material id; scheme tasks: sections
  int radiositySteps;      // radiosity tasks: 1..1000
  int daylightMode;        // radiosity and render tasks: 1 or 2
  int reservedA;           // always 0
  int targetResidual;      // radiosity tasks: the whole percentage times 100000
  int reservedB;           // always 0
  int season;              // season tasks: 0..6
};

// Copies text into the task's text, cut to 511 characters.
void OV4SetTaskText(OV3_TASK& task, const WCHAR* text);

// Builds a job's chain (released with acutRelRb).
resbuf* OV4BuildBatchChain(const std::list<OV3_TASK>& tasks);
// Appends the whole groups of a chain to the list: a group that lacks an item or holds another code
// ends the read. A task of the previous generation (legacy) counts image types from 1.
void OV4ReadBatchChain(const resbuf* chain, int legacy, std::list<OV3_TASK>& tasks);
