// The system report: the "[Information]" section that start-up writes to the log (processor,
// clock, operating system, language, memory, drives and DirectX version). The settings
// dialog's System page reads some of these lines back from the log file, so every line keeps
// its prefix ("CPU Detected: ", "CPU Frequency: ", "OS: ", "Memory: ", "  C: HDD" ...).
//
// On this system the facts come from the processor itself (CPUID and the time-stamp counter
// on x86-64; /proc/cpuinfo on other processors), uname and os-release, the locale, /proc and
// statvfs. Drives have no letters here: letter C is the file system that holds the program
// folder (the system drive of the report and of the System page), the further local disks of
// /proc/mounts follow as D, E, ... in mount order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Writes the "[Information]" section to the log.
void GetSystemReport();

// The drive letter that the report gives the file system of the program folder.
constexpr char kSystemDriveLetter = 'C';

// Drive types, as the platform numbers them.
constexpr uint32_t kDriveRemovable = 2;
constexpr uint32_t kDriveFixed = 3;
constexpr uint32_t kDriveRemote = 4;
constexpr uint32_t kDriveCdRom = 5;
constexpr uint32_t kDriveRamDisk = 6;

// What the processor tells through CPUID.
struct CPUID_FACTS {
  bool present = false;       // the CPUID instruction exists
  char vendor[13] = {};       // CPUID 0
  uint32_t signature = 0;     // CPUID 1 EAX
  uint32_t ebx = 0;           // CPUID 1 EBX (brand index, logical processor count)
  uint32_t features = 0;      // CPUID 1 EDX
  uint32_t featuresEcx = 0;   // CPUID 1 ECX
  uint32_t extFeatures = 0;   // CPUID 0x80000001 EDX (0 when that function is missing)
  char brand[49] = {};        // CPUID 0x80000002..4, leading white space removed
};

struct DRIVE_FACTS {
  char letter = 0;
  uint32_t type = 0;          // kDrive...
  uint64_t totalBytes = 0;
  uint64_t freeBytes = 0;
};

// Everything the report writes, gathered before a line is formatted.
struct SYSTEM_REPORT_FACTS {
  CPUID_FACTS cpu;
  // Processors that are not x86 (no CPUID): the vendor, features and name that
  // /proc/cpuinfo gives; used when cpu.present is false and otherCpu is true.
  bool otherCpu = false;
  std::string otherVendor, otherFeatures, otherName;
  bool hasClock = false;
  uint32_t clock = 0;         // hundredths of a MHz
  std::string os;
  std::string language;
  uint64_t memoryBytes = 0;
  std::vector<DRIVE_FACTS> drives;
  bool hasDirectX = false;
  uint32_t directXVersion = 0, directXRevision = 0;
};

// The pieces of the report, for the report itself and for tests.
// Maker index of a CPUID vendor id (7 for an unknown one) and its display name ("Intel ").
int CpuMakerIndex(const char* vendor);
const char* CpuMakerName(int index);
// "FPU TimeStamp MMX SSE2 ..." (each word followed by a space).
std::string CpuFeatureText(const CPUID_FACTS& cpu);
// The processor's name as "CPU Detected: " shows it.
std::string CpuNameText(const CPUID_FACTS& cpu);
// "733.12MHz" or "2.40GHz" from hundredths of a MHz.
std::string CpuFrequencyText(uint32_t clock);
// "English (United States)" style name of a locale such as "en_US.UTF-8"; at most 31
// characters.
std::string LanguageNameOfLocale(const char* locale);
// The lines of the section in order (without the "\r\n" each gets in the log).
std::vector<std::string> SystemReportLines(const SYSTEM_REPORT_FACTS& facts);
// Reads the facts of this machine.
void GatherSystemFacts(SYSTEM_REPORT_FACTS* facts);

// Readers of the system's text files; each takes the bytes and their length and never reads
// past them.
// The display name of os-release ("PRETTY_NAME", else "NAME" and "VERSION"); empty when
// neither is there.
std::string ParseOsRelease(const char* text, size_t length);
// "MemTotal:" of /proc/meminfo in bytes; 0 when it is missing or malformed.
uint64_t ParseMemTotal(const char* text, size_t length);
// The value of the first "key : value" line of /proc/cpuinfo with that key; empty when none.
std::string ParseCpuInfoField(const char* text, size_t length, const char* key);
// One line of /proc/mounts: device, mount point (octal escapes decoded) and type.
struct MOUNT_ENTRY {
  std::string device, mountPoint, type;
};
std::vector<MOUNT_ENTRY> ParseMounts(const char* text, size_t length);
