#pragma once
// cadhost --automation: serving the CAD program's automation to the process that started the host.

// True when the command line names the client's socket (" -Embedding -OvlsSocket=<n>").
bool cadhost_automation_requested(int argc, char** argv);
// Serves until the client quits or hangs up; 0, or 1 when there was no client.
int cadhost_serve_automation();
