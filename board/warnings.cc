/*
 * Words the lines that tell what a run found. One small function for each kind of finding supplies
 * a bare sentence; endingLines picks those that apply, puts them in a fixed order and adds the
 * program's prefix. runOnPath finds the paths that two of these sentences describe, and lineText
 * converts the file's CP437 text for display.
 */
#include "board/warnings.h"

#include "board/config_file.h"
#include "board/pipe_codes.h"
#include "console/cp437.h"
#include "platform/path_walk.h"

namespace {

// An empty because stands for a file that is not there; any other text is given in brackets as the
// reason the open failed.
std::string configMissing(std::string_view directory, std::string_view because) {
  std::string line = std::string(kConfigFileName);
  if (because.empty()) {
    line += " not found in " + std::string(directory);
  } else {
    line += " in " + std::string(directory) + " could not be opened (" + std::string(because) + ")";
  }
  return line + "; nothing was scanned and the bulletin stays as it was (run varnocfg there and save)";
}

// count is what lies beyond the limit, not the total: for 1030 names it is 6, worded as "6 areas
// beyond the 1024th".
std::string namesLeftOut(uint64_t count, std::string_view what) {
  return std::string(kConfigFileName) + " names " + std::to_string(count) + (count == 1 ? " area" : " areas") +
         " beyond the " + std::to_string(kMaxSelectedNames) + "th, left out of " + std::string(what);
}

std::string noAreaSelected() {
  return std::string(kConfigFileName) + " selects no area, so the bulletin lists no file (select areas with D in varnocfg)";
}

std::string numberOn(const WrittenNumber& number) {
  // A configuration with no number at all leaves the text empty and topCount at 0, so 0 is what
  // the line shows.
  std::string text = number.text.empty() ? "0" : lineText(number.text);
  return "N is " + text + " on line " + std::to_string(number.line) + " of " + kConfigFileName;
}

std::string rowless(const WrittenNumber& number) {
  return numberOn(number) + ", so the bulletin lists no file (set C in varnocfg to 1 to 99)";
}

std::string capped(const WrittenNumber& number) {
  return numberOn(number) + ", so the bulletin lists 99 rows, its most (set C in varnocfg to 1 to 99)";
}

// "the bulletin path C:\RG\TEST on line 2 of VARNO.CFG does not end in \",
// then what the program makes of it: the file, as a DOS and a host path.
std::string runOn(std::string_view what, const RunOnPath& path, std::string_view makes) {
  std::string file = path.file;
  // The host path is added only when there is one; otherwise the DOS path stands alone.
  if (!path.hostFile.empty()) file += " (" + absoluteHostPath(path.hostFile) + ")";
  return "the " + std::string(what) + " path " + path.path + " on line " + std::to_string(path.line) + " of " +
         kConfigFileName + " does not end in \\, so " + std::string(makes) + " " + file;
}

std::string runOnBulletin(const RunOnPath& path) {
  return runOn("bulletin", path, "the bulletin is written as") +
         "; end the path with \\ (B in varnocfg) to write it in " + path.path + "\\";
}

std::string runOnData(const RunOnPath& path) {
  return runOn("data", path, "D looks for") + "; end the path with \\ (A in varnocfg; varno adds the \\ itself)";
}

std::string wayOut(const FailedArea& area) {
  // The codes come out before the conversion because they are counted in CP437 bytes. A character
  // above 127 takes several bytes in UTF-8, so stripping two bytes after a "|" later on could cut
  // one in half.
  std::string name = lineText(withoutPipeCodes(area.areaName));
  return "the run ended at area \"" + name + "\" (listName " + area.listName +
         "): select the area off with D in varnocfg, or " +
         (area.refused ? "let this user read its listing " : "restore its listing ") + area.listing;
}

// The names as they were read; a control byte among them is named, so the
// line stays one line.
std::string unmatched(const std::vector<std::string>& names) {
  std::string line = std::to_string(names.size()) +
                     (names.size() == 1 ? " selected name matches" : " selected names match") +
                     " no area of FBASES.DAT, skipped:";
  for (size_t i = 0; i < names.size(); ++i) line += (i == 0 ? " " : ", ") + withControlBytesNamed(names[i]);
  return line;
}

std::string lfOnly(int line) {
  return std::string(kConfigFileName) + ": line " + std::to_string(line) +
         " ends in LF only; its lines must end in CR LF (unix2dos " + kConfigFileName + ")";
}

std::string recovery(const RecoveryNote& note) {
  std::string path = withControlBytesNamed(absoluteHostPath(note.hostPath));
  // Any kind other than kStaleRemoved gets the sentence about a file left in place, so a new kind
  // needs its own branch here.
  if (note.kind == RecoveryNote::kStaleRemoved) {
    return "removed the stale journal " + path + ": its file held no cut-off write of it";
  }
  return "left " + path +
         " as it is: not provably a journal or new file of this user's (its type, links, owner, size or bytes)";
}

}  // namespace

std::optional<RunOnPath> runOnPath(std::string_view path, int line, std::string_view fileName) {
  // After \, / or : a file name can follow directly, and an empty path leaves the file name on its
  // own, so none of these run the two together.
  if (path.empty() || path.ends_with('\\') || path.ends_with('/') || path.ends_with(':')) return std::nullopt;
  RunOnPath runOn{std::string(path), line, std::string(path) + std::string(fileName), ""};
  mapDosPath(runOn.file, &runOn.hostFile);
  return runOn;
}

std::string lineText(std::string_view cp437) {
  std::string shown;
  for (char c : cp437) {
    auto byte = static_cast<uint8_t>(c);
    // The test is made on the unsigned byte, since a signed char is never above 127. Control bytes
    // pass through unchanged, which is why endingLines still puts the finished sentences through
    // withControlBytesNamed.
    if (byte > 127) shown += cp437ToUtf8(byte);
    else shown.push_back(c);
  }
  return shown;
}

std::string lockWaitLine(std::string_view program, std::string_view hostPath) {
  return std::string(program) + ": warning: waiting for the lock on " + withControlBytesNamed(absoluteHostPath(hostPath)) +
         " (another program is writing it; at most 60 s)";
}

std::vector<std::string> endingLines(std::string_view program, const Warnings& found,
                                     const std::optional<Status>& error) {
  std::vector<std::string> texts;
  if (found.configMissingIn) texts.push_back(configMissing(*found.configMissingIn, found.configUnopenedBecause));
  if (found.namesLeftOut > 0) texts.push_back(namesLeftOut(found.namesLeftOut, found.namesLeftOutOf));
  // An LF among the three settings' lines ran them into one: the paths,
  // the names and N were not read as written, and the line-end warning says
  // why.
  bool settingsRunTogether = found.lfOnlyLine >= 1 && found.lfOnlyLine <= 3;
  // With lfOnlyLine 2 the findings on the settings come from misread lines and are held back; with
  // 5 the three settings were read line by line and their warnings stay. The findings on names
  // left out and unmatched names are given in both cases.
  if (found.noAreaSelected && !settingsRunTogether) texts.push_back(noAreaSelected());
  if (found.rowlessTopCount && !settingsRunTogether) texts.push_back(rowless(*found.rowlessTopCount));
  if (found.cappedTopCount && !settingsRunTogether) texts.push_back(capped(*found.cappedTopCount));
  if (found.runOnDataPath && !settingsRunTogether) texts.push_back(runOnData(*found.runOnDataPath));
  if (found.runOnBulletinPath && !settingsRunTogether) texts.push_back(runOnBulletin(*found.runOnBulletinPath));
  if (!found.unmatchedNames.empty()) texts.push_back(unmatched(found.unmatchedNames));
  for (const RecoveryNote& note : found.recoveryNotes) texts.push_back(recovery(note));
  std::vector<std::string> lines;
  std::string warning = std::string(program) + ": warning: ";
  // The prefix is added here for all collected texts, so the functions that word them must leave
  // it out.
  for (const std::string& text : texts) lines.push_back(warning + withControlBytesNamed(text));
  if (error) lines.push_back(error->message(program));
  // The advice on the failed area follows the error line, because it tells how to get past the
  // area at which the run ended.
  if (found.failedArea) lines.push_back(warning + withControlBytesNamed(wayOut(*found.failedArea)));
  // This sentence is built from fixed words and a number alone, so it holds no control bytes to
  // name.
  if (found.lfOnlyLine > 0) lines.push_back(warning + lfOnly(found.lfOnlyLine));
  return lines;
}
