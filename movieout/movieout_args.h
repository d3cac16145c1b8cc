#pragma once
// The video encoder's command line: input frame, output video, frame rate, first and last frame,
// "/d" (delete the frames afterwards) and "/c" (close when done), each optional by position.
#include <string>
#include <vector>

struct MovieOutArgs {
  std::string input;
  std::string output;
  int frameRate = 25;
  int first = 0;
  int last = 0;
  bool autoStart = false;  // the last frame was given
  bool deleteFrames = false;
  bool closeWhenDone = false;
};

// The arguments after the program name.
MovieOutArgs MovieOutParseArgs(const std::vector<std::string>& args);
