/*
 * Gathers facts about the machine and turns them into the lines of a log report. GatherSystemFacts
 * fills a SYSTEM_REPORT_FACTS: on x86 from CPUID and a timed time-stamp count, otherwise from
 * /proc/cpuinfo and cpufreq, then the operating system from os-release and uname, the language
 * from locale variables, memory from /proc/meminfo, and drives from the program folder and
 * /proc/mounts. SystemReportLines formats those facts without touching the system, and
 * GetSystemReport writes each line to the log. The parsers take a text and its length, so they
 * work on any buffer.
 */
#include "engine/system_report.h"

#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/log.h"
#include "platform/win32/path.h"
#include "platform/win32/timer.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
// Only x86 targets read CPUID and the time-stamp counter; elsewhere the processor facts come from
// /proc/cpuinfo.
#define KARVO_HAS_CPUID 1
#else
#define KARVO_HAS_CPUID 0
#endif

namespace {

// CPUID vendor ids and their display names (with the trailing space the name line relies on).
struct CPU_MAKER {
  const char* vendor;
  const char* name;
};
// Searched in order by CpuMakerIndex, so a row's index is the maker number used in the first
// column of kCpuModels.
constexpr CPU_MAKER kCpuMakers[] = {
    {"GenuineIntel", "Intel "}, {"AuthenticAMD", "AMD "},   {"CyrixInstead", "Cylix "},
    {"CentaurHauls", "IDT "},   {"RiseRiseRise", "Rise "},  {"NexGenDriven", "NexGen "},
    {"GenuineTMx86", "Transmeta "},
};
// One past the last maker row: CpuMakerName answers kUnknownMakerName for it, and kCpuModels keeps
// a row for maker 7.
constexpr int kUnknownMaker = 7;
constexpr const char* kUnknownMakerName = "Unknown ";

// Shift-JIS Roman numerals two and three.
#define SJIS_II "\x87\x55"
#define SJIS_III "\x87\x56"

// Rows {maker, family, highest model, name}: the first row of the processor's maker and family
// whose highest model reaches the processor's model names it.
struct CPU_MODEL {
  int maker, family, upToModel;
  const char* name;
};
// Rows of one maker and family run in ascending highest model, so the first row that reaches the
// model is the narrowest: maker 0, family 5, model 4 skips the row up to 3 and takes the row up to
// 4, while model 6 finds no row of that family.
constexpr CPU_MODEL kCpuModels[] = {
    {0, 4, 1, "Intel486(tm) DX"},
    {0, 4, 2, "Intel486 SX"},
    {0, 4, 3, "IntelDX2"},
    {0, 4, 4, "Intel486SL"},
    {0, 4, 5, "IntelSX2"},
    {0, 4, 7, "Write-Back Enhanced IntelDX2"},
    {0, 4, 8, "IntelDX4"},
    {0, 5, 3, "Pentium"},
    {0, 5, 4, "Pentium with MMX technology"},
    {0, 6, 1, "Pentium Pro"},
    {0, 6, 3, "Pentium" SJIS_II},
    {0, 6, 5, "Pentium" SJIS_II " or Celeron or Xeon"},
    {0, 6, 6, "Celeron w/128KB L2"},
    {0, 6, 7, "Pentium" SJIS_III " or Xeon"},
    {0, 6, 8, "Pentium" SJIS_III " or Xeon or Celeron"},
    {0, 6, 10, "Pentium" SJIS_III " Xeon"},
    {0, 6, 11, "Pentium" SJIS_III},
    {0, 15, 2, "Pentium4"},
    {1, 4, 0, "Am486 or Am5x86"},
    {1, 5, 3, "K5"},
    {1, 5, 7, "K6"},
    {1, 5, 8, "K6-2"},
    {1, 5, 9, "K6-III"},
    {1, 6, 0, "K7 ES"},
    {1, 6, 2, "Athlon"},
    {1, 6, 3, "Dulon"},
    {1, 6, 6, "Athlon"},
    {1, 6, 7, "Dulon"},
    {2, 4, 4, "MediaGX"},
    {2, 5, 2, "6x86"},
    {2, 5, 4, "GXm"},
    {2, 6, 0, "6x86MX or MII"},
    {2, 6, 6, SJIS_III},
    {3, 5, 4, "WinChip C6"},
    {3, 5, 8, "WinChip 2"},
    {3, 5, 9, "WinChip 3"},
    {4, 5, 2, "mP6"},
    {4, 5, 9, "mP6-II"},
    {5, 5, 0, "Nx586"},
    {6, 5, 4, "Crusoe"},
    {7, 0, 0, "Unknown"},
};
// Adding or dropping a row breaks the build until this count is updated.
static_assert(sizeof kCpuModels / sizeof kCpuModels[0] == 41, "41 processor models");

// Names by the brand index (low byte of CPUID 1's EBX); null: the index names nothing.
constexpr const char* kBrandNames[16] = {
    nullptr,    "Celeron",   "Pentium" SJIS_III, "Pentium" SJIS_III " Xeon or Celeron",
    "Pentium" SJIS_III,      nullptr,            "Pentium" SJIS_III " mobile",
    "Celeron mobile",        "Pentium4",         "Pentium4",
    "Pentium4",              "Pentium4 Xeon",    nullptr,
    nullptr,                 "Pentium4 Xeon",    nullptr,
};

// Processor type (bits 12 and 13 of the signature).
constexpr const char* kCpuTypeSuffix[4] = {"", " OverDrive", " Dual", " ???"};

// The version the DirectX setup library reports for DirectX 9.0c, whose Direct3D 9 interface
// the device stand-in implements: 4.9, revision 0.904.
constexpr uint32_t kDirectXVersion = 0x00040009;
constexpr uint32_t kDirectXRevision = 0x00000388;

// The clock is measured over this many microseconds of the performance counter.
constexpr int64_t kClockWindowMicroseconds = 500;

// The attribute lets the compiler check each call's arguments against its format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // Output longer than 1023 characters is cut to fit, since vsnprintf always ends the buffer; a
  // negative result gives an empty string.
  char text[1024];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  if (n < 0) return std::string();
  return std::string(text);
}

// A whole text file of the system (files of /proc report no size, so it is read to its end);
// false when it cannot be opened. Reads at most `limit` bytes.
bool ReadSystemFile(const char* path, std::string* out, size_t limit = 1 << 20) {
  out->clear();
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  char buffer[4096];
  size_t got;
  // Stops once limit bytes are held, cutting the last chunk to fit; a read error ends the loop
  // like end of file, so the text read so far is kept and true is still returned.
  while (out->size() < limit && (got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    out->append(buffer, std::min(got, limit - out->size()));
  std::fclose(f);
  return true;
}

// The lines of a text of `length` bytes, each without its line end.
template <typename Fn>
void ForEachLine(const char* text, size_t length, Fn fn) {
  if (!text) return;
  size_t start = 0;
  // A final line end makes no empty last line, while an empty line inside the text is passed as an
  // empty string; only one carriage return before the newline is dropped.
  while (start < length) {
    size_t end = start;
    while (end < length && text[end] != '\n') ++end;
    size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    fn(std::string(text + start, stop - start));
    start = end + 1;
  }
}

// Only spaces and tabs count as blanks.
std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

// An os-release value: the text after '=', without its quotes and shell escapes.
std::string Unquote(const std::string& v) {
  std::string s = Trim(v);
  // Only a value opened and closed by the same quote is unquoted: My \"OS\" inside double quotes
  // gives My "OS", while single quotes keep backslashes as they are.
  if (s.size() >= 2 && (s[0] == '"' || s[0] == '\'') && s.back() == s[0]) {
    std::string out;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
      // Inside double quotes a backslash is dropped and the next character kept, unless the
      // backslash is the last character before the closing quote.
      if (s[0] == '"' && s[i] == '\\' && i + 2 < s.size()) ++i;
      out += s[i];
    }
    return out;
  }
  return s;
}

#if KARVO_HAS_CPUID
void ReadCpuid(CPUID_FACTS* cpu) {
  unsigned a, b, c, d;
  // Function 0 answers the highest standard function; zero leaves present false, so the caller
  // falls back to /proc/cpuinfo.
  unsigned highest = __get_cpuid_max(0, nullptr);
  if (highest == 0) return;  // no CPUID instruction (or nothing beyond function 0)
  cpu->present = true;
  __cpuid(0, a, b, c, d);
  // The vendor string is spread over EBX, EDX and ECX in that order, which these copies rebuild
  // into twelve characters.
  std::memcpy(cpu->vendor + 0, &b, 4);
  std::memcpy(cpu->vendor + 4, &d, 4);
  std::memcpy(cpu->vendor + 8, &c, 4);
  cpu->vendor[12] = 0;
  if (highest >= 1) {
    __cpuid(1, a, b, c, d);
    cpu->signature = a;
    // Bits 16 to 23 of this EBX feed the Hyper-Threading test and its low byte the brand index.
    cpu->ebx = b;
    cpu->features = d;
    cpu->featuresEcx = c;
  }
  unsigned ext = __get_cpuid_max(0x80000000u, nullptr);
  if (ext >= 0x80000001u) {
    __cpuid(0x80000001u, a, b, c, d);
    cpu->extFeatures = d;
  }
  // Functions 0x80000002 to 0x80000004 each give sixteen characters of the brand string; the extra
  // zero byte ends it, and leading blanks are skipped before it is copied, cut to the size of
  // cpu->brand.
  if (ext >= 0x80000004u) {
    char brand[49] = {};
    for (unsigned i = 0; i < 3; ++i) {
      __cpuid(0x80000002u + i, a, b, c, d);
      std::memcpy(brand + i * 16 + 0, &a, 4);
      std::memcpy(brand + i * 16 + 4, &b, 4);
      std::memcpy(brand + i * 16 + 8, &c, 4);
      std::memcpy(brand + i * 16 + 12, &d, 4);
    }
    const char* p = brand;
    while (*p == ' ' || *p == '\t') ++p;
    std::snprintf(cpu->brand, sizeof cpu->brand, "%s", p);
  }
}

uint64_t SerializedTimeStamp() {
  unsigned a, b, c, d;
  // CPUID serializes the instruction stream, so the time stamp read after it is not taken before
  // earlier instructions finish.
  __cpuid(0, a, b, c, d);
  (void)a, (void)b, (void)c, (void)d;
  return __rdtsc();
}

// Counts time-stamp ticks over 500 microseconds of the performance counter, on one processor
// and at the highest priority the process may take, so that neither a move to another
// processor nor a preemption spoils the count.
uint32_t MeasureClock() {
  pthread_t self = pthread_self();
  cpu_set_t oldSet;
  bool pinned = false;
  // Pins the thread to the first processor in its current set, keeping the old set to restore
  // afterwards.
  if (pthread_getaffinity_np(self, sizeof oldSet, &oldSet) == 0) {
    for (int i = 0; i < CPU_SETSIZE; ++i) {
      if (CPU_ISSET(i, &oldSet)) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(i, &one);
        pinned = pthread_setaffinity_np(self, sizeof one, &one) == 0;
        break;
      }
    }
  }
  // Gives the scheduler a chance to move the thread onto its pinned processor before timing
  // starts.
  sched_yield();
  int oldPolicy = 0;
  sched_param oldParam{};
  bool raised = false;
  if (pthread_getschedparam(self, &oldPolicy, &oldParam) == 0) {
    sched_param top{};
    top.sched_priority = sched_get_priority_max(SCHED_FIFO);
    raised = pthread_setschedparam(self, SCHED_FIFO, &top) == 0;  // refused without privilege
  }
  LARGE_INTEGER freq, start, now;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&start);
  uint64_t tscStart = SerializedTimeStamp(), tscNow = tscStart;
  // Counter ticks in 500 microseconds: with a frequency of 10,000,000 per second the window is
  // 5,000 ticks.
  int64_t window = freq.QuadPart * kClockWindowMicroseconds / 1000000;
  do {
    QueryPerformanceCounter(&now);
    tscNow = SerializedTimeStamp();
  } while (now.QuadPart - start.QuadPart < window);
  // Priority and affinity are put back only where they were changed.
  if (raised) pthread_setschedparam(self, oldPolicy, &oldParam);
  if (pinned) pthread_setaffinity_np(self, sizeof oldSet, &oldSet);
  uint64_t ticks = (uint32_t)(tscNow - tscStart);
  // Ticks per 500 microseconds times 100 over 500 gives hundredths of a MHz: a 1 GHz clock counts
  // 500,000 ticks, giving 100,000, which CpuFrequencyText prints as 1.00GHz.
  return (uint32_t)(ticks * 100 / (uint64_t)kClockWindowMicroseconds);
}
#endif

void ReadOtherCpu(SYSTEM_REPORT_FACTS* facts) {
  std::string info;
  if (!ReadSystemFile("/proc/cpuinfo", &info)) return;
  const char* t = info.data();
  size_t n = info.size();
  // Set once the file opens, even if no field matches, so the CPU lines are printed with their
  // fallback texts.
  facts->otherCpu = true;
  // Each field falls back through the key names tried in order, taking the first non-empty value.
  facts->otherVendor = ParseCpuInfoField(t, n, "vendor_id");
  if (facts->otherVendor.empty()) facts->otherVendor = ParseCpuInfoField(t, n, "CPU implementer");
  if (facts->otherVendor.empty()) facts->otherVendor = "Unknown";
  facts->otherFeatures = ParseCpuInfoField(t, n, "flags");
  if (facts->otherFeatures.empty()) facts->otherFeatures = ParseCpuInfoField(t, n, "Features");
  if (facts->otherFeatures.empty()) facts->otherFeatures = ParseCpuInfoField(t, n, "isa");
  facts->otherName = ParseCpuInfoField(t, n, "model name");
  if (facts->otherName.empty()) facts->otherName = ParseCpuInfoField(t, n, "Hardware");
  if (facts->otherName.empty()) facts->otherName = ParseCpuInfoField(t, n, "cpu model");
  if (facts->otherName.empty()) facts->otherName = ParseCpuInfoField(t, n, "cpu");
  if (facts->otherName.empty()) facts->otherName = "Unknown Processor";
  std::string mhz = ParseCpuInfoField(t, n, "cpu MHz");
  if (!mhz.empty()) {
    double v = std::strtod(mhz.c_str(), nullptr);
    // Only a positive value below 40 million MHz is accepted; 2400.000 becomes 240000 hundredths
    // of a MHz.
    if (v > 0 && v < 4.0e7) {
      facts->hasClock = true;
      facts->clock = (uint32_t)(v * 100.0);
    }
  }
  if (!facts->hasClock) {
    std::string khz;
    // Reads at most 64 bytes; this file gives kHz, so 2400000 becomes 240000, the same unit as the
    // cpu MHz path.
    if (ReadSystemFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", &khz, 64)) {
      unsigned long long v = std::strtoull(khz.c_str(), nullptr, 10);
      if (v > 0 && v < 4000000000ull) {
        facts->hasClock = true;
        facts->clock = (uint32_t)(v / 10);  // kHz to hundredths of a MHz
      }
    }
  }
}

std::string OsText() {
  std::string release;
  std::string name;
  // The /usr/lib file is tried only when the /etc file cannot be opened.
  if (ReadSystemFile("/etc/os-release", &release, 64 * 1024) ||
      ReadSystemFile("/usr/lib/os-release", &release, 64 * 1024))
    name = ParseOsRelease(release.data(), release.size());
  utsname u{};
  bool haveUname = uname(&u) == 0;
  // Without an os-release name the kernel's sysname takes its place, and without uname the bare
  // name is returned.
  if (name.empty()) name = haveUname ? u.sysname : "Unknown OS";
  if (!haveUname) return name;
  // Joins the distribution name with the kernel's name, release and machine as name - sysname
  // release machine.
  return Format("%s - %s %s %s", name.c_str(), u.sysname, u.release, u.machine);
}

std::string LanguageText() {
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  // The first variable that is set and non-empty wins; with none set, the C locale gives Language
  // Neutral.
  for (const char* n : names) {
    const char* v = std::getenv(n);
    if (v && *v) return LanguageNameOfLocale(v);
  }
  return LanguageNameOfLocale("C");
}

uint64_t MemoryBytes() {
  std::string info;
  if (ReadSystemFile("/proc/meminfo", &info, 64 * 1024)) {
    uint64_t total = ParseMemTotal(info.data(), info.size());
    // A MemTotal of zero or an unreadable file falls back to physical pages times page size, and
    // to 0 when sysconf cannot tell.
    if (total) return total;
  }
  long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? (uint64_t)pages * (uint64_t)size : 0;
}

bool DiskSpace(const char* path, uint64_t* total, uint64_t* free) {
  struct statvfs v{};
  // A file system reporting no blocks counts as a failure, so ReadDrives skips such mounts.
  if (statvfs(path, &v) != 0 || v.f_blocks == 0) return false;
  // f_frsize is the unit of f_blocks, with f_bsize used when it is zero; free space counts
  // f_bfree, which includes blocks reserved for the superuser.
  uint64_t unit = v.f_frsize ? v.f_frsize : v.f_bsize;
  *total = (uint64_t)v.f_blocks * unit;
  *free = (uint64_t)v.f_bfree * unit;
  return true;
}

void ReadDrives(std::vector<DRIVE_FACTS>* drives) {
  // Devices already given a letter; a second mount of the same device is skipped.
  std::vector<dev_t> seen;
  char letter = kSystemDriveLetter;
  std::string folder = Win32_GetProgramFolder();
  struct stat st{};
  DRIVE_FACTS system;
  system.letter = letter;
  system.type = kDriveFixed;
  // The program folder's file system takes the first letter; if it cannot be measured, that letter
  // goes to the first accepted mount instead.
  if (stat(folder.c_str(), &st) == 0 && DiskSpace(folder.c_str(), &system.totalBytes, &system.freeBytes)) {
    seen.push_back(st.st_dev);
    drives->push_back(system);
    ++letter;
  }
  std::string text;
  if (!ReadSystemFile("/proc/mounts", &text)) return;
  for (const MOUNT_ENTRY& m : ParseMounts(text.data(), text.size())) {
    // Letters end at Z, so mounts beyond it are dropped.
    if (letter > 'Z') break;
    // Only devices under /dev/ are listed, and loop devices are left out.
    if (m.device.compare(0, 5, "/dev/") != 0 || m.device.compare(0, 9, "/dev/loop") == 0) continue;
    if (stat(m.mountPoint.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    bool known = false;
    for (dev_t d : seen) known = known || d == st.st_dev;
    if (known) continue;
    DRIVE_FACTS drive;
    drive.letter = letter;
    // Optical drives get no size; any other mount whose size cannot be read is skipped without
    // using a letter.
    if (m.device.compare(0, 7, "/dev/sr") == 0 || m.type == "iso9660" || m.type == "udf") {
      drive.type = kDriveCdRom;
    } else {
      drive.type = kDriveFixed;
      if (!DiskSpace(m.mountPoint.c_str(), &drive.totalBytes, &drive.freeBytes)) continue;
    }
    seen.push_back(st.st_dev);
    drives->push_back(drive);
    ++letter;
  }
}

}  // namespace

// An exact, case-sensitive match of the vendor string; null or unmatched gives kUnknownMaker.
int CpuMakerIndex(const char* vendor) {
  if (!vendor) return kUnknownMaker;
  for (int i = 0; i < (int)(sizeof kCpuMakers / sizeof kCpuMakers[0]); ++i)
    if (std::strcmp(vendor, kCpuMakers[i].vendor) == 0) return i;
  return kUnknownMaker;
}

const char* CpuMakerName(int index) {
  if (index >= 0 && index < (int)(sizeof kCpuMakers / sizeof kCpuMakers[0])) return kCpuMakers[index].name;
  return kUnknownMakerName;
}

std::string CpuFeatureText(const CPUID_FACTS& cpu) {
  uint32_t d = cpu.features, c = cpu.featuresEcx, x = cpu.extFeatures;
  std::string s;
  if (d & (1u << 0)) s += "FPU ";
  if (d & (1u << 4)) s += "TimeStamp ";
  // Hyper-Threading is listed only when the feature bit is set and EBX reports more than one
  // logical processor.
  if ((d & (1u << 28)) && ((cpu.ebx >> 16) & 0xFF) > 1) s += "Hyper-Threading ";
  // Each chain lists only its first match: MMX(AMD) before MMX, the highest of SSE3, SSE2 and SSE,
  // and 3DNow!(Ex) before 3DNow!.
  if (x & (1u << 22)) s += "MMX(AMD) ";
  else if (d & (1u << 23)) s += "MMX ";
  if (c & (1u << 0)) s += "SSE3 ";
  else if (d & (1u << 26)) s += "SSE2 ";
  else if (d & (1u << 25)) s += "SSE ";
  if (x & (1u << 30)) s += "3DNow!(Ex) ";
  else if (x & (1u << 31)) s += "3DNow! ";
  if (x & (1u << 29)) s += "Intel64/AMD64 ";
  return s;
}

std::string CpuNameText(const CPUID_FACTS& cpu) {
  // A brand string from CPUID wins outright; the tables below are used only when it is empty.
  if (cpu.brand[0]) return cpu.brand;
  int maker = CpuMakerIndex(cpu.vendor);
  // Bits 12 and 13 give the type, 8 to 11 the family and 4 to 7 the model: a signature of 0x0683
  // gives type 0, family 6, model 8.
  int type = (cpu.signature >> 12) & 3;
  int family = (cpu.signature >> 8) & 0xF;
  int model = (cpu.signature >> 4) & 0xF;
  const char* name = nullptr;
  for (const CPU_MODEL& m : kCpuModels) {
    if (m.maker == maker && m.family == family && m.upToModel >= model) {
      name = m.name;
      break;
    }
  }
  int brandIndex = cpu.ebx & 0xFF;
  // A brand index from 1 to 15 replaces the name found in the model table.
  if (brandIndex >= 1 && brandIndex <= 15) name = kBrandNames[brandIndex];
  // The maker name carries its own trailing space, so it runs straight into the model name.
  if (name) return Format("%s%s%s Processor", CpuMakerName(maker), name, kCpuTypeSuffix[type]);
  return Format("%s Unknown Processor (Type:%02d Family:%d, Model:%d)", CpuMakerName(maker), type, family,
                model);
}

std::string CpuFrequencyText(uint32_t clock) {
  // clock is in hundredths of a MHz: 99999 prints 999.99MHz, and 250000 prints 2.50GHz, keeping
  // two digits of the GHz fraction and dropping the rest.
  if (clock < 100000) return Format("%d.%02dMHz", (int)(clock / 100), (int)(clock % 100));
  return Format("%d.%02dGHz", (int)(clock / 100000), (int)((clock / 1000) % 100));
}

std::string LanguageNameOfLocale(const char* locale) {
  struct NAME {
    const char* code;
    const char* name;
  };
  static const NAME kLanguages[] = {
      {"ja", "Japanese"},   {"en", "English"},    {"de", "German"},     {"fr", "French"},
      {"es", "Spanish"},    {"it", "Italian"},    {"pt", "Portuguese"}, {"nl", "Dutch"},
      {"ko", "Korean"},     {"zh", "Chinese"},    {"ru", "Russian"},    {"pl", "Polish"},
      {"sv", "Swedish"},    {"fi", "Finnish"},    {"da", "Danish"},     {"nb", "Norwegian"},
      {"no", "Norwegian"},  {"cs", "Czech"},      {"hu", "Hungarian"},  {"tr", "Turkish"},
      {"el", "Greek"},      {"uk", "Ukrainian"},  {"th", "Thai"},       {"vi", "Vietnamese"},
  };
  static const NAME kRegions[] = {
      {"US", "United States"}, {"GB", "United Kingdom"}, {"CA", "Canada"},    {"AU", "Australia"},
      {"DE", "Germany"},       {"AT", "Austria"},        {"CH", "Switzerland"}, {"FR", "France"},
      {"BE", "Belgium"},       {"ES", "Spain"},          {"MX", "Mexico"},    {"BR", "Brazil"},
      {"PT", "Portugal"},      {"CN", "PRC"},            {"TW", "Taiwan"},    {"HK", "Hong Kong"},
      {"IT", "Italy"},         {"NL", "Netherlands"},    {"IE", "Ireland"},   {"NZ", "New Zealand"},
  };
  std::string s = locale ? locale : "";
  // Drops the codeset and modifier: en_US.UTF-8 becomes en_US, which gives English (United
  // States).
  size_t cut = s.find_first_of(".@");
  if (cut != std::string::npos) s.resize(cut);
  if (s.empty() || s == "C" || s == "POSIX") return "Language Neutral";
  std::string lang = s, region;
  size_t bar = s.find_first_of("_-");
  if (bar != std::string::npos) {
    lang = s.substr(0, bar);
    region = s.substr(bar + 1);
  }
  std::string out;
  for (const NAME& l : kLanguages)
    if (lang == l.code) out = l.name;
  if (out.empty()) out = s;  // a language this table does not name keeps its code
  else if (!region.empty() && lang != "ja") {
    const char* regionName = nullptr;
    for (const NAME& r : kRegions)
      if (region == r.code) regionName = r.name;
    out += " (" + (regionName ? std::string(regionName) : region) + ")";
  }
  // Names are cut to 31 characters.
  if (out.size() > 31) out.resize(31);
  return out;
}

std::string ParseOsRelease(const char* text, size_t length) {
  std::string pretty, name, version;
  ForEachLine(text, length, [&](const std::string& line) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) return;
    std::string key = Trim(line.substr(0, eq));
    std::string value = Unquote(line.substr(eq + 1));
    // A key repeated on a later line overrides the earlier value.
    if (key == "PRETTY_NAME") pretty = value;
    else if (key == "NAME") name = value;
    else if (key == "VERSION") version = value;
  });
  if (!pretty.empty()) return pretty;
  // Without PRETTY_NAME, NAME and VERSION are joined by a space; with only NAME that is returned,
  // and with neither the result is empty.
  if (!name.empty() && !version.empty()) return name + " " + version;
  return name;
}

uint64_t ParseMemTotal(const char* text, size_t length) {
  uint64_t bytes = 0;
  bool found = false;
  ForEachLine(text, length, [&](const std::string& line) {
    // Only the first MemTotal line is read; a later one is ignored even when the first cannot be
    // parsed.
    if (found || line.compare(0, 9, "MemTotal:") != 0) return;
    found = true;
    std::string rest = Trim(line.substr(9));
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(rest.c_str(), &end, 10);
    if (end == rest.c_str() || errno != 0) return;
    std::string unit = Trim(end);
    // Only kB, multiplied by 1024, or no unit is accepted: MemTotal: 2048 kB gives 2097152 bytes,
    // while any other unit leaves 0.
    uint64_t scale = unit == "kB" ? 1024 : unit.empty() ? 1 : 0;
    // A product that would wrap is refused, leaving 0.
    if (scale == 0 || v > UINT64_MAX / scale) return;
    bytes = (uint64_t)v * scale;
  });
  return bytes;
}

std::string ParseCpuInfoField(const char* text, size_t length, const char* key) {
  std::string value;
  bool found = false;
  if (!key) return value;
  ForEachLine(text, length, [&](const std::string& line) {
    // The first line whose trimmed key equals key gives the value, so for several processors the
    // first one's field is reported.
    if (found) return;
    size_t colon = line.find(':');
    if (colon == std::string::npos || Trim(line.substr(0, colon)) != key) return;
    found = true;
    value = Trim(line.substr(colon + 1));
  });
  return value;
}

std::vector<MOUNT_ENTRY> ParseMounts(const char* text, size_t length) {
  std::vector<MOUNT_ENTRY> out;
  // Fields are separated by spaces; a space, tab, newline or backslash inside a field is
  // written as a three-digit octal escape.
  auto decode = [](const std::string& field) {
    std::string s;
    for (size_t i = 0; i < field.size(); ++i) {
      if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
          field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
        // Three octal digits with the first at most 3 fit one byte: \040 gives 32, a space, so
        // /mnt/my\040disk becomes /mnt/my disk.
        s += (char)((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
        i += 3;
      } else {
        s += field[i];
      }
    }
    return s;
  };
  ForEachLine(text, length, [&](const std::string& line) {
    std::vector<std::string> fields;
    size_t i = 0;
    // Only device, mount point and type are split out; the rest of the line is not read.
    while (i < line.size() && fields.size() < 3) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
      if (i > start) fields.push_back(line.substr(start, i - start));
    }
    if (fields.size() < 3) return;  // a malformed line is skipped
    // The type is kept undecoded.
    out.push_back(MOUNT_ENTRY{decode(fields[0]), decode(fields[1]), fields[2]});
  });
  return out;
}

std::vector<std::string> SystemReportLines(const SYSTEM_REPORT_FACTS& f) {
  std::vector<std::string> lines;
  // The heading starts with its own CR LF pair.
  lines.push_back("\r\n[Information]");
  if (f.cpu.present) {
    lines.push_back(Format("CPU Vendor: %s", f.cpu.vendor));
    lines.push_back("CPU Feature: " + CpuFeatureText(f.cpu));
    uint32_t sig = f.cpu.signature;
    // The ID line prints each signature field in hex, unlike the decimal fields of the
    // unknown-processor name.
    lines.push_back(Format("CPU ID: Type:%02x Family:%02x Model:%02x Stepping:%02x", (sig >> 12) & 3,
                           (sig >> 8) & 0xF, (sig >> 4) & 0xF, sig & 0xF));
    lines.push_back("CPU Detected: " + CpuNameText(f.cpu));
  } else if (f.otherCpu) {
    lines.push_back("CPU Vendor: " + f.otherVendor);
    lines.push_back("CPU Feature: " + f.otherFeatures);
    lines.push_back("CPU Detected: " + f.otherName);
  }
  if (f.hasClock) lines.push_back("CPU Frequency: " + CpuFrequencyText(f.clock));
  lines.push_back("OS: " + f.os);
  lines.push_back("Language: " + f.language);
  lines.push_back(Format("Memory: %s", FormatByteSize(f.memoryBytes)));
  lines.push_back("Drive List:");
  for (const DRIVE_FACTS& d : f.drives) {
    switch (d.type) {
      case kDriveRemovable:
        // A removable drive at or before C is shown as FDD.
        lines.push_back(Format("  %c: %s", d.letter, d.letter <= 'C' ? "FDD" : "Removable"));
        break;
      case kDriveFixed: {
        // FormatByteSize answers in one static buffer: keep the first size before the second.
        std::string total = FormatByteSize(d.totalBytes);
        lines.push_back(Format("  %c: HDD %s(free: %s)", d.letter, total.c_str(), FormatByteSize(d.freeBytes)));
        break;
      }
      case kDriveCdRom: lines.push_back(Format("  %c: CD-ROM", d.letter)); break;
      case kDriveRamDisk: lines.push_back(Format("  %c: RAM Drive", d.letter)); break;
      default: break;  // network and other drives are not listed
    }
  }
  if (f.hasDirectX)
    lines.push_back(Format("DirectX: %d.%d.%d.%d", (int)(f.directXVersion >> 16), (int)(f.directXVersion & 0xFFFF),
                           (int)(f.directXRevision >> 16), (int)(f.directXRevision & 0xFFFF)));
  return lines;
}

void GatherSystemFacts(SYSTEM_REPORT_FACTS* facts) {
  if (!facts) return;
#if KARVO_HAS_CPUID
  ReadCpuid(&facts->cpu);
  // The clock is timed only when CPUID reports a time-stamp counter, bit 4 of EDX.
  if (facts->cpu.present && (facts->cpu.features & (1u << 4))) {
    facts->hasClock = true;
    facts->clock = MeasureClock();
  }
#endif
  // Without CPUID facts, the processor lines and, if found, the clock come from /proc/cpuinfo and
  // cpufreq.
  if (!facts->cpu.present) ReadOtherCpu(facts);
  facts->os = OsText();
  facts->language = LanguageText();
  facts->memoryBytes = MemoryBytes();
  // Drives are appended, so facts should start with an empty drive list.
  ReadDrives(&facts->drives);
  // The DirectX line is always reported, with the fixed version and revision.
  facts->hasDirectX = true;
  facts->directXVersion = kDirectXVersion;
  facts->directXRevision = kDirectXRevision;
}

void GetSystemReport() {
  SYSTEM_REPORT_FACTS facts;
  GatherSystemFacts(&facts);
  // Each report line is written to the log as its own entry, in order.
  for (const std::string& line : SystemReportLines(facts)) WriteLog("%s", line.c_str());
}
