// moviegen: writes a test clip (AVI): a picture with a visible frame counter and a tone.
//   moviegen OUT.avi [--size WxH] [--fps N] [--seconds S] [--video CODEC] [--audio CODEC|none]
//                    [--rate HZ] [--channels N] [--tone HZ] [--background RRGGBB]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dshow/clip_writer.h"

namespace {
int Usage() {
  std::fprintf(stderr,
               "usage: moviegen OUT.avi [--size WxH] [--fps N] [--seconds S] [--video CODEC]\n"
               "                [--audio CODEC|none] [--rate HZ] [--channels N] [--tone HZ]\n"
               "                [--background RRGGBB]\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') return Usage();
  CLIP_SPEC spec;
  double seconds = 2.0;
  for (int i = 2; i < argc; ++i) {
    const char* opt = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* v = argv[++i];
    if (!std::strcmp(opt, "--size")) {
      if (std::sscanf(v, "%dx%d", &spec.width, &spec.height) != 2) return Usage();
    } else if (!std::strcmp(opt, "--fps")) {
      spec.fps = std::atoi(v);
    } else if (!std::strcmp(opt, "--seconds")) {
      seconds = std::atof(v);
    } else if (!std::strcmp(opt, "--video")) {
      spec.videoCodec = v;
    } else if (!std::strcmp(opt, "--audio")) {
      if (!std::strcmp(v, "none")) spec.audioRate = 0;
      else spec.audioCodec = v;
    } else if (!std::strcmp(opt, "--rate")) {
      if (spec.audioRate != 0) spec.audioRate = std::atoi(v);
    } else if (!std::strcmp(opt, "--channels")) {
      spec.audioChannels = std::atoi(v);
    } else if (!std::strcmp(opt, "--tone")) {
      spec.toneHz = std::atof(v);
    } else if (!std::strcmp(opt, "--background")) {
      spec.background = 0xFF000000u | (uint32_t)std::strtoul(v, nullptr, 16);
    } else {
      return Usage();
    }
  }
  if (spec.fps <= 0 || seconds <= 0 || spec.audioChannels < 1 || spec.audioChannels > 2) return Usage();
  spec.frames = (int)(seconds * spec.fps + 0.5);
  std::string error;
  if (!Clip_Write(argv[1], spec, &error)) {
    std::fprintf(stderr, "moviegen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  return 0;
}
