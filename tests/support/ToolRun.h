// Runs tutorvane-tool as a separate program and collects what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace tvtest {

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct ToolRun {
  int code = -1;
  std::string out, err;
};

inline ToolRun Tool(const std::vector<std::string>& args) {
  tvtest::TempFile outFile({}, "out.txt");
  const std::string errPath = outFile.Dir() + "/err.txt";
  std::string cmd = TV_TOOL_PATH;
  for (const std::string& a : args) cmd += " '" + a + "'";
  cmd += " >" + outFile.Path() + " 2>" + errPath;
  ToolRun r;
  const int status = std::system(cmd.c_str());
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadAll(outFile.Path());
  r.err = ReadAll(errPath);
  return r;
}

// A file of the SWF test data.
inline std::string SwfPath(const std::string& name) { return std::string(TV_TEST_DATA_DIR) + "/swf/" + name; }

}  // namespace tvtest
