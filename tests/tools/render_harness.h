#pragma once

// Renders reference images of PDF pages with the Debian tools and compares
// them with ours through the rendering metric.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/render_metric.h"

namespace render_harness {

inline std::string Quote(const std::string& AText) {
  std::string o = "'";
  for (char c : AText) {
    if (c == '\'')
      o += "'\\''";
    else
      o += c;
  }
  return o + "'";
}

inline bool HaveTool(const std::string& ATool) {
  return std::system(("command -v " + ATool + " >/dev/null 2>&1").c_str()) == 0;
}

// Renders page APage of AFile with "pdftoppm" or "mutool" at 150 dpi into
// ACacheDir (kept there for later runs); false when the tool fails.
inline bool Reference(const std::string& ATool, const std::string& AFile, int APage, const std::string& ACacheDir,
                      render_metric::RgbImage& AOut) {
  namespace fs = std::filesystem;
  fs::create_directories(ACacheDir);
  std::string stem = fs::path(AFile).stem().string() + "-p" + std::to_string(APage) + "-" + ATool;
  std::string ppm = ACacheDir + "/" + stem + ".ppm";
  std::error_code ec;
  if (fs::exists(ppm, ec) && fs::last_write_time(ppm, ec) >= fs::last_write_time(AFile, ec))
    return render_metric::ReadPnm(ppm, AOut);
  // Written under a name of this process and thread, then renamed into
  // place: runs sharing the cache never read a reference half written.
  const std::string part = ACacheDir + "/" + stem + ".part" + std::to_string(::getpid()) + "-" +
                           std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
  std::string cmd;
  if (ATool == "pdftoppm")
    cmd = "timeout 60 pdftoppm -cropbox -r 150 -f " + std::to_string(APage) + " -l " + std::to_string(APage) +
          " -singlefile " + Quote(AFile) + " " + Quote(part) + " >/dev/null 2>&1";
  else
    cmd = "timeout 60 mutool draw -q -r 150 -c rgb -o " + Quote(part + ".ppm") + " " + Quote(AFile) + " " +
          std::to_string(APage) + " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) {
    fs::remove(part + ".ppm", ec);
    return false;
  }
  fs::rename(part + ".ppm", ppm, ec);
  if (ec) return false;
  return render_metric::ReadPnm(ppm, AOut);
}

struct PageResult {
  std::string Name;
  bool Rendered = false;
  std::string Error;
  bool Pass = false;
  render_metric::Result Best;
  std::string Against;
};

using RenderFn = std::function<bool(const std::string& AFile, int APage, render_metric::RgbImage& AOut,
                                    std::string& AError)>;

// Our render of AFile against pdftoppm, then (when that fails) mutool.
inline PageResult Check(const std::string& AFile, int APage, const std::string& ACacheDir, const RenderFn& AOurs) {
  PageResult r;
  r.Name = std::filesystem::path(AFile).filename().string();
  render_metric::RgbImage ours;
  r.Rendered = AOurs(AFile, APage, ours, r.Error);
  if (!r.Rendered) return r;
  for (const char* tool : {"pdftoppm", "mutool"}) {
    render_metric::RgbImage ref;
    if (!HaveTool(tool) || !Reference(tool, AFile, APage, ACacheDir, ref)) continue;
    render_metric::Result m = render_metric::Compare(ours, ref);
    if (r.Against.empty() || m.Pass || (!r.Best.Pass && m.IoU > r.Best.IoU)) {
      r.Best = m;
      r.Against = tool;
    }
    if (m.Pass) {
      r.Pass = true;
      break;
    }
  }
  return r;
}

// The failure list: "name  cause" lines; '#' starts a comment.
inline std::map<std::string, std::string> ReadFailureList(const std::string& AFile) {
  std::map<std::string, std::string> out;
  std::ifstream in(AFile);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    std::string name;
    ls >> name;
    std::string cause;
    std::getline(ls, cause);
    size_t p = cause.find_first_not_of(" \t");
    out[name] = p == std::string::npos ? "" : cause.substr(p);
  }
  return out;
}

}  // namespace render_harness
