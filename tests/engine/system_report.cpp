/*
 * Checks the text of the system report: naming and describing the processor from CPUID facts,
 * formatting the clock, assembling report lines from gathered facts, parsing os-release, meminfo,
 * cpuinfo and mount text, and naming a locale's language. Exact copies text into an unterminated
 * buffer so parsers must keep to the given length. The last test runs GetSystemReport on the real
 * machine and reads the section back in order.
 */
#include "engine/system_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/game_folder.h"

namespace {

// snprintf cuts vendor and brand to their arrays and always terminates them; an empty brand leaves
// the name to the tables.
CPUID_FACTS Cpu(const char* vendor, uint32_t signature, uint32_t ebx = 0, const char* brand = "") {
  CPUID_FACTS c;
  c.present = true;
  std::snprintf(c.vendor, sizeof c.vendor, "%s", vendor);
  c.signature = signature;
  c.ebx = ebx;
  std::snprintf(c.brand, sizeof c.brand, "%s", brand);
  return c;
}

// Packs stepping in bits 0-3, model in 4-7, family in 8-11 and type from bit 12; Sig(0, 6, 9, 5)
// is 0x695.
uint32_t Sig(int type, int family, int model, int stepping = 0) {
  return (uint32_t)(type << 12 | family << 8 | model << 4 | stepping);
}

// The bytes as a buffer with nothing after them, so that a reader that runs past the length
// shows under the address sanitizer.
std::vector<char> Exact(const std::string& s) { return std::vector<char>(s.begin(), s.end()); }

}  // namespace

TEST(SystemReport, NamesTheProcessorByBrandStringTableAndBrandIndex) {
  struct Case {
    CPUID_FACTS cpu;
    const char* name;
  } cases[] = {
      // A brand string names the processor whatever the tables say.
      {Cpu("GenuineIntel", Sig(0, 6, 9), 0, "Intel(R) Core(TM) i7 CPU"), "Intel(R) Core(TM) i7 CPU"},
      // The first family-6 row whose highest model reaches 9 is the one of model 10.
      {Cpu("GenuineIntel", Sig(0, 6, 9)), "Intel Pentium\x87\x56 Xeon Processor"},
      {Cpu("GenuineIntel", Sig(0, 6, 3)), "Intel Pentium\x87\x55 Processor"},
      {Cpu("GenuineIntel", Sig(1, 5, 4)), "Intel Pentium with MMX technology OverDrive Processor"},
      {Cpu("GenuineIntel", Sig(2, 4, 6)), "Intel Write-Back Enhanced IntelDX2 Dual Processor"},
      // The brand index replaces the table's name, also by none.
      {Cpu("GenuineIntel", Sig(0, 15, 1), 9), "Intel Pentium4 Processor"},
      {Cpu("GenuineIntel", Sig(0, 6, 8), 7), "Intel Celeron mobile Processor"},
      {Cpu("GenuineIntel", Sig(0, 6, 8), 5), "Intel  Unknown Processor (Type:00 Family:6, Model:8)"},
      {Cpu("GenuineIntel", Sig(0, 6, 8), 0x10), "Intel Pentium\x87\x56 or Xeon or Celeron Processor"},
      {Cpu("AuthenticAMD", Sig(0, 5, 8)), "AMD K6-2 Processor"},
      {Cpu("AuthenticAMD", Sig(0, 6, 5)), "AMD Athlon Processor"},
      // Past the end of the table nothing is found.
      {Cpu("AuthenticAMD", Sig(0, 15, 1)), "AMD  Unknown Processor (Type:00 Family:15, Model:1)"},
      {Cpu("GenuineIntel", Sig(3, 6, 12)), "Intel  Unknown Processor (Type:03 Family:6, Model:12)"},
      {Cpu("CyrixInstead", Sig(0, 6, 6)), "Cylix \x87\x56 Processor"},
      {Cpu("SomeNewMaker", Sig(0, 0, 0)), "Unknown Unknown Processor"},
      {Cpu("SomeNewMaker", Sig(0, 0, 1)), "Unknown  Unknown Processor (Type:00 Family:0, Model:1)"},
  };
  for (const Case& c : cases) EXPECT_EQ(CpuNameText(c.cpu), c.name) << c.name;
  EXPECT_EQ(CpuMakerIndex("GenuineTMx86"), 6);
  // The vendor match is case-sensitive: lower case falls to index 7, whose maker name is the
  // unknown one, with a trailing space.
  EXPECT_EQ(CpuMakerIndex("genuineintel"), 7);
  EXPECT_STREQ(CpuMakerName(7), "Unknown ");
}

TEST(SystemReport, ListsFeaturesInOrderWithTheirPreferences) {
  struct Case {
    uint32_t edx, ecx, ext, ebx;
    const char* text;
  } cases[] = {
      {0, 0, 0, 0, ""},
      {1u << 0 | 1u << 4 | 1u << 23 | 1u << 25, 0, 0, 0, "FPU TimeStamp MMX SSE "},
      {1u << 23 | 1u << 25 | 1u << 26, 1, 0, 0, "MMX SSE3 "},
      {1u << 25 | 1u << 26, 0, 0, 0, "SSE2 "},
      // Hyper-Threading needs more than one logical processor.
      {1u << 28, 0, 0, 1u << 16, ""},
      {1u << 28, 0, 0, 2u << 16, "Hyper-Threading "},
      {1u << 23, 0, 1u << 22 | 1u << 30 | 1u << 31, 0, "MMX(AMD) 3DNow!(Ex) "},
      {0, 0, 1u << 31 | 1u << 29, 0, "3DNow! Intel64/AMD64 "},
  };
  for (const Case& c : cases) {
    // Only the feature words vary; the shift by 16 in the cases puts the logical processor count
    // into ebx.
    CPUID_FACTS cpu = Cpu("GenuineIntel", 0, c.ebx);
    cpu.features = c.edx;
    cpu.featuresEcx = c.ecx;
    cpu.extFeatures = c.ext;
    // Only the highest SSE level is named: SSE3 hides SSE and SSE2, and SSE2 hides SSE; each name
    // ends with a space.
    EXPECT_EQ(CpuFeatureText(cpu), c.text);
  }
}

TEST(SystemReport, FormatsTheClockInMhzBelowOneGhz) {
  // The argument is in hundredths of a megahertz: 73312 is 733.12MHz; from 100000 the text turns
  // to GHz, cut rather than rounded, so 359999 gives 3.59GHz.
  EXPECT_EQ(CpuFrequencyText(240000), "2.40GHz");
  EXPECT_EQ(CpuFrequencyText(73312), "733.12MHz");
  EXPECT_EQ(CpuFrequencyText(99999), "999.99MHz");
  EXPECT_EQ(CpuFrequencyText(100000), "1.00GHz");
  EXPECT_EQ(CpuFrequencyText(359999), "3.59GHz");
  EXPECT_EQ(CpuFrequencyText(5), "0.05MHz");
}

TEST(SystemReport, WritesTheLinesInOrderWithTheirPrefixes) {
  SYSTEM_REPORT_FACTS f;
  // With an empty brand the name comes from the family-6 table; the same signature fills the CPU
  // ID line.
  f.cpu = Cpu("GenuineIntel", Sig(0, 6, 9, 5), 0, "");
  f.cpu.features = 1u << 0 | 1u << 4;
  f.hasClock = true;
  f.clock = 73312;
  f.os = "Debian GNU/Linux 12 (bookworm) - Linux 6.1.0 x86_64";
  f.language = "Japanese";
  // 512 << 20 bytes prints as 512.00MB.
  f.memoryBytes = 512ull << 20;
  // C has 40 GiB with 1.5 GiB free (3 << 29 bytes); remote E does not appear, and removable A
  // shows as FDD while removable G shows as Removable.
  f.drives = {{'C', kDriveFixed, 40ull << 30, 3ull << 29},
              {'D', kDriveCdRom, 0, 0},
              {'E', kDriveRemote, 1, 1},
              {'F', kDriveRamDisk, 0, 0},
              {'A', kDriveRemovable, 0, 0},
              {'G', kDriveRemovable, 0, 0}};
  f.hasDirectX = true;
  f.directXVersion = 0x00040009;
  // Version halves 4 and 9 and revision halves 0 and 0x388, which is 904, give 4.9.0.904.
  f.directXRevision = 0x00000388;
  std::vector<std::string> expected = {
      "\r\n[Information]",
      "CPU Vendor: GenuineIntel",
      "CPU Feature: FPU TimeStamp ",
      "CPU ID: Type:00 Family:06 Model:09 Stepping:05",
      "CPU Detected: Intel Pentium\x87\x56 Xeon Processor",
      "CPU Frequency: 733.12MHz",
      "OS: Debian GNU/Linux 12 (bookworm) - Linux 6.1.0 x86_64",
      "Language: Japanese",
      "Memory: 512.00MB",
      "Drive List:",
      "  C: HDD 40.00GB(free: 1.50GB)",
      "  D: CD-ROM",
      "  F: RAM Drive",
      "  A: FDD",
      "  G: Removable",
      "DirectX: 4.9.0.904",
  };
  EXPECT_EQ(SystemReportLines(f), expected);

  // Without CPUID or a clock the processor lines are missing; without DirectX its line too.
  SYSTEM_REPORT_FACTS bare;
  bare.os = "X";
  bare.language = "Y";
  std::vector<std::string> lines = SystemReportLines(bare);
  // Without CPUID, clock, DirectX or drives only the heading, OS, Language, Memory and Drive List
  // lines remain.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "OS: X");
  EXPECT_EQ(lines[4], "Drive List:");
}

TEST(SystemReport, ReadsOsReleaseMeminfoCpuinfoAndMounts) {
  auto os = [](const std::string& s) {
    std::vector<char> b = Exact(s);
    return ParseOsRelease(b.data(), b.size());
  };
  // PRETTY_NAME wins over NAME when both are present, and its quotes are removed.
  EXPECT_EQ(os("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian"),
            "Debian GNU/Linux 12 (bookworm)");
  // Without PRETTY_NAME, NAME and VERSION are joined by a space; single and double quotes are
  // stripped, backslash escapes resolved and CR LF endings accepted.
  EXPECT_EQ(os("NAME='Arch'\r\nVERSION=\"rolling \\\"x\\\"\"\r\n"), "Arch rolling \"x\"");
  EXPECT_EQ(os("NAME=Plain"), "Plain");
  EXPECT_EQ(os("garbage without equals\n=\n"), "");
  EXPECT_EQ(os("PRETTY_NAME=\""), "\"");  // an unclosed quote is taken as written
  EXPECT_EQ(ParseOsRelease(nullptr, 10), "");

  auto mem = [](const std::string& s) {
    std::vector<char> b = Exact(s);
    return ParseMemTotal(b.data(), b.size());
  };
  // The kB figure is multiplied by 1024, and MemTotal is found wherever it sits.
  EXPECT_EQ(mem("MemTotal:       16318480 kB\nMemFree: 1 kB\n"), 16318480ull * 1024);
  EXPECT_EQ(mem("MemFree: 1 kB\nMemTotal: 2 kB"), 2048u);
  // Text that is not a number, not in kB, too wide for 64 bits or cut short gives 0.
  EXPECT_EQ(mem("MemTotal: lots kB\n"), 0u);
  EXPECT_EQ(mem("MemTotal: 12 MB\n"), 0u);
  EXPECT_EQ(mem("MemTotal: 99999999999999999999 kB\n"), 0u);
  // 2 to the 54th kB is 2 to the 64th bytes, one past the 64-bit range.
  EXPECT_EQ(mem("MemTotal: 18014398509481984 kB\n"), 0u);  // would overflow in bytes
  EXPECT_EQ(mem("MemTot"), 0u);
  // The length bounds the text: the value after it is not read.
  std::string cut = "MemTotal: 4 kB";
  // Twelve bytes end just after the 4 and its space, before the unit, and the result is 4 rather
  // than 4096: with no unit in reach the number is returned unscaled.
  EXPECT_EQ(ParseMemTotal(cut.data(), 12), 4u);

  std::string cpuinfo =
      "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Some CPU @ 2.0GHz\n"
      "cpu MHz\t\t: 1995.312\n\nprocessor\t: 1\nmodel name\t: Other\n";
  std::vector<char> b = Exact(cpuinfo);
  // The first matching line wins, so the second processor's model name is never returned.
  EXPECT_EQ(ParseCpuInfoField(b.data(), b.size(), "model name"), "Some CPU @ 2.0GHz");
  EXPECT_EQ(ParseCpuInfoField(b.data(), b.size(), "cpu MHz"), "1995.312");
  // The whole key must match: cpu does not pick up cpu MHz, and an absent key gives the empty
  // string.
  EXPECT_EQ(ParseCpuInfoField(b.data(), b.size(), "cpu"), "");
  EXPECT_EQ(ParseCpuInfoField(b.data(), b.size(), "Features"), "");

  std::vector<char> mounts = Exact(
      "/dev/sda1 / ext4 rw,relatime 0 0\n"
      "proc /proc proc rw 0 0\n"
      "/dev/sdb1 /media/my\\040disk vfat rw 0 0\n"
      "broken-line\n"
      "/dev/sr0 /mnt/cd\\134x iso9660 ro 0 0");
  std::vector<MOUNT_ENTRY> m = ParseMounts(mounts.data(), mounts.size());
  // Lines with fewer than three fields are skipped and the unterminated last line is kept; octal
  // 040 becomes a space and 134 a backslash.
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0].mountPoint, "/");
  EXPECT_EQ(m[2].mountPoint, "/media/my disk");
  EXPECT_EQ(m[2].type, "vfat");
  EXPECT_EQ(m[3].device, "/dev/sr0");
  EXPECT_EQ(m[3].mountPoint, "/mnt/cd\\x");
  // An escape cut by the end of the buffer stays as written.
  std::vector<char> cutEscape = Exact("a /b\\04");
  EXPECT_EQ(ParseMounts(cutEscape.data(), cutEscape.size()).size(), 0u);
  std::vector<char> cutEscape2 = Exact("a /b\\04 t");
  ASSERT_EQ(ParseMounts(cutEscape2.data(), cutEscape2.size()).size(), 1u);
  // With a type field present, the incomplete octal escape is copied through unchanged.
  EXPECT_EQ(ParseMounts(cutEscape2.data(), cutEscape2.size())[0].mountPoint, "/b\\04");
}

TEST(SystemReport, NamesTheLanguageOfTheLocale) {
  EXPECT_EQ(LanguageNameOfLocale("ja_JP.UTF-8"), "Japanese");
  // The territory after the underscore adds a country; the codeset after the dot and the modifier
  // after @ are ignored.
  EXPECT_EQ(LanguageNameOfLocale("en_US.UTF-8"), "English (United States)");
  EXPECT_EQ(LanguageNameOfLocale("de_AT@euro"), "German (Austria)");
  EXPECT_EQ(LanguageNameOfLocale("fr"), "French");
  EXPECT_EQ(LanguageNameOfLocale("en_ZZ"), "English (ZZ)");
  EXPECT_EQ(LanguageNameOfLocale("C.UTF-8"), "Language Neutral");
  EXPECT_EQ(LanguageNameOfLocale("POSIX"), "Language Neutral");
  EXPECT_EQ(LanguageNameOfLocale(nullptr), "Language Neutral");
  // An unknown language returns the locale text itself.
  EXPECT_EQ(LanguageNameOfLocale("xx_YY"), "xx_YY");
  // A 60-character locale comes back cut to 31 characters.
  EXPECT_EQ(LanguageNameOfLocale(std::string(60, 'q').c_str()).size(), 31u);
}

TEST(SystemReport, WritesTheSectionOfThisMachineToTheLog) {
  GameFolder folder;
  // GetSystemReport writes its section to the log that folder.Log() reads back.
  GetSystemReport();
  std::string log = folder.Log();
  // The 17 characters are the heading with a CR LF on each side.
  ASSERT_EQ(log.compare(0, 17, "\r\n[Information]\r\n"), 0) << log;
  // Each line the System page reads back is there, in this order.
  const char* prefixes[] = {"\r\nOS: ", "\r\nLanguage: ", "\r\nMemory: ", "\r\nDrive List:\r\n  C: HDD ",
                            "(free: ", "\r\nDirectX: 4.9.0.904\r\n"};
  // Each prefix is searched from the end of the previous hit, so the loop also checks their order.
  size_t at = 0;
  for (const char* p : prefixes) {
    size_t hit = log.find(p, at);
    ASSERT_NE(hit, std::string::npos) << p << "\n" << log;
    at = hit + std::strlen(p);
  }
#if defined(__x86_64__) || defined(__i386__)
  // The CPU lines are checked only on x86 builds, and must come before the OS line.
  size_t cpu = log.find("\r\nCPU Detected: ");
  size_t freq = log.find("\r\nCPU Frequency: ");
  ASSERT_NE(cpu, std::string::npos);
  ASSERT_NE(freq, std::string::npos);
  EXPECT_LT(cpu, freq);
  EXPECT_LT(freq, log.find("\r\nOS: "));
  // A clock between 100 MHz and 10 GHz: the measurement counted real ticks.
  std::string clock = log.substr(freq + 17, log.find("\r\n", freq + 2) - freq - 17);
  double value = std::atof(clock.c_str());
  bool ghz = clock.find("GHz") != std::string::npos;
  // atof reads the leading number; a GHz value is scaled to MHz before the range check.
  double mhz = ghz ? value * 1000 : value;
  EXPECT_GT(mhz, 100.0) << clock;
  EXPECT_LT(mhz, 10000.0) << clock;
#endif
  // The memory line must not report zero bytes.
  EXPECT_EQ(log.find("Memory: 0byte"), std::string::npos);
}
