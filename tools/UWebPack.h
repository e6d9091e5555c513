// `tutorvane-tool pack --web / --scorm`: the web player (the page files and
// the WebAssembly module `make web` builds) with a movie, as a folder for a
// static web server, as one HTML file that plays from disk, or as a SCORM
// package (a zip with imsmanifest.xml) for a learning platform.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class EWebPack {
  Folder,      // --web -o DIR
  SingleFile,  // --web --single-file -o FILE.html
  Scorm12,     // --scorm 1.2 -o FILE.zip
  Scorm2004,   // --scorm 2004 -o FILE.zip (4th edition)
};

struct TWebPackOptions {
  EWebPack Kind = EWebPack::Folder;
  std::string Movie;   // a movie file, or a program with a movie appended
  std::string Output;  // the folder, HTML file or zip to write
  std::string Module;  // the web player's folder; empty: the one beside this tool
  std::string Title;   // the package's title (SCORM); empty: the movie's file name without extension
};

// The file that marks a folder as written by `pack --web`: such a folder may
// be packed into again (its files are replaced); any other folder that holds
// files is refused.
inline constexpr const char* kWebPackMark = ".tutorvane-web";

// The folders searched for the web player when no --module is given, in
// order: beside the tool (TOOL_DIR/web), installed
// (TOOL_DIR/../share/tutorvane/web) and the build tree (TOOL_DIR/../web/page,
// where `make web` leaves it beside build/check and build/release).
std::vector<std::string> WebModulePlaces(const std::string& sToolDir);

// The folder of the running program.
std::string ToolDir();

// Text made fit for XML content and attribute values: & < > " ' as
// entities, bytes that are not UTF-8 as U+FFFD, control characters that
// XML 1.0 does not allow as spaces.
std::string EscapeXml(const std::string& s);

// The title a package gets without --title: the movie's file name without
// its folders and its last extension.
std::string DefaultPackTitle(const std::string& sMovie);

// imsmanifest.xml of a package with one organization, one item and one SCO
// (index.html) listing files.
std::string ScormManifest(EWebPack edition, const std::string& sTitle, const std::vector<std::string>& files);

// Runs the command: 0, or 1 with one line on stderr naming the file and why.
int RunWebPack(const TWebPackOptions& options);
