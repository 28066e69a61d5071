// The installed `farrowcast` binary, unchanged, launched cold (a fresh profile each time: no feed cache, no
// kept window) under an X server against feeds of 1,000, 10,000 and 100,000 short episodes, which the
// devserver serves at the build's own feed address; and, in the same run, the floors it is measured
// against: a bare Qt Widgets window, and the same with the shared GL context made at start. For each, the
// time from start to the first paint of the main window and the resident memory then (medians). A library
// preloaded into every process (WindowPaintReporter) says when the first paint comes.
//
// Run it under an X server, with the build's feed port free: bench/app/launch-memory does both.
//   launch_memory_bench [--runs N] [--libraries] [--also BINARY]...
// --libraries also lists, per mapped file, what the app holds resident at first paint beyond the GL floor and
// beyond the core floor.
// --also adds a row for another build of the app at 1,000 episodes (before and after a change, in one run).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/app/LaunchedProcess.h"
#include "bench/feed/FeedGenerator.h"
#include "farrowcast/BuildSettings.h"
#include "tests/support/DevServer.h"
#include "tests/support/TempDir.h"

namespace farrowcast::bench {
namespace {

constexpr double kMiB = 1024;  // KiB per MiB

struct Subject {
  std::string name;
  std::vector<std::string> argv;
  int episodes = -1;  // the feed served while it runs; -1: none needed
  std::vector<LaunchFigures> launches;
};

struct Medians {
  double ms = 0;
  double cpuMs = 0;
  double rssMiB = 0;
  double anonMiB = 0;
  double fileMiB = 0;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

Medians mediansOf(const std::vector<LaunchFigures>& launches) {
  std::vector<double> ms, cpu, rss, anon, file;
  for (const LaunchFigures& launch : launches) {
    ms.push_back(launch.toFirstPaint.count() * 1000);
    cpu.push_back(launch.cpu.count() * 1000);
    rss.push_back(static_cast<double>(launch.rssKiB) / kMiB);
    anon.push_back(static_cast<double>(launch.rssAnonKiB) / kMiB);
    file.push_back(static_cast<double>(launch.rssFileKiB) / kMiB);
  }
  return Medians{median(ms), median(cpu), median(rss), median(anon), median(file)};
}

// The text the records of a feed hold, per record.
double textBytesPerEpisode(const std::string& feed) {
  const RecordText text = recordText(feed);
  return text.records == 0 ? 0 : text.bytes / static_cast<double>(text.records);
}

// The launch environment: this one's, minus whatever would point the process elsewhere, with fresh XDG
// folders under `home` (runtime included, so that no running instance takes the launch over).
std::vector<std::string> launchEnvironment(const std::filesystem::path& home) {
  std::filesystem::remove_all(home);
  std::vector<std::string> variables =
      environmentWithout({"XDG_", "FARROWCAST_", "QT_", "LD_PRELOAD=", "QTWEBENGINE_"});
  variables.push_back("QT_QPA_PLATFORM=xcb");
  variables.push_back(std::string("LD_PRELOAD=") + FARROWCAST_FIRST_PAINT_PROBE);
  for (const char* kind : {"DATA", "CONFIG", "CACHE", "RUNTIME"}) {
    const std::filesystem::path folder = home / kind;
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    variables.push_back(std::string("XDG_") + kind + (std::string(kind) == "RUNTIME" ? "_DIR=" : "_HOME=") +
                        folder.string());
  }
  return variables;
}

void printLibraries(const Subject& app, const Subject& floor) {
  const auto& held = app.launches.front().mappedFileKiB;
  const auto& floorHeld = floor.launches.front().mappedFileKiB;
  std::vector<std::pair<long, std::string>> beyond;
  std::vector<std::pair<long, std::string>> more;
  long beyondTotal = 0;
  long moreTotal = 0;
  for (const auto& [file, kib] : held) {
    const auto inFloor = floorHeld.find(file);
    if (inFloor == floorHeld.end()) {
      beyond.emplace_back(kib, file);
      beyondTotal += kib;
    } else if (kib > inFloor->second) {
      more.emplace_back(kib - inFloor->second, file);
      moreTotal += kib - inFloor->second;
    }
  }
  std::sort(beyond.rbegin(), beyond.rend());
  std::sort(more.rbegin(), more.rend());
  std::printf("\nFiles mapped by %s at first paint and not by %s (resident KiB), %.1f MiB in all:\n",
              app.name.c_str(), floor.name.c_str(), static_cast<double>(beyondTotal) / kMiB);
  for (const auto& [kib, file] : beyond) {
    std::printf("  %8ld  %s\n", kib, file.c_str());
  }
  std::printf("\nFiles %s maps too, of which %s holds more (resident KiB beyond it), %.1f MiB in all:\n",
              floor.name.c_str(), app.name.c_str(), static_cast<double>(moreTotal) / kMiB);
  for (const auto& [kib, file] : more) {
    std::printf("  %8ld  %s\n", kib, file.c_str());
  }
}

int run(int runs, bool libraries, const std::vector<std::string>& others) {
  if (std::getenv("DISPLAY") == nullptr) {
    throw std::runtime_error("no X display: run it under xvfb-run -a (bench/app/launch-memory does)");
  }
  const std::string address = build::kFeedAddress;
  std::smatch parts;
  const std::regex loopback(R"(http://127\.0\.0\.1:(\d+)/(.+))");
  if (!std::regex_match(address, parts, loopback)) {
    throw std::runtime_error("the build's feed address " + address + " is not one the devserver can serve");
  }
  const test::TempDir scratch;
  const std::filesystem::path root = scratch.file("show");
  const std::filesystem::path feedFile = root / parts[2].str();
  std::filesystem::create_directories(feedFile.parent_path());

  std::vector<Subject> subjects = {
      {"bare Qt Widgets window", {FARROWCAST_FLOOR_WINDOW}, -1, {}},
      {"+ shared GL context (floor)", {FARROWCAST_FLOOR_WINDOW, "--gl"}, -1, {}},
      {"+ core's launch work, 1000", {FARROWCAST_CORE_FLOOR_WINDOW, address}, 1000, {}},
  };
  std::map<int, std::string> feeds;
  for (const int episodes : {1000, 10000, 100000}) {
    feeds[episodes] = generateShortFeed(episodes);
    char name[64];
    std::snprintf(name, sizeof name, "farrowcast, %d episodes", episodes);
    subjects.push_back({name, {FARROWCAST_APP_BINARY, "--ads", "none"}, episodes, {}});
  }
  for (const std::string& other : others) {
    subjects.push_back({other + ", 1000 episodes", {other, "--ads", "none"}, 1000, {}});
  }

  test::DevServer::Options options;
  options.root = root;
  options.showPort = std::stoi(parts[1].str());
  std::string error;
  const auto server = test::DevServer::start(options, error);
  if (!server) {
    throw std::runtime_error("cannot serve " + address + ": " + error +
                             " (is the port taken? bench/app/launch-memory runs in a network of its own)");
  }

  const std::filesystem::path home = scratch.file("home");
  const auto serve = [&](int episodes) {
    if (episodes >= 0) {
      std::ofstream(feedFile, std::ios::binary | std::ios::trunc) << feeds.at(episodes);
    }
  };
  // One launch of each first, unmeasured: it fills the disk cache as every later launch finds it.
  for (const Subject& subject : subjects) {
    serve(subject.episodes);
    launchToFirstPaint(subject.argv, launchEnvironment(home));
  }
  // Round after round, so that drift on the machine hits every subject alike.
  for (int round = 0; round < runs; ++round) {
    for (Subject& subject : subjects) {
      serve(subject.episodes);
      subject.launches.push_back(launchToFirstPaint(subject.argv, launchEnvironment(home), libraries));
      std::fprintf(stderr, ".");
    }
  }
  std::fprintf(stderr, "\n");
  std::filesystem::remove_all(home);

  std::printf(
      "Cold launch to first paint under X (%s), medians of %d launches, fresh profile each; CPU is the\n"
      "process's user and system time until then:\n\n",
      std::getenv("DISPLAY"), runs);
  std::printf("| %-30s | %9s | %16s | %8s | %11s | %13s | %13s |\n", "", "feed (MB)", "first paint (ms)",
              "CPU (ms)", "VmRSS (MiB)", "RssAnon (MiB)", "RssFile (MiB)");
  std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", std::string(32, '-').c_str(), std::string(11, '-').c_str(),
              std::string(18, '-').c_str(), std::string(10, '-').c_str(), std::string(13, '-').c_str(),
              std::string(15, '-').c_str(), std::string(15, '-').c_str());
  for (const Subject& subject : subjects) {
    const Medians m = mediansOf(subject.launches);
    const double feedMB =
        subject.episodes < 0 ? 0 : static_cast<double>(feeds.at(subject.episodes).size()) / 1e6;
    std::printf("| %-30s | %9.1f | %16.0f | %8.0f | %11.1f | %13.1f | %13.1f |\n", subject.name.c_str(),
                feedMB, m.ms, m.cpuMs, m.rssMiB, m.anonMiB, m.fileMiB);
  }
  const Medians glFloor = mediansOf(subjects[1].launches);
  const Medians coreFloor = mediansOf(subjects[2].launches);
  const Medians k1 = mediansOf(subjects[3].launches);
  const Medians k10 = mediansOf(subjects[4].launches);
  const Medians k100 = mediansOf(subjects[5].launches);
  const double text = textBytesPerEpisode(feeds.at(100000));
  const double perEpisode = (k100.rssMiB - k1.rssMiB) * kMiB * 1024 / 99000;
  std::printf(
      "\nGrowth: 1k -> 10k %+.1f MiB, 10k -> 100k %+.1f MiB; %.0f bytes per episode from 1k to 100k, "
      "of which %.0f its text (%.0f beyond it)\n",
      k10.rssMiB - k1.rssMiB, k100.rssMiB - k10.rssMiB, perEpisode, text, perEpisode - text);
  std::printf(
      "Goals: 1k <= GL floor + 10 MiB: %.1f <= %.1f %s; 100k <= 150 MiB: %.1f %s; "
      "100k first paint <= 1 s: %.0f ms %s\n",
      k1.rssMiB, glFloor.rssMiB + 10, k1.rssMiB <= glFloor.rssMiB + 10 ? "met" : "NOT met", k100.rssMiB,
      k100.rssMiB <= 150 ? "met" : "NOT met", k100.ms, k100.ms <= 1000 ? "met" : "NOT met");
  std::printf(
      "The core's launch work alone (the feed downloaded and read, one date shown) holds %+.1f MiB beyond "
      "the GL floor; the app at 1k holds %+.1f MiB beyond that\n",
      coreFloor.rssMiB - glFloor.rssMiB, k1.rssMiB - coreFloor.rssMiB);
  if (libraries) {
    printLibraries(subjects[3], subjects[1]);
    printLibraries(subjects[3], subjects[2]);
  }
  return 0;
}

}  // namespace
}  // namespace farrowcast::bench

int main(int argc, char** argv) {
  int runs = 5;
  bool libraries = false;
  std::vector<std::string> others;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (argument == "--libraries") {
      libraries = true;
    } else if (argument == "--also" && i + 1 < argc) {
      others.push_back(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: launch_memory_bench [--runs N] [--libraries] [--also BINARY]...\n");
      return 2;
    }
  }
  try {
    return farrowcast::bench::run(runs, libraries, others);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "launch_memory_bench: %s\n", failure.what());
    return 1;
  }
}
