// Start-up: kxmain (and pqterm and kxlog when they are built) from start to
// first paint and to first idle, the CPU its start uses, its RSS at idle
// and the hand-off of a second start to the running one; beside a bare Qt
// Widgets program (bench_bare_qt) built with the same flags.  Each program
// runs on a factory suite folder that has had its first run, on the
// offscreen platform, and ends at its first idle (PELQUIN_EXIT_AT_IDLE).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../common/ratio.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

long long NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

struct Suite {
  std::string root, report;
  Suite() {
    char tmpl[] = "/tmp/pelquin-startup-XXXXXX";
    root = mkdtemp(tmpl);
    report = root + "/report.txt";
    fs::create_directories(root + "/session");
    fs::create_directories(root + "/runtime");
    fs::permissions(root + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
    // The factory settings, with the first run behind them.
    const std::string tool = std::string(BENCH_BIN_DIR) + "/kxprofile";
    std::vector<std::string> argv = {tool, "set", "num", "0", "0"};
    pid_t pid = Spawn(argv, false);
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  }
  ~Suite() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  std::vector<std::string> Env(bool exitAtIdle) const {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      if (v.rfind("PELQUIN_", 0) == 0 || v.rfind("QT_QPA_PLATFORM=", 0) == 0 || v.rfind("XDG_RUNTIME_DIR=", 0) == 0)
        continue;
      env.push_back(v);
    }
    env.push_back("PELQUIN_HOME=" + root + "/home");
    env.push_back("PELQUIN_SESSION=" + root + "/session");
    env.push_back("XDG_RUNTIME_DIR=" + root + "/runtime");
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("PELQUIN_STARTUP_REPORT=" + report);
    if (exitAtIdle) env.push_back("PELQUIN_EXIT_AT_IDLE=1");
    return env;
  }
  pid_t Spawn(const std::vector<std::string>& args, bool exitAtIdle) const {
    std::vector<std::string> env = Env(exitAtIdle);
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
  }
};

Suite& TheSuite() {
  static Suite s;
  return s;
}

struct Run {
  double paintMs = 0, idleMs = 0, cpuMs = 0, rssKb = 0;
  bool ok = false;
};

std::map<std::string, long long> ReadReport(const std::string& path, long* rss) {
  std::map<std::string, long long> marks;
  std::ifstream f(path);
  std::string word;
  long long ns;
  while (f >> word >> ns) {
    marks[word] = ns;
    if (word == "idle") f >> *rss;
  }
  return marks;
}

// One start to the first idle, ended there.
Run StartOnce(const std::string& program) {
  Suite& s = TheSuite();
  fs::remove(s.report);
  Run run;
  const long long start = NowNs();
  pid_t pid = s.Spawn({program}, true);
  if (pid <= 0) return run;
  int status = 0;
  rusage use{};
  if (wait4(pid, &status, 0, &use) != pid) return run;
  long rss = 0;
  auto marks = ReadReport(s.report, &rss);
  if (!marks.count("idle")) return run;
  run.idleMs = double(marks["idle"] - start) / 1e6;
  run.paintMs = marks.count("paint") ? double(marks["paint"] - start) / 1e6 : run.idleMs;
  run.cpuMs = double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e3 +
              double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e3;
  run.rssKb = double(rss);
  run.ok = true;
  return run;
}

std::string Program(const std::string& name) { return std::string(BENCH_BIN_DIR) + "/" + name; }

// Manual time: the start to first idle.  Counters: the rest.
void BM_Start(benchmark::State& state, const std::string& name) {
  const std::string program = Program(name);
  if (!fs::exists(program)) {
    state.SkipWithError("not built");
    return;
  }
  double paint = 0, cpu = 0, rss = 0;
  for (auto _ : state) {
    Run r = StartOnce(program);
    if (!r.ok) {
      state.SkipWithError("no idle reported");
      return;
    }
    state.SetIterationTime(r.idleMs / 1e3);
    paint += r.paintMs;
    cpu += r.cpuMs;
    rss += r.rssKb;
  }
  const double n = double(state.iterations());
  state.counters["paint_ms"] = paint / n;
  state.counters["cpu_ms"] = cpu / n;
  state.counters["rss_kB"] = rss / n;
}

// A second start while one runs: from its start to its end (it hands over
// to the running one); the running one's CPU while it sat idle meanwhile.
void BM_SecondStart(benchmark::State& state, const std::string& name) {
  const std::string program = Program(name);
  if (!fs::exists(program)) {
    state.SkipWithError("not built");
    return;
  }
  Suite& s = TheSuite();
  fs::remove(s.report);
  pid_t first = s.Spawn({program}, false);
  long rss = 0;
  const long long until = NowNs() + 30000000000LL;
  while (!ReadReport(s.report, &rss).count("idle") && NowNs() < until) usleep(10000);
  // Past the splash: the program is idle from here on.
  usleep(3000000);
  auto cpuOf = [](pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(f)), {});
    const size_t close = text.rfind(')');
    std::istringstream rest(close == std::string::npos ? "" : text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; rest >> field; ++i) {
      if (i == 14) utime = std::atoll(field.c_str());
      if (i == 15) {
        stime = std::atoll(field.c_str());
        break;
      }
    }
    return double(utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
  };
  const double cpuBefore = cpuOf(first);
  const long long idleFrom = NowNs();
  for (auto _ : state) {
    const long long start = NowNs();
    pid_t second = s.Spawn({program}, true);
    int status = 0;
    if (second <= 0 || waitpid(second, &status, 0) != second) {
      state.SkipWithError("second start failed");
      break;
    }
    state.SetIterationTime(double(NowNs() - start) / 1e9);
  }
  const double idleSeconds = double(NowNs() - idleFrom) / 1e9;
  state.counters["first_cpu_pct"] = (cpuOf(first) - cpuBefore) / 10.0 / idleSeconds;
  kill(first, SIGTERM);
  waitpid(first, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  TheSuite();
  const std::vector<std::string> programs = {"kxmain", "pqterm", "kxlog"};
  benchmark::RegisterBenchmark("BM_Start/bare_qt", BM_Start, std::string("bench_bare_qt"))
      ->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
  for (const auto& p : programs)
    benchmark::RegisterBenchmark(("BM_Start/" + p).c_str(), BM_Start, p)
        ->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_SecondStart/kxmain", BM_SecondStart, std::string("kxmain"))
      ->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
  std::vector<benchratio::Pair> pairs;
  for (const auto& p : programs) {
    pairs.push_back({"BM_Start/" + p, "BM_Start/bare_qt"});
    for (const char* c : {"paint_ms", "cpu_ms", "rss_kB"})
      pairs.push_back({"BM_Start/" + p + ":" + c, "BM_Start/bare_qt:" + std::string(c)});
  }
  pairs.push_back({"BM_SecondStart/kxmain", "BM_Start/bare_qt"});
  return benchratio::Main(argc, argv, pairs);
}
