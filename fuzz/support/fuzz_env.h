// What every fuzz target shares: the program folder it works in and the prepared game data.
//
// The folder is made once per process, in memory (/dev/shm) unless TMPDIR names another place,
// and set as the program folder with the settings file redirected into it, so that a loader
// that needs a file path reads the fuzzer's input through the game's own file layer. It holds
// a pack "game00.dat" with one placeholder file, as the game's folder holds packs. The log
// is off unless FUZZ_LOG=1 is set; then it is started anew for every input, so it never grows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class GameFolder;

// The process's program folder, made on first use and removed at the normal end of the run.
GameFolder& FuzzFolder();

// Copies the prepared game data of the build ("script" and "data" folders: the demo scripts
// assembled and the demo tables built by the project's tools) into the program folder.
void FuzzInstallGameData();

// Writes the input as a file of the program folder (relative Linux path), replacing the file
// of the input before.
void FuzzWriteFile(const std::string& relative, const uint8_t* data, size_t size);

// Called at the start of every input: the log on or off (FUZZ_LOG), the next line emptying the
// log file again.
void FuzzNewInput();

// Reads a whole file (Linux path) for the targets' start-up; empty when missing.
std::string FuzzReadFile(const std::string& path);

// The headless Direct3D device of the game's device holder (Mesa's software renderer under
// SDL's offscreen driver), made once for the targets whose loaders need one.
struct IDirect3DDevice9;
IDirect3DDevice9* FuzzDevice();
