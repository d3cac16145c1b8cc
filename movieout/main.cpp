// movieout: turns a numbered frame sequence into a video.
#include "movieout_app.h"

int main(int argc, char** argv) { return MovieOutRun(std::vector<std::string>(argv + 1, argv + argc)); }
