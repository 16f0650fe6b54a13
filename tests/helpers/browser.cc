/*
 * Renders a page in headless Chromium and returns its pixels and console messages. The browser
 * leaves a PNG in the scratch directory, a python3 script turns that into a PPM on its standard
 * output, and readPpm unpacks it into the caller's Picture. Failures come back as text and an
 * empty string means success, so the picture counts only then.
 */
#include "tests/helpers/browser.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string_view>

#include "tests/helpers/golden.h"
#include "tests/helpers/process.h"
#include "tests/helpers/temp_dir.h"

namespace {

// A binary PPM (P6) as python3 writes it from the PNG.
bool readPpm(const std::string& bytes, Picture* picture) {
  std::istringstream in(bytes);
  std::string magic;
  int maximum = 0;
  // The get() takes exactly the one newline that ends the header. Skipping more white space would
  // eat pixels, whose bytes can have the same values.
  if (!(in >> magic >> picture->width >> picture->height >> maximum) || magic != "P6" ||
      maximum != 255 || in.get() != '\n') {
    return false;
  }
  size_t count = static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height);
  size_t start = static_cast<size_t>(in.tellg());
  // Three bytes a pixel and nothing after them: a 2 by 3 picture needs exactly 18. On a mismatch
  // width and height are already overwritten, but pixels is untouched.
  if (bytes.size() - start != 3 * count) return false;
  picture->pixels.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const char* p = bytes.data() + start + 3 * i;
    picture->pixels[i] = Rgb{static_cast<uint8_t>(p[0]), static_cast<uint8_t>(p[1]),
                             static_cast<uint8_t>(p[2])};
  }
  return true;
}

// Chromium logs each console message on standard error as
//   [...:INFO:CONSOLE:58] "the message", source: file:///... (58)
std::vector<std::string> consoleMessages(const std::string& log) {
  std::vector<std::string> messages;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    size_t start = line.find(":CONSOLE");
    if (start == std::string::npos || (start = line.find("] \"", start)) == std::string::npos) continue;
    // Searched from the end of the line, so a message that itself contains this text is kept
    // whole. The 3 below skips the bracket, space and quote before the message; an empty message
    // is left out.
    size_t end = line.rfind("\", source: ");
    if (end != std::string::npos && end > start + 3) messages.push_back(line.substr(start + 3, end - start - 3));
  }
  return messages;
}

}  // namespace

std::string findChromium() {
  const char* chosen = std::getenv("VARNO_CHROMIUM");
  // A path set in the variable is final: if it cannot be executed the result is empty, with no
  // search of PATH. An empty variable counts as unset.
  if (chosen && *chosen) return access(chosen, X_OK) == 0 ? chosen : "";
  std::string found = bbs::onPath("chromium");
  return found.empty() ? bbs::onPath("chromium-browser") : found;
}

std::string screenshot(const std::string& chromium, const std::string& page,
                       const BrowserWindow& window, const std::string& scratch, Picture* picture,
                       std::vector<std::string>* logged) {
  std::string png = scratch + "/screenshot.png";
  std::ostringstream scale;
  scale << window.scale;
  bbs::ProcessOptions browser;
  browser.arguments = {"--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                       "--disable-background-networking", "--disable-component-update",
                       "--disable-sync", "--force-device-scale-factor=" + scale.str(),
                       "--enable-logging=stderr", "--log-level=0",
                       "--user-data-dir=" + scratch + "/profile",
                       "--window-size=" + std::to_string(window.width) + "," +
                           std::to_string(window.height),
                       "--screenshot=" + png, "file://" + page};
  // Root's Chromium refuses to start inside its sandbox.
  if (geteuid() == 0) browser.arguments.insert(browser.arguments.begin(), "--no-sandbox");
  // Nothing of the browser lands in the user's home.
  browser.environment = {{"HOME", scratch}, {"XDG_CONFIG_HOME", scratch + "/config"},
                         {"XDG_CACHE_HOME", scratch + "/cache"}};
  browser.timeoutSeconds = 90;
  bbs::ProcessResult shot = bbs::runProgram(chromium, browser);
  // The picture file decides, not the exit status, which only goes into the error text.
  if (shot.timedOut || bbs::readFile(png).empty()) {
    return "no screenshot from " + chromium + " (status " + std::to_string(shot.exitStatus) +
           "): " + shot.err;
  }
  std::string python = bbs::onPath("python3");
  if (python.empty()) return "python3 is not on PATH";
  bbs::ProcessOptions decoder;
  decoder.arguments = {std::string(VARNO_SOURCE_DIR) + "/tests/helpers/png_pixels.py", png};
  bbs::ProcessResult pixels = bbs::runProgram(python, decoder);
  if (pixels.exitStatus != 0 || !readPpm(pixels.out, picture)) {
    return "the screenshot could not be decoded: " + pixels.err;
  }
  // Filled only after the picture was decoded; callers who don't want the messages pass null.
  if (logged) *logged = consoleMessages(shot.err);
  return std::string();
}
