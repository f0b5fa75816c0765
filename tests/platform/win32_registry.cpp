#include "platform/win32/registry.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/win32/error.h"
#include "support/game_folder.h"

namespace {
const char* kKey = "Software\\Ferrow Works\\karvo2\\main";

HKEY Create(const char* path) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, &disposition),
            ERROR_SUCCESS);
  return key;
}

// The id of a process that ran and is gone.
pid_t GonePid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  EXPECT_GT(pid, 0);
  EXPECT_EQ(waitpid(pid, nullptr, 0), pid);
  return pid;
}

// The exit status of a child process, -1 when it did not exit.
int ExitStatus(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The child's ends of the pipes to and from the test (each child plays one part).
int g_toParent = -1, g_fromParent = -1;

// Another copy of the program in a child process, which the test steps through pipes: `run`
// runs in the child with its ends of the pipes in g_toParent and g_fromParent, and its answer
// is the child's exit status. A child not finished is killed with the object.
class PipedChild {
 public:
  explicit PipedChild(int (*run)()) {
    int up[2], down[2];
    if (pipe(up) != 0 || pipe(down) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(up[0]);
      close(down[1]);
      g_toParent = up[1];
      g_fromParent = down[0];
      _exit(run());
    }
    close(up[1]);
    close(down[0]);
    fromChild_ = up[0];
    toChild_ = down[1];
  }
  ~PipedChild() {
    if (pid_ > 0 && !finished_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fromChild_ >= 0) close(fromChild_);
    if (toChild_ >= 0) close(toChild_);
  }
  pid_t Pid() const { return pid_; }

 protected:
  // One byte from the child; 0 when it has closed its end (it is through).
  char Read() {
    char c = 0;
    return read(fromChild_, &c, 1) == 1 ? c : 0;
  }
  // The word to go on.
  bool Go() { return write(toChild_, "g", 1) == 1; }
  // Waits for the child's end: whether it answered 0.
  bool Succeeded() {
    finished_ = true;
    return ExitStatus(pid_) == 0;
  }

 private:
  pid_t pid_ = -1;
  int fromChild_ = -1, toChild_ = -1;
  bool finished_ = false;
};

// The write hook of a writer held in the middle of its save: names its temporary file to the
// parent and waits for the word to go on.
void HoldTheWrite(const char* tempFile) {
  if (write(g_toParent, tempFile, std::strlen(tempFile) + 1) < 0) _exit(3);
  char go = 0;
  if (read(g_fromParent, &go, 1) != 1) _exit(4);
}

int SaveHeld() {
  Win32_RegistrySetWriteHook(&HoldTheWrite);
  HKEY key = nullptr;
  const DWORD value = 7;
  LSTATUS st = RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_WRITE, &key);
  if (st == ERROR_SUCCESS) st = RegSetValueExA(key, "Held", 0, REG_DWORD, (const BYTE*)&value, 4);
  return st == ERROR_SUCCESS ? 0 : 1;
}

// A copy caught saving the dword "Held" (7) under kKey: its temporary file written and held,
// the rename not yet made. Finish() lets it go on and answers whether its save succeeded.
class HeldWriter : public PipedChild {
 public:
  HeldWriter() : PipedChild(&SaveHeld) {
    for (char c = Read(); c != 0; c = Read()) tempFile_ += c;
  }
  // The Linux path of its temporary file; empty when it never got there.
  const std::string& TempFile() const { return tempFile_; }
  bool Finish() { return Go() && Succeeded(); }

 private:
  std::string tempFile_;
};

bool Exists(const std::string& linuxPath) { return access(linuxPath.c_str(), F_OK) == 0; }

// The clean hook of a cleaner driven step by step: names each step to the parent ('o' a file
// opened, 'h' a file held, its name checked, about to be removed) and waits for the word to go
// on.
void StepTheClean(const char*, bool held) {
  const char step = held ? 'h' : 'o';
  if (write(g_toParent, &step, 1) != 1) _exit(3);
  char go = 0;
  if (read(g_fromParent, &go, 1) != 1) _exit(4);
}

int ReadAndClean() {
  Win32_RegistrySetCleanHook(&StepTheClean);
  Win32_RegistryForget();
  HKEY key = nullptr;
  return RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) == ERROR_SUCCESS ? 0 : 1;
}

// A copy reading the settings for the first time and so removing stale temporary files,
// stopped at each step of the removal.
class SteppedCleaner : public PipedChild {
 public:
  SteppedCleaner() : PipedChild(&ReadAndClean), step_(Read()) {}
  // The step it is stopped at: 'o' or 'h'; 0 once it is through.
  char Step() const { return step_; }
  // Lets it go on to its next step.
  char Next() {
    if (step_ != 0) step_ = Go() ? Read() : 0;
    return step_;
  }
  // Lets it go on past files it only opens: stops where it holds a file to remove it ('h'),
  // or when it is through (0).
  char ToRemovalOrEnd() {
    while (Next() == 'o') {
    }
    return step_;
  }
  // Lets it run to the end; whether its read of the settings succeeded.
  bool Finish() {
    while (Next() != 0) {
    }
    return Succeeded();
  }

 private:
  char step_;
};

DWORD ReadHeld() {
  Win32_RegistryForget();
  HKEY key = nullptr;
  DWORD value = 0, size = sizeof value;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  if (RegQueryValueExA(key, "Held", nullptr, nullptr, (BYTE*)&value, &size) != ERROR_SUCCESS) value = 0;
  RegCloseKey(key);
  return value;
}
}  // namespace

// A program killed while it wrote its settings left its temporary file; the next program to
// read the settings removes it, but not the temporary file of a copy that still runs, nor
// files of other names.
TEST(Win32Registry, TemporaryFilesOfKilledWritersAreRemoved) {
  GameFolder folder;
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
  const std::string base = "config/karvo2/registry.txt";
  const std::string stale = base + ".tmp." + std::to_string(dead);
  const std::string running = base + ".tmp." + std::to_string(getppid());
  const std::string other = base + ".tmp.12ab";
  for (const std::string& f : {stale, running, other}) folder.Write(f, "[Software]\n");
  Win32_RegistryForget();
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_FALSE(folder.Exists(stale));
  EXPECT_TRUE(folder.Exists(running));
  EXPECT_TRUE(folder.Exists(other));
}

// A writer holds its temporary file until the rename. A copy that reads the settings while
// that file's name carries a process id it does not see running (here a second name of the
// held file) leaves it; a file that nobody holds, of a process that is gone, it removes. The
// writer's save then lands.
TEST(Win32Registry, TemporaryFileHeldByALiveWriterStaysWhateverItsName) {
  GameFolder folder;
  ASSERT_EQ(RegCloseKey(Create(kKey)), ERROR_SUCCESS);
  const std::string base = folder.Linux("config/karvo2/registry.txt");
  const std::string held = base + ".tmp." + std::to_string(GonePid());
  const std::string stale = "config/karvo2/registry.txt.tmp." + std::to_string(GonePid());
  folder.Write(stale, "[Software]\n");
  HeldWriter writer;
  ASSERT_EQ(writer.TempFile(), base + ".tmp." + std::to_string(writer.Pid()));
  ASSERT_EQ(link(writer.TempFile().c_str(), held.c_str()), 0);

  Win32_RegistryForget();
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_TRUE(Exists(held));
  EXPECT_TRUE(Exists(writer.TempFile()));
  EXPECT_FALSE(folder.Exists(stale));

  EXPECT_TRUE(writer.Finish());
  EXPECT_EQ(ReadHeld(), 7u);
  EXPECT_FALSE(Exists(writer.TempFile()));
}

// Two copies starting at once both open the same stale temporary file; a third copy, whose
// process id (elsewhere, where that id is free) is the one in the file's name, makes a fresh
// temporary file of that name as soon as the first cleaner removed the stale one. Only one
// cleaner at a time holds a file's lock, and only its holder checks the name and removes it.
// The second, whether it tries the lock while the first holds the file or only once the
// fresh file has the name, does not pass, and the fresh file stays: its writer's save lands.
TEST(Win32Registry, OfTwoCleanersOnlyOnePassesAndAFreshFileOfTheNameStays) {
  const struct {
    const char* what;
    bool secondTriesWhileFirstHolds;
  } cases[] = {
      {"the second tries the lock while the first holds the file", true},
      {"the second tries the lock once the fresh file has the name", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameFolder folder;
    ASSERT_EQ(RegCloseKey(Create(kKey)), ERROR_SUCCESS);
    const std::string relative = "config/karvo2/registry.txt.tmp." + std::to_string(GonePid());
    const std::string name = folder.Linux(relative);
    folder.Write(relative, "[Software]\n");

    SteppedCleaner first;
    ASSERT_EQ(first.Step(), 'o');
    ASSERT_EQ(first.Next(), 'h');  // holds the stale file, about to remove it
    SteppedCleaner second;
    ASSERT_EQ(second.Step(), 'o');  // has the same stale file open
    if (c.secondTriesWhileFirstHolds) {
      EXPECT_EQ(second.ToRemovalOrEnd(), 0) << "passed the lock of a file another holds";
      EXPECT_TRUE(Exists(name));
    }
    EXPECT_TRUE(first.Finish());
    EXPECT_FALSE(Exists(name));

    // The fresh file: a writer held in its save, its locked temporary file given the name.
    HeldWriter writer;
    ASSERT_FALSE(writer.TempFile().empty());
    ASSERT_EQ(link(writer.TempFile().c_str(), name.c_str()), 0);
    if (!c.secondTriesWhileFirstHolds) EXPECT_EQ(second.ToRemovalOrEnd(), 0);
    EXPECT_TRUE(second.Finish());
    EXPECT_TRUE(Exists(name));
    EXPECT_TRUE(Exists(writer.TempFile()));
    EXPECT_TRUE(writer.Finish());
    EXPECT_EQ(ReadHeld(), 7u);
  }
}

// The same with a reader that truly cannot see the writer: a copy in a fresh process namespace
// (where unprivileged namespaces are allowed) reads the settings for the first time while the
// writer holds its temporary file.
TEST(Win32Registry, CopyInAnotherProcessNamespaceLeavesALiveWritersTemporaryFile) {
  GameFolder folder;
  ASSERT_EQ(RegCloseKey(Create(kKey)), ERROR_SUCCESS);
  const std::string stale = "config/karvo2/registry.txt.tmp." + std::to_string(GonePid());
  folder.Write(stale, "[Software]\n");
  HeldWriter writer;
  ASSERT_FALSE(writer.TempFile().empty());

  // 0: the reader read the settings without seeing the writer; 2: it saw the writer; 3: it
  // could not read; 77: no namespace could be made.
  const pid_t outer = fork();
  if (outer == 0) {
    if (unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0) _exit(77);
    const pid_t reader = fork();  // the first process of the new namespace
    if (reader == 0) {
      if (kill(writer.Pid(), 0) == 0 || errno != ESRCH) _exit(2);
      Win32_RegistryForget();
      HKEY key = nullptr;
      _exit(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) == ERROR_SUCCESS ? 0 : 3);
    }
    _exit(reader > 0 ? ExitStatus(reader) : 3);
  }
  ASSERT_GT(outer, 0);
  const int reader = ExitStatus(outer);
  if (reader == 77) {
    EXPECT_TRUE(writer.Finish());
    GTEST_SKIP() << "no process namespace can be made here";
  }
  EXPECT_EQ(reader, 0);
  EXPECT_TRUE(Exists(writer.TempFile()));
  EXPECT_FALSE(folder.Exists(stale));
  EXPECT_TRUE(writer.Finish());
  EXPECT_EQ(ReadHeld(), 7u);
}

TEST(Win32Registry, StoresEveryTypeAndSurvivesARestart) {
  GameFolder folder;
  HKEY key = Create(kKey);
  DWORD dword = 0x12345678;
  const char sz[] = "text with \"quotes\" and \\";
  const BYTE bin[] = {0, 1, 2, 0xFF, '\n'};
  const char multi[] = "a\0b\0";
  ASSERT_EQ(RegSetValueExA(key, "D", 0, REG_DWORD, (const BYTE*)&dword, 4), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "S", 0, REG_SZ, (const BYTE*)sz, sizeof sz), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "B", 0, REG_BINARY, bin, sizeof bin), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "M", 0, REG_MULTI_SZ, (const BYTE*)multi, sizeof multi),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "Name \"odd\"\x82\xa0", 0, REG_DWORD, (const BYTE*)&dword, 4),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_FALSE(folder.Exists("config/karvo2/registry.txt.tmp." + std::to_string(getpid())));

  Win32_RegistryForget();
  HKEY again = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\ferrow works\\KARVO2\\Main", 0,
                          KEY_READ, &again),
            ERROR_SUCCESS);
  struct Case {
    const char* name;
    DWORD type;
    std::string bytes;
  } cases[] = {
      {"d", REG_DWORD, std::string((const char*)&dword, 4)},
      {"s", REG_SZ, std::string(sz, sizeof sz)},
      {"b", REG_BINARY, std::string((const char*)bin, sizeof bin)},
      {"m", REG_MULTI_SZ, std::string(multi, sizeof multi)},
      {"NAME \"ODD\"\x82\xa0", REG_DWORD, std::string((const char*)&dword, 4)},
  };
  for (const Case& c : cases) {
    char buf[64];
    DWORD type = 0, size = sizeof buf;
    ASSERT_EQ(RegQueryValueExA(again, c.name, nullptr, &type, (BYTE*)buf, &size), ERROR_SUCCESS)
        << c.name;
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(std::string(buf, size), c.bytes) << c.name;
  }
  RegCloseKey(again);
}

TEST(Win32Registry, ReportsMissingKeysValuesAndSmallBuffers) {
  GameFolder folder;
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  key = Create(kKey);
  DWORD size = 4, value = 0;
  EXPECT_EQ(RegQueryValueExA(key, "none", nullptr, nullptr, (BYTE*)&value, &size),
            ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegSetValueExA(key, "long", 0, REG_BINARY, (const BYTE*)"0123456789", 10),
            ERROR_SUCCESS);
  char small[4] = {'#', '#', '#', '#'};
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExA(key, "long", nullptr, nullptr, (BYTE*)small, &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(std::string(small, 4), "####");
  EXPECT_EQ(RegDeleteValueA(key, "LONG"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(key, "long"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // Parents exist once a child was created.
  HKEY parent = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Ferrow Works", 0, KEY_READ, &parent),
            ERROR_SUCCESS);
  RegCloseKey(parent);
}

TEST(Win32Registry, SkipsDamagedLinesOfTheFile) {
  GameFolder folder;
  folder.Write("config/karvo2/registry.txt",
               "[Software\\K]\n"
               "\"good\"=dword:0000002a\n"
               "\"bad hex\"=binary:zz\n"
               "\"odd\"=binary:123\n"
               "no quotes=dword:00000001\n"
               "\"unterminated=dword:00000001\n"
               "\"typed\"=9:0102\n"
               "[broken\n"
               "\"after broken\"=dword:00000001\n");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\k", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD v = 0, size = 4, type = 0;
  EXPECT_EQ(RegQueryValueExA(key, "good", nullptr, &type, (BYTE*)&v, &size), ERROR_SUCCESS);
  EXPECT_EQ(v, 42u);
  for (const char* name : {"bad hex", "odd", "no quotes", "after broken"}) {
    size = 4;
    EXPECT_EQ(RegQueryValueExA(key, name, nullptr, nullptr, (BYTE*)&v, &size),
              ERROR_FILE_NOT_FOUND)
        << name;
  }
  size = 4;
  EXPECT_EQ(RegQueryValueExA(key, "typed", nullptr, &type, (BYTE*)&v, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, 9u);
  EXPECT_EQ(size, 2u);
  RegCloseKey(key);
}
