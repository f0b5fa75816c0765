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
  // The first argument must be the output path, not an option.
  if (argc < 2 || argv[1][0] == '-') return Usage();
  CLIP_DESC desc;
  double seconds = 2.0;
  for (int i = 2; i < argc; ++i) {
    const char* opt = argv[i];
    // Every option takes a value, so an option in last place with nothing after it is a usage
    // error.
    if (i + 1 >= argc) return Usage();
    const char* v = argv[++i];
    if (!std::strcmp(opt, "--size")) {
      if (std::sscanf(v, "%dx%d", &desc.width, &desc.height) != 2) return Usage();
    } else if (!std::strcmp(opt, "--fps")) {
      desc.fps = std::atoi(v);
    } else if (!std::strcmp(opt, "--seconds")) {
      seconds = std::atof(v);
    } else if (!std::strcmp(opt, "--video")) {
      desc.videoCodec = v;
    } else if (!std::strcmp(opt, "--audio")) {
      // An audio rate of 0 stands for no audio track.
      if (!std::strcmp(v, "none")) desc.audioRate = 0;
      else desc.audioCodec = v;
    } else if (!std::strcmp(opt, "--rate")) {
      // Once audio is off, --rate is ignored, so "--audio none" wins in either order.
      if (desc.audioRate != 0) desc.audioRate = std::atoi(v);
    } else if (!std::strcmp(opt, "--channels")) {
      desc.audioChannels = std::atoi(v);
    } else if (!std::strcmp(opt, "--tone")) {
      desc.toneHz = std::atof(v);
    } else if (!std::strcmp(opt, "--background")) {
      // The alpha byte is forced opaque. For example, FF8000 becomes 0xFFFF8000, and text that is
      // not hex parses as 0, which gives black.
      desc.background = 0xFF000000u | (uint32_t)std::strtoul(v, nullptr, 16);
    } else {
      return Usage();
    }
  }
  // These checks run after all options are read; the size is not checked here.
  if (desc.fps <= 0 || seconds <= 0 || desc.audioChannels < 1 || desc.audioChannels > 2) return Usage();
  // Rounds to the nearest frame: 0.5 s at 25 fps gives 12.5 + 0.5 = 13.
  desc.frames = (int)(seconds * desc.fps + 0.5);
  std::string error;
  if (!Clip_Write(argv[1], desc, &error)) {
    std::fprintf(stderr, "moviegen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  return 0;
}
