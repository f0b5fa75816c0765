// Test clips for our own tools and tests (not an interface the game calls): a short picture
// with a visible frame counter and a tone, encoded through libavcodec into an AVI container.
//
// The picture of frame n (width x height, both even):
// - the background colour;
// - a strip of eight cells across the top eighth of the picture: cell i (from the left) is white
//   when bit 7 - i of n is set, else black, so that n (mod 256) can be read back from a scaled,
//   lossy copy by sampling the cells' centres (ClipPicture_ReadCounter);
// - n in decimal as seven-segment digits, white, in the middle;
// - a red square in the bottom-left corner and a green one in the bottom-right (a picture shown
//   upside down or mirrored is told apart at once).
// The sound is a sine tone on every channel, starting at phase 0.
#pragma once
#include <cstdint>
#include <string>

struct CLIP_DESC {
  int width = 160;
  int height = 120;
  int fps = 10;
  int frames = 20;
  const char* videoCodec = "mpeg4";  // an encoder libavcodec knows: "mpeg4", "mjpeg", ...
  int audioRate = 44100;             // 0: no sound stream
  int audioChannels = 2;
  const char* audioCodec = "pcm_s16le";  // "pcm_s16le", "mp2", ...
  double toneHz = 440.0;
  double toneAmplitude = 0.5;  // of full scale
  uint32_t background = 0xFF203060u;  // ARGB
};

// Writes the clip; false (with a reason) when an encoder or the file fails.
bool Clip_Write(const char* path, const CLIP_DESC& desc, std::string* error);

// Draws the picture of frame n as A8R8G8B8 pixels (top row first) into out (width * height).
void ClipPicture_Draw(const CLIP_DESC& desc, int frame, uint32_t* out);

// Reads the counter strip of a picture shown at (x, y, w, h) inside an A8R8G8B8 image of the
// given row length: the frame number mod 256, or -1 when a cell is neither clearly white nor
// clearly black.
inline int ClipPicture_ReadCounter(const uint32_t* pixels, int stride, int x, int y, int w, int h) {
  int n = 0;
  for (int i = 0; i < 8; ++i) {
    int cx = x + (int)((i + 0.5) * w / 8.0);
    int cy = y + (int)(h / 16.0);
    uint32_t p = pixels[(size_t)cy * stride + cx];
    int lum = (int)(((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255)) / 3;
    if (lum > 170) {
      n |= 1 << (7 - i);
    } else if (lum > 85) {
      return -1;
    }
  }
  return n;
}
